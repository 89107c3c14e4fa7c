#pragma once
// The commands of the built-in plugin "webview": the web views there are, a web view's size and
// position (those of its window's content area) and its developer tools. A command that takes
// a `label` asks about the calling web view when it is left out.
#include "shell/command.hpp"

namespace velmora::shell {

CommandTable webview_commands();

}  // namespace velmora::shell
