#pragma once
// The commands of the built-in plugin "app": what the application knows about itself.
#include "shell/command.hpp"

namespace velmora::shell {

CommandTable app_commands();

}  // namespace velmora::shell
