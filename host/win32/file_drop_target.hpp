#pragma once
// The shell's own OLE drop target for a window's web view: files dragged in from outside become
// the window's drag events, and the page's own drop handling never sees them, so a dropped file
// never navigates the page away. Any other drag (text, a link, a drag inside the page) is refused.
#include <windows.h>
// after windows.h
#include <oleidl.h>

#include <functional>
#include <string>
#include <vector>

#include "host/win32/com.hpp"
#include "host/window.hpp"

namespace velmora::host::win32 {

class FileDropTarget final : public ComObject<FileDropTarget, IDropTarget> {
  public:
    using Report = std::function<void(const WindowEvent&)>;

    // Positions are reported in the client area of `window`.
    static ComPtr<FileDropTarget> create(HWND window, Report report);

    // Reports nothing from now on: the window is going.
    void detach() { m_report = nullptr; }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                        DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                   DWORD* effect) override;

  private:
    FileDropTarget(HWND window, Report report);
    PhysicalPosition client_position(POINTL point) const;
    void report(WindowEvent event) const;

    HWND m_window;
    Report m_report;
    bool m_dragging_files = false;
    PhysicalPosition m_position;
    std::vector<std::string> m_paths;
};

// The effect a file drag gets from the effects its source allows.
DWORD file_drop_effect(DWORD allowed);

}  // namespace velmora::host::win32
