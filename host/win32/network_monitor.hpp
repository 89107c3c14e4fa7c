#pragma once
// The system's word that the network is back, for the retry of a page that could not be loaded:
// the Network List Manager's connectivity events, delivered to this thread's apartment.
#include <windows.h>
// after windows.h
#include <ocidl.h>

#include <functional>
#include <memory>

#include "host/win32/com.hpp"

namespace velmora::host::win32 {

class NetworkMonitor {
  public:
    // Called when the system reports connectivity that can carry traffic.
    using Connected = std::function<void()>;

    // Watches the system's Network List Manager; nullptr where it cannot be reached, and the
    // retries then only wait.
    static std::unique_ptr<NetworkMonitor> start(Connected connected);
    // Watches the connectivity events of `manager`, which must be a connection point container
    // that has them; nullptr otherwise.
    static std::unique_ptr<NetworkMonitor> watch(IUnknown* manager, Connected connected);

    NetworkMonitor(const NetworkMonitor&) = delete;
    NetworkMonitor& operator=(const NetworkMonitor&) = delete;
    // Unregisters: no event reaches `connected` after this.
    ~NetworkMonitor();

  private:
    NetworkMonitor(ComPtr<IConnectionPoint> point, DWORD cookie)
        : m_point(std::move(point)), m_cookie(cookie) {}

    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie;
};

}  // namespace velmora::host::win32
