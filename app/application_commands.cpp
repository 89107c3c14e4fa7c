/*
 * Serves the page's "greet" call from a one-line command table; the command's name and its
 * argument's key both come from k_greet, the description in the header.
 */
#include "app/application_commands.hpp"

#include <string>

#include "app/greet.hpp"

namespace velmora::app {
namespace {

struct GreetArgs {
    std::string name;
    static constexpr auto keys =
        std::tuple{shell::field(k_greet.arguments[0].name, &GreetArgs::name)};
};

Result<bridge::Json> greet_command(shell::CommandContext&, GreetArgs args) {
    return bridge::Json(greet(args.name));
}

}  // namespace

shell::CommandTable application_commands() {
    return {shell::command<greet_command>(k_greet.name)};
}

}  // namespace velmora::app
