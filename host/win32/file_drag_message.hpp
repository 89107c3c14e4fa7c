#pragma once
// The messages of the page-side file drag script: { fileDrag: "enter" | "over" | "drop" |
// "leave", x, y }, positions in physical pixels of the content area, the dropped files handed
// over beside a drop as WebView2 File objects. The page can post the same shape itself, but
// not the message seal, which the binding checks before a message gets here.
#include <windows.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "WebView2.h"
#include "host/window.hpp"

namespace velmora::host::win32 {

// The window event the message describes, or nullopt when it is not a file drag message or is
// malformed. The paths of a drop are read from `args`; the engine gives none before the drop.
std::optional<WindowEvent> file_drag_event(const nlohmann::json& message,
                                           ICoreWebView2WebMessageReceivedEventArgs* args);

}  // namespace velmora::host::win32
