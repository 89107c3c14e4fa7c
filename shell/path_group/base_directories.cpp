/*
 * Resolves a base directory name to a path from environment variables, the user-dirs.dirs file and
 * the folder of the executable. base_directory picks a rule by name; variables count only when
 * absolute, a folder under HOME is the usual fallback, and a failure travels up as a Result.
 * Resolution reads its surroundings through DirectoryEnvironment, so other lookups can stand in
 * for those of the process. No step here checks that the resulting folder exists.
 */
#include "shell/path_group/base_directories.hpp"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "shell/path_group/path_functions.hpp"

namespace velmora::shell::paths {
namespace {

constexpr const char* k_unknown = "unknown path";

// Normal form without a trailing separator.
std::string clean(std::string_view path) {
    std::string normal = normalize(path);
    // The size test keeps the root "/" from becoming an empty path.
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::optional<std::string> absolute_variable(const DirectoryEnvironment& env, const char* name) {
    auto value = env.variable(name);
    // The conventions ignore relative values.
    if (!value || !is_absolute(*value)) return std::nullopt;
    return value;
}

Result<std::string> home(const DirectoryEnvironment& env) {
    auto value = absolute_variable(env, "HOME");
    if (!value) return fail(k_unknown);
    return clean(*value);
}

// $<variable> when it is absolute, else the folder under the home folder.
Result<std::string> xdg_home(const DirectoryEnvironment& env, const char* variable,
                             const char* fallback) {
    // A usable variable wins even when HOME is missing. With XDG_CACHE_HOME unset and
    // HOME=/home/u, the cache folder is /home/u/.cache.
    if (auto value = absolute_variable(env, variable)) return clean(*value);
    auto base = home(env);
    if (!base) return base;
    return join({*base, fallback});
}

// A user directory: the variable itself, else its line in user-dirs.dirs, written as
// XDG_DOWNLOAD_DIR="$HOME/Downloads" or with an absolute path.
std::optional<std::string> user_directory(const DirectoryEnvironment& env, const char* variable) {
    if (auto value = absolute_variable(env, variable)) return clean(*value);
    auto config = xdg_home(env, "XDG_CONFIG_HOME", ".config");
    auto home_folder = home(env);
    if (!config || !home_folder) return std::nullopt;
    auto text = env.read_file(join({*config, "user-dirs.dirs"}));
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    std::string line;
    const std::string prefix = std::string(variable) + "=\"";
    while (std::getline(lines, line)) {
        // The prefix includes the opening quote, 15 characters for XDG_MUSIC_DIR. A line that is
        // just the prefix also ends in a quote, the same one, and the size test rejects it; the
        // length computed below would otherwise wrap below zero.
        if (!line.starts_with(prefix) || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        // The line XDG_MUSIC_DIR="$HOME/Music" has 27 characters, so 27 - 15 - 1 = 11 are kept:
        // $HOME/Music.
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.starts_with("$HOME")) {
            value = *home_folder + value.substr(5);
        } else if (!is_absolute(value)) {
            // The first line that fits the pattern decides: a relative value ends the search
            // instead of letting a later line answer.
            return std::nullopt;
        }
        return clean(value);
    }
    return std::nullopt;
}

Result<std::string> user_directory_or_unknown(const DirectoryEnvironment& env,
                                              const char* variable) {
    auto value = user_directory(env, variable);
    if (!value) return fail(k_unknown);
    return *value;
}

Result<std::string> under(Result<std::string> base, std::string_view child) {
    // Passing a failed base through lets calls nest, as for AppLog: when data() fails, both levels
    // hand back that same failure.
    if (!base) return base;
    return join({*base, std::string(child)});
}

}  // namespace

DirectoryEnvironment process_environment(std::string app_identifier) {
    DirectoryEnvironment env;
    env.variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset, so the fallbacks apply.
        if (!value || !*value) return std::nullopt;
        return std::string(value);
    };
    env.read_file = [](const std::string& path) -> std::optional<std::string> {
        std::ifstream file(path, std::ios::binary);
        if (!file) return std::nullopt;
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    };
    std::error_code error;
    // The error_code form reports failure without throwing. If the link cannot be read,
    // executable_folder is not assigned, and the Resource branch below fails on an empty one.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) env.executable_folder = executable.parent_path().string();
    env.app_identifier = std::move(app_identifier);
    return env;
}

Result<std::string> base_directory(std::string_view name, const DirectoryEnvironment& env) {
    // These are lambdas so that a call works out just the folder its name needs; a missing HOME
    // then does not get in the way of names such as Temp.
    const auto data = [&] { return xdg_home(env, "XDG_DATA_HOME", ".local/share"); };
    const auto config = [&] { return xdg_home(env, "XDG_CONFIG_HOME", ".config"); };
    const auto cache = [&] { return xdg_home(env, "XDG_CACHE_HOME", ".cache"); };
    const std::string& app = env.app_identifier;

    if (name == "Home") return home(env);
    if (name == "Config") return config();
    if (name == "Data" || name == "LocalData") return data();
    if (name == "Cache") return cache();
    if (name == "AppConfig") return under(config(), app);
    if (name == "AppData" || name == "AppLocalData") return under(data(), app);
    if (name == "AppCache") return under(cache(), app);
    if (name == "AppLog") return under(under(data(), app), "logs");
    if (name == "Font") return under(data(), "fonts");
    if (name == "Executable") return xdg_home(env, "XDG_BIN_HOME", ".local/bin");
    if (name == "Runtime") {
        auto value = absolute_variable(env, "XDG_RUNTIME_DIR");
        if (!value) return fail(k_unknown);
        return clean(*value);
    }
    if (name == "Temp") {
        // Temp has an answer in every case: a TMPDIR that is unset or relative gives /tmp.
        auto value = absolute_variable(env, "TMPDIR");
        return value ? clean(*value) : std::string("/tmp");
    }
    if (name == "Resource") {
        if (env.executable_folder.empty()) return fail(k_unknown);
        return env.executable_folder;
    }
    if (name == "Desktop") {
        // The one user directory with a fixed default.
        if (auto value = user_directory(env, "XDG_DESKTOP_DIR")) return *value;
        return under(home(env), "Desktop");
    }
    static constexpr std::array<std::pair<std::string_view, const char*>, 7> k_user_directories{{
        {"Audio", "XDG_MUSIC_DIR"},
        {"Document", "XDG_DOCUMENTS_DIR"},
        {"Download", "XDG_DOWNLOAD_DIR"},
        {"Picture", "XDG_PICTURES_DIR"},
        {"Public", "XDG_PUBLICSHARE_DIR"},
        {"Video", "XDG_VIDEOS_DIR"},
        {"Template", "XDG_TEMPLATES_DIR"},
    }};
    for (const auto& [directory, variable] : k_user_directories)
        if (name == directory) return user_directory_or_unknown(env, variable);
    // Matching is exact, so "home" ends up here. The message quotes the name, which tells a wrong
    // name apart from a known one whose folder cannot be determined.
    return fail("unknown base directory `" + std::string(name) + "`");
}

}  // namespace velmora::shell::paths
