/*
 * Receives OLE's drag calls for a window and turns those of file drags into window events.
 * DragEnter decides whether the data holds a file list and keeps that answer, the paths and the
 * position for the calls after it; DragOver reports moves, and DragLeave or Drop ends the drag. A
 * drag without files reports nothing and is answered with DROPEFFECT_NONE. The effect argument
 * works both ways: it brings the effects the source allows and takes back the one chosen.
 */
#include "host/win32/file_drop_target.hpp"

#include <shellapi.h>

#include <optional>

#include "host/win32/wide_text.hpp"

namespace velmora::host::win32 {
namespace {

// A storage medium the callee filled, released when this goes.
class StorageMedium {
  public:
    StorageMedium() = default;
    ~StorageMedium() {
        // After a failed GetData the medium holds nothing of ours to release.
        if (m_filled) ReleaseStgMedium(&m_medium);
    }
    StorageMedium(const StorageMedium&) = delete;
    StorageMedium& operator=(const StorageMedium&) = delete;

    HRESULT fill(IDataObject* data, FORMATETC& format) {
        const HRESULT got = data->GetData(&format, &m_medium);
        m_filled = SUCCEEDED(got);
        return got;
    }
    const STGMEDIUM& get() const { return m_medium; }

  private:
    STGMEDIUM m_medium{};
    bool m_filled = false;
};

// The paths of the files the data carries, or nullopt when it carries no file list.
std::optional<std::vector<std::string>> file_paths(IDataObject* data) {
    if (data == nullptr) return std::nullopt;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    StorageMedium medium;
    // QueryGetData is compared with S_OK itself, since S_FALSE would pass a SUCCEEDED test.
    if (data->QueryGetData(&format) != S_OK || FAILED(medium.fill(data, format)) ||
        medium.get().tymed != TYMED_HGLOBAL || medium.get().hGlobal == nullptr)
        return std::nullopt;
    auto* drop = static_cast<HDROP>(medium.get().hGlobal);
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The length leaves out the closing null, which the call writes as well. For C:\a.txt it
        // is 8, so the buffer has 9 characters, and the resize cuts it back to the 8 copied.
        std::wstring path(length + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
        if (!path.empty()) paths.push_back(to_utf8(path));
    }
    return paths;
}

WindowEvent event_of(WindowEvent::Kind kind) {
    WindowEvent event;
    event.kind = kind;
    return event;
}

}  // namespace

// Picks a single effect from the mask. A source that allows copy and move gets copy, one that
// allows link and move gets link, and one that allows only a move gets none.
DWORD file_drop_effect(DWORD allowed) {
    // Never a move: the source would then delete the files once they were dropped here, and the
    // shell only tells the page where they are.
    if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
    if (allowed & DROPEFFECT_LINK) return DROPEFFECT_LINK;
    return DROPEFFECT_NONE;
}

ComPtr<FileDropTarget> FileDropTarget::create(HWND window, Report report) {
    ComPtr<FileDropTarget> target;
    target.Attach(new FileDropTarget(window, std::move(report)));
    return target;
}

FileDropTarget::FileDropTarget(HWND window, Report report)
    : ComObject<FileDropTarget, IDropTarget>(IID_IDropTarget),
      m_window(window),
      m_report(std::move(report)) {}

PhysicalPosition FileDropTarget::client_position(POINTL point) const {
    POINT client{point.x, point.y};
    ScreenToClient(m_window, &client);
    return {static_cast<int>(client.x), static_cast<int>(client.y)};
}

void FileDropTarget::report(WindowEvent event) const {
    // After detach() the function is empty, and calling an empty std::function would throw.
    if (m_report) m_report(event);
}

HRESULT FileDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    auto paths = file_paths(data);
    // An empty file list still makes this a file drag; only the absence of a list refuses it.
    m_dragging_files = paths.has_value();
    if (!m_dragging_files) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    m_paths = std::move(*paths);
    m_position = client_position(point);
    WindowEvent event = event_of(WindowEvent::Kind::DragEntered);
    event.paths = m_paths;
    event.position = m_position;
    report(std::move(event));
    *effect = file_drop_effect(*effect);
    return S_OK;
}

HRESULT FileDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    if (!m_dragging_files) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    // OLE asks again while the pointer rests; only a move is news.
    const PhysicalPosition position = client_position(point);
    if (position != m_position) {
        m_position = position;
        WindowEvent event = event_of(WindowEvent::Kind::DragMoved);
        event.position = position;
        report(std::move(event));
    }
    *effect = file_drop_effect(*effect);
    return S_OK;
}

HRESULT FileDropTarget::DragLeave() {
    if (m_dragging_files) report(event_of(WindowEvent::Kind::DragLeft));
    m_dragging_files = false;
    m_paths.clear();
    return S_OK;
}

HRESULT FileDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    if (!m_dragging_files) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    // OLE sends no DragLeave after a Drop, so the drag's state is ended here, before the report
    // runs code from outside this class.
    m_dragging_files = false;
    WindowEvent event = event_of(WindowEvent::Kind::DragDropped);
    // The list as the drop hands it over, which the source may have completed since the enter.
    auto paths = file_paths(data);
    // The paths kept since the enter stand in when the drop's data no longer yields a list.
    event.paths = paths ? std::move(*paths) : std::move(m_paths);
    m_paths.clear();
    event.position = m_position = client_position(point);
    report(std::move(event));
    *effect = file_drop_effect(*effect);
    return S_OK;
}

}  // namespace velmora::host::win32
