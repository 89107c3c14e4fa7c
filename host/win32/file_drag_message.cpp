#include "host/win32/file_drag_message.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/win32/com.hpp"
#include "support/wide_text.hpp"

namespace velmora::host::win32 {
namespace {

std::optional<WindowEvent::Kind> drag_kind(const nlohmann::json& name) {
    if (!name.is_string()) return std::nullopt;
    const auto& text = name.get_ref<const std::string&>();
    if (text == "enter") return WindowEvent::Kind::DragEntered;
    if (text == "over") return WindowEvent::Kind::DragMoved;
    if (text == "drop") return WindowEvent::Kind::DragDropped;
    if (text == "leave") return WindowEvent::Kind::DragLeft;
    return std::nullopt;
}

std::optional<int> coordinate(const nlohmann::json& message, const char* name) {
    const auto found = message.find(name);
    if (found == message.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// The paths of the File objects handed over beside the message; other objects are passed by.
// A runtime older than the interface hands nothing over.
std::vector<std::string> dropped_paths(ICoreWebView2WebMessageReceivedEventArgs* args) {
    std::vector<std::string> paths;
    ComPtr<ICoreWebView2WebMessageReceivedEventArgs2> with_objects;
    ComPtr<ICoreWebView2ObjectCollectionView> objects;
    UINT32 count = 0;
    if (FAILED(args->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs2,
                                    reinterpret_cast<void**>(with_objects.GetAddressOf()))) ||
        !with_objects || FAILED(with_objects->get_AdditionalObjects(&objects)) || !objects ||
        FAILED(objects->get_Count(&count)))
        return paths;
    for (UINT32 i = 0; i < count; ++i) {
        ComPtr<IUnknown> object;
        ComPtr<ICoreWebView2File> file;
        CoTaskString path;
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

std::optional<WindowEvent> file_drag_event(const nlohmann::json& message,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) {
    const auto name = message.find("fileDrag");
    if (name == message.end()) return std::nullopt;
    const auto kind = drag_kind(*name);
    if (!kind) return std::nullopt;
    WindowEvent event;
    event.kind = *kind;
    if (*kind == WindowEvent::Kind::DragLeft) return event;
    const auto x = coordinate(message, "x");
    const auto y = coordinate(message, "y");
    if (!x || !y) return std::nullopt;
    event.position = {*x, *y};
    if (*kind == WindowEvent::Kind::DragDropped) event.paths = dropped_paths(args);
    return event;
}

}  // namespace velmora::host::win32
