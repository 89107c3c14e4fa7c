#pragma once
// The shell's built-in command groups, in their registration order.
#include <vector>

#include "shell/plugin.hpp"

namespace velmora::shell {

// Each group is registered under its plugin name with its command table; a command not in the
// table is answered "Command … not found".
std::vector<Plugin> builtin_groups();

}  // namespace velmora::shell
