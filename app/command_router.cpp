/*
 * Matches one command name, reads its argument from the request body and resolves with the
 * greeting.
 */
#include "app/command_router.hpp"

#include "app/application_commands.hpp"
#include "app/greet.hpp"
#include "bridge/arguments.hpp"

namespace velmora::app {

bool command_router(bridge::Invocation& invocation) {
    if (invocation.request.command != k_greet.name) return false;

    Result<std::string> name =
        bridge::read_string(invocation.request.body, k_greet.name, k_greet.arguments[0].name);
    // A failed read still returns true: the call has been answered, with a rejection.
    if (!name) {
        invocation.responder.reject(name.error());
    } else {
        invocation.responder.resolve(bridge::Json(greet(*name)));
    }
    return true;
}

}  // namespace velmora::app
