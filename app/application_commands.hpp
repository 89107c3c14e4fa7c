#pragma once
// The application's own commands as a page calls them: each one's name, the arguments it reads
// and what it answers, the types written as in TypeScript. The command router takes its names
// from here, and a unit test holds the npm package's typed map of these commands
// (packaging/npm/src/app_commands.d.ts) to this table.
#include <array>
#include <span>
#include <string_view>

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

}  // namespace velmora::app
