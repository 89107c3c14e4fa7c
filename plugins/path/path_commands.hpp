#pragma once
// The commands of the built-in plugin "path": path text operations and the base directories.
#include "shell/command.hpp"

namespace velmora::shell {

CommandTable path_commands();

}  // namespace velmora::shell
