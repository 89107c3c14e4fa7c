#pragma once
// The shell's built-in command groups, in their registration order.
#include <vector>

#include "shell/plugin.hpp"

namespace velmora::shell {

// Each group is registered under its plugin name. A group's commands are added where the group
// is built; until then it answers every command with "Command … not found".
std::vector<Plugin> builtin_groups();

}  // namespace velmora::shell
