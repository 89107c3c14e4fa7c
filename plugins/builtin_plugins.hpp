#pragma once
// The shell's built-in plugins, in their registration order.
#include <vector>

#include "shell/plugin.hpp"

namespace velmora::shell {

// Each plugin is registered under its name with its command table; a command not in the table is
// answered "Command … not found".
std::vector<Plugin> builtin_plugins();

}  // namespace velmora::shell
