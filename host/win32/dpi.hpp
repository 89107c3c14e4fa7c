#pragma once
// Scale factors: the process is per-monitor DPI aware (its manifest says so), so every window
// and monitor has a DPI of its own, 96 being a scale factor of 1.
#include <windows.h>
// after windows.h
#include <shellscalingapi.h>

namespace velmora::host::win32 {

inline UINT monitor_dpi(HMONITOR monitor) {
    UINT x = USER_DEFAULT_SCREEN_DPI;
    UINT y = USER_DEFAULT_SCREEN_DPI;
    if (monitor == nullptr || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)))
        return USER_DEFAULT_SCREEN_DPI;
    return x;
}

inline double scale_of(UINT dpi) {
    return static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
}

}  // namespace velmora::host::win32
