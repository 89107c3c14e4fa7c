#pragma once
// Puts the shell's file drop target in place of the drop targets of a window and of its child
// windows (WebView2's windowed controller takes OLE drops in child windows of its own), and
// takes it away again.
#include <windows.h>

#include <vector>

#include "host/win32/file_drop_target.hpp"

namespace velmora::host::win32 {

class FileDropRegistration {
  public:
    // Registers `target` for `window` and every window below it that this thread owns, in place
    // of whatever they had registered. Windows of other threads and processes (the web view
    // engine's own) are left alone: OLE lets only their owner register them. Needs OLE on this
    // thread (OleInitialize).
    FileDropRegistration(HWND window, ComPtr<FileDropTarget> target);
    // Revokes the registrations while the windows still exist: OLE keeps its reference to the
    // target until then.
    ~FileDropRegistration();
    FileDropRegistration(const FileDropRegistration&) = delete;
    FileDropRegistration& operator=(const FileDropRegistration&) = delete;

    // The windows the target now serves.
    const std::vector<HWND>& windows() const { return m_windows; }

  private:
    void take(HWND window);

    ComPtr<FileDropTarget> m_target;
    std::vector<HWND> m_windows;
};

}  // namespace velmora::host::win32
