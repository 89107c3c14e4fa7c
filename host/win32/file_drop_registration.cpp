#include "host/win32/file_drop_registration.hpp"

#include <ole2.h>

namespace velmora::host::win32 {
namespace {

BOOL CALLBACK add_child(HWND child, LPARAM windows) {
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(child);
    return TRUE;
}

}  // namespace

FileDropRegistration::FileDropRegistration(HWND window, ComPtr<FileDropTarget> target)
    : m_target(std::move(target)) {
    std::vector<HWND> candidates{window};
    // Every descendant, not only the direct children.
    EnumChildWindows(window, add_child, reinterpret_cast<LPARAM>(&candidates));
    for (HWND candidate : candidates) take(candidate);
}

void FileDropRegistration::take(HWND window) {
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return;
    // The engine's own target is let go: OLE offers no documented way to reach it, so it cannot
    // be asked to handle the drags the shell leaves alone.
    RevokeDragDrop(window);
    if (SUCCEEDED(RegisterDragDrop(window, m_target.Get()))) m_windows.push_back(window);
}

FileDropRegistration::~FileDropRegistration() {
    m_target->detach();
    for (HWND window : m_windows)
        if (IsWindow(window)) RevokeDragDrop(window);
}

}  // namespace velmora::host::win32
