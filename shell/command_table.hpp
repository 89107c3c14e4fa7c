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

// Routes the calls of plugin `name` to `table`'s lines, and tells the router which lines take
// large JSON arguments as text (BodyForm::JsonText). Before the first call: workers read both.
void route_plugin(bridge::Router& router, std::string name, CommandTable table,
                  ShellServices& services);
// The same for the application's own commands, which the page calls by their bare names.
void route_application_commands(bridge::Router& router, CommandTable table,
                                ShellServices& services);

}  // namespace velmora::shell
