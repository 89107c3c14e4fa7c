/*
 * Turns one file drag message into the window event reported for it. The kind decides how much is
 * filled in: a leave carries nothing more, an enter or a move adds the position, and a drop also
 * reads the paths. Those come from the objects attached to the message's arguments, so `args` must
 * be the ones the drag message arrived with.
 */
#include "host/win32/file_drag_message.hpp"

#include <string>
#include <vector>

#include "host/win32/com.hpp"
#include "support/wide_text.hpp"

namespace velmora::host::win32 {
namespace {

WindowEvent::Kind event_kind(bridge::FileDrag::Kind kind) {
    switch (kind) {
        case bridge::FileDrag::Kind::Entered:
            return WindowEvent::Kind::DragEntered;
        case bridge::FileDrag::Kind::Moved:
            return WindowEvent::Kind::DragMoved;
        case bridge::FileDrag::Kind::Dropped:
            return WindowEvent::Kind::DragDropped;
        case bridge::FileDrag::Kind::Left:
            break;
    }
    // Reached for Left, and for a value outside the enumeration, which thus ends a drag instead of
    // starting one.
    return WindowEvent::Kind::DragLeft;
}

// The paths of the File objects handed over beside the message; other objects are passed by.
// A runtime older than the interface hands nothing over.
std::vector<std::string> dropped_paths(ICoreWebView2WebMessageReceivedEventArgs* args) {
    std::vector<std::string> paths;
    ComPtr<ICoreWebView2WebMessageReceivedEventArgs2> with_objects;
    ComPtr<ICoreWebView2ObjectCollectionView> objects;
    UINT32 count = 0;
    // Each step needs the one before it. When one fails the list is empty, and the drop is still
    // reported, without paths.
    if (FAILED(args->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs2,
                                    reinterpret_cast<void**>(with_objects.GetAddressOf()))) ||
        !with_objects || FAILED(with_objects->get_AdditionalObjects(&objects)) || !objects ||
        FAILED(objects->get_Count(&count)))
        return paths;
    for (UINT32 i = 0; i < count; ++i) {
        ComPtr<IUnknown> object;
        ComPtr<ICoreWebView2File> file;
        CoTaskString path;
        // A failure here costs only this object: of three objects whose second is not a file, the
        // first and third still give their paths, in order.
        if (FAILED(objects->GetValueAtIndex(i, &object)) || !object ||
            FAILED(object->QueryInterface(IID_ICoreWebView2File,
                                          reinterpret_cast<void**>(file.GetAddressOf()))) ||
            !file || FAILED(file->get_Path(path.out())))
            continue;
        std::string utf8 = to_utf8(path.get());
        if (!utf8.empty()) paths.push_back(std::move(utf8));
    }
    return paths;
}

}  // namespace

WindowEvent file_drag_event(const bridge::FileDrag& drag,
                            ICoreWebView2WebMessageReceivedEventArgs* args) {
    WindowEvent event;
    event.kind = event_kind(drag.kind);
    if (drag.kind == bridge::FileDrag::Kind::Left) return event;
    event.position = {drag.x, drag.y};
    if (drag.kind == bridge::FileDrag::Kind::Dropped) event.paths = dropped_paths(args);
    return event;
}

}  // namespace velmora::host::win32
