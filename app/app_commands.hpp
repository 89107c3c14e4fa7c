#pragma once
// The application's own commands as a page calls them: each one's name, the arguments it reads
// and what it answers, the types written as in TypeScript. The command router takes its names
// from here, and a unit test holds the npm package's typed map of these commands
// (packaging/npm/src/app_commands.d.ts) to this table.
#include <array>
#include <span>
#include <string_view>

namespace velmora::app {

struct AppCommandArgument {
    std::string_view name;
    std::string_view type;
};

struct AppCommand {
    std::string_view name;
    std::span<const AppCommandArgument> arguments;
    std::string_view answer;
};

inline constexpr std::array k_greet_arguments{AppCommandArgument{"name", "string"}};
inline constexpr AppCommand k_greet{"greet", k_greet_arguments, "string"};

inline constexpr std::array k_app_commands{k_greet};

}  // namespace velmora::app
