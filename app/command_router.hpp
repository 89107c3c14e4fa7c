#pragma once
// The handler of application commands (identifiers without the "plugin:" prefix), those listed
// in app/application_commands.hpp; install it with bridge::Router::set_command_router.
#include "bridge/router.hpp"

namespace velmora::app {

// Takes the call and answers it at once when the command is exactly "greet"; returns false and
// leaves the call untouched otherwise.
bool command_router(bridge::Invocation& invocation);

}  // namespace velmora::app
