#pragma once
// Turns a plugin's command table into the handler the router calls.
#include <string>

#include "bridge/router.hpp"
#include "shell/command.hpp"
#include "shell/shell_services.hpp"

namespace velmora::shell {

// Takes the calls whose command name is in `table` and runs each where its line says. For the
// application's own commands `plugin` is the permission set's application scope key.
bridge::CommandHandler table_handler(std::string plugin, CommandTable table,
                                     ShellServices& services);

}  // namespace velmora::shell
