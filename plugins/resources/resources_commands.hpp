#pragma once
// The built-in plugin "resources": the page lets go of a native object it holds by number.
#include "shell/command.hpp"

namespace velmora::shell {

CommandTable resources_commands();

}  // namespace velmora::shell
