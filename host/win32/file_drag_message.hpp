#pragma once
// The window event of a file drag message of the page-side file drag script, which
// bridge/world_messages.hpp reads; the paths of a drop come from the File objects the engine
// hands over beside it.
#include <windows.h>

#include "WebView2.h"
#include "bridge/world_messages.hpp"
#include "host/window.hpp"

namespace velmora::host::win32 {

// The paths of a drop are read from `args`; the engine gives none before the drop.
WindowEvent file_drag_event(const bridge::FileDrag& drag,
                            ICoreWebView2WebMessageReceivedEventArgs* args);

}  // namespace velmora::host::win32
