#pragma once
// The application's own commands, which the page calls by their bare names: one table line each,
// and beside the table each one's arguments and answer with their types written as in
// TypeScript. A unit test holds the npm package's typed map of these commands
// (packaging/npm/src/app_commands.d.ts) and the table to this description.
#include <array>
#include <span>
#include <string_view>

#include "shell/command.hpp"

namespace velmora::app {

struct ApplicationCommandArgument {
    std::string_view name;
    std::string_view type;
};

struct ApplicationCommand {
    std::string_view name;
    std::span<const ApplicationCommandArgument> arguments;
    std::string_view answer;
};

inline constexpr std::array k_greet_arguments{ApplicationCommandArgument{"name", "string"}};
inline constexpr ApplicationCommand k_greet{"greet", k_greet_arguments, "string"};

inline constexpr std::array k_application_commands{k_greet};

// The lines of the commands above; they run on the event-loop thread and answer at once.
shell::CommandTable application_commands();

}  // namespace velmora::app
