#pragma once
// The built-in plugin "event": the page's listen, unlisten, emit and emit_to.
#include "shell/command.hpp"

namespace velmora::shell {

CommandTable event_commands();

}  // namespace velmora::shell
