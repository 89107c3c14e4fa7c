// The host::Window operations on a Win32 window.
#include <windows.h>

#include "host/win32/dpi.hpp"
#include "host/win32/win32_host.hpp"
#include "host/window_snapshot.hpp"
#include "support/wide_text.hpp"

namespace velmora::host::win32 {
namespace {

LONG_PTR style(HWND hwnd) {
    return GetWindowLongPtrW(hwnd, GWL_STYLE);
}

std::optional<Monitor> describe(HMONITOR handle) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (handle == nullptr || !GetMonitorInfoW(handle, &info)) return std::nullopt;
    Monitor monitor;
    monitor.name = to_utf8(info.szDevice);
    monitor.position = {info.rcMonitor.left, info.rcMonitor.top};
    monitor.size = {info.rcMonitor.right - info.rcMonitor.left,
                    info.rcMonitor.bottom - info.rcMonitor.top};
    monitor.scale_factor = scale_of(monitor_dpi(handle));
    return monitor;
}

BOOL CALLBACK collect_monitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
    if (auto monitor = describe(handle))
        reinterpret_cast<std::vector<Monitor>*>(data)->push_back(std::move(*monitor));
    // TRUE keeps the enumeration going, so a monitor that can't be described is merely left out.
    return TRUE;
}

}  // namespace

const std::string& NativeWindow::label() const {
    return m_state.label;
}

WindowSnapshot NativeWindow::snapshot() const {
    return read_snapshot(*this);
}

PhysicalSize NativeWindow::inner_size() const {
    RECT rect{};
    GetClientRect(m_state.hwnd, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

PhysicalSize NativeWindow::outer_size() const {
    RECT rect{};
    GetWindowRect(m_state.hwnd, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

PhysicalPosition NativeWindow::inner_position() const {
    POINT origin{0, 0};
    // Maps the client area's top-left corner to the screen, which leaves out the frame that
    // outer_position includes.
    ClientToScreen(m_state.hwnd, &origin);
    return {origin.x, origin.y};
}

PhysicalPosition NativeWindow::outer_position() const {
    RECT rect{};
    GetWindowRect(m_state.hwnd, &rect);
    return {rect.left, rect.top};
}

double NativeWindow::scale_factor() const {
    return scale_of(GetDpiForWindow(m_state.hwnd));
}

bool NativeWindow::is_focused() const {
    return GetForegroundWindow() == m_state.hwnd;
}

Theme NativeWindow::theme() const {
    return m_state.fixed_theme.value_or(system_theme());
}

std::string NativeWindow::title() const {
    // One extra character makes room for the terminator, and the copied count then trims it. For
    // "Home" the buffer holds five characters and the result four.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(m_state.hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(m_state.hwnd, text.data(), static_cast<int>(text.size()))));
    return to_utf8(text);
}

bool NativeWindow::is_maximized() const {
    return IsZoomed(m_state.hwnd) != 0;
}
bool NativeWindow::is_minimized() const {
    return IsIconic(m_state.hwnd) != 0;
}
bool NativeWindow::is_fullscreen() const {
    // Windows has no such state of its own; the flag is kept by set_fullscreen.
    return m_state.fullscreen;
}
bool NativeWindow::is_visible() const {
    return IsWindowVisible(m_state.hwnd) != 0;
}
bool NativeWindow::is_decorated() const {
    // WS_CAPTION combines two style bits, so both must be set; a plain border alone would pass a
    // non-zero test.
    return (style(m_state.hwnd) & WS_CAPTION) == WS_CAPTION;
}
bool NativeWindow::is_resizable() const {
    return (style(m_state.hwnd) & WS_THICKFRAME) != 0;
}
bool NativeWindow::is_maximizable() const {
    return (style(m_state.hwnd) & WS_MAXIMIZEBOX) != 0;
}
bool NativeWindow::is_minimizable() const {
    return (style(m_state.hwnd) & WS_MINIMIZEBOX) != 0;
}
bool NativeWindow::is_closable() const {
    return m_state.closable;
}
bool NativeWindow::is_enabled() const {
    return IsWindowEnabled(m_state.hwnd) != 0;
}
bool NativeWindow::is_always_on_top() const {
    return (GetWindowLongPtrW(m_state.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

std::vector<Monitor> NativeWindow::monitors() const {
    std::vector<Monitor> found;
    // The callback runs before this call returns, so handing it the address of a local vector is
    // fine.
    EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::optional<Monitor> NativeWindow::current_monitor() const {
    // A window lying outside all screens still gets the nearest one.
    return describe(MonitorFromWindow(m_state.hwnd, MONITOR_DEFAULTTONEAREST));
}

std::optional<Monitor> NativeWindow::primary_monitor() const {
    // The primary monitor has its top-left corner at the desktop's origin.
    return describe(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

PhysicalPosition NativeWindow::cursor_position() const {
    POINT point{};
    GetCursorPos(&point);
    return {point.x, point.y};
}

void NativeWindow::toggle_maximize() {
    ShowWindow(m_state.hwnd, IsZoomed(m_state.hwnd) ? SW_RESTORE : SW_MAXIMIZE);
}

void NativeWindow::set_inner_size(PhysicalSize size) {
    RECT frame{0, 0, size.width, size.height};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(style(m_state.hwnd)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(m_state.hwnd, GWL_EXSTYLE)),
                             GetDpiForWindow(m_state.hwnd));
    SetWindowPos(m_state.hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void NativeWindow::close() {
    // Posted, so this returns before the close request is handled.
    PostMessageW(m_state.hwnd, WM_CLOSE, 0, 0);
}

void NativeWindow::set_fullscreen(bool on) {
    // Entering twice would overwrite the saved style and rectangle with the fullscreen ones,
    // leaving nothing to return to.
    if (on == m_state.fullscreen) return;
    HWND hwnd = m_state.hwnd;
    if (on) {
        m_state.windowed_style = style(hwnd);
        GetWindowRect(hwnd, &m_state.windowed_rect);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
        // Removes the caption, sizing border and buttons but keeps other bits, such as visibility.
        // Until the style is restored, the style-based queries above see the window without them.
        SetWindowLongPtrW(hwnd, GWL_STYLE,
                          (m_state.windowed_style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
        const RECT& area = info.rcMonitor;
        // FRAMECHANGED makes the system recompute the frame for the new style. The area is the
        // full monitor, including the part under the taskbar.
        SetWindowPos(hwnd, HWND_TOP, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        // The style goes back before the rectangle, so the saved outer size is applied to a window
        // that has its frame again.
        SetWindowLongPtrW(hwnd, GWL_STYLE, m_state.windowed_style);
        const RECT& rect = m_state.windowed_rect;
        SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
    // Changed last, so messages handled during the resize still see the previous state.
    m_state.fullscreen = on;
}

}  // namespace velmora::host::win32
