/*
 * Answers a single command by reading its string argument from the request body. A call whose
 * argument cannot be read is rejected, yet still counts as taken.
 */
#include "app/command_router.hpp"

#include "app/greet.hpp"
#include "bridge/arguments.hpp"

namespace velmora::app {

bool command_router(bridge::Invocation& invocation) {
    constexpr std::string_view greet_command = "greet";
    if (invocation.request.command != greet_command) return false;

    Result<std::string> name = bridge::read_string(invocation.request.body, greet_command, "name");
    if (!name) {
        invocation.responder.reject(name.error());
    } else {
        invocation.responder.resolve(bridge::Json(greet(*name)));
    }
    return true;
}

}  // namespace velmora::app
