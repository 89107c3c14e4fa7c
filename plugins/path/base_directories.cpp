#include "plugins/path/base_directories.hpp"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "plugins/path/path_functions.hpp"

namespace velmora::shell::paths {
namespace {

constexpr const char* k_unknown = "unknown path";

// Normal form without a trailing separator.
std::string clean(std::string_view path) {
    std::string normal = normalize(PathStyle::Posix, path);
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::optional<std::string> absolute_variable(const DirectoryEnvironment& env, const char* name) {
    auto value = env.variable(name);
    // The conventions ignore relative values.
    if (!value || !is_absolute(PathStyle::Posix, *value)) return std::nullopt;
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
    if (auto value = absolute_variable(env, variable)) return clean(*value);
    auto base = home(env);
    if (!base) return base;
    return join(PathStyle::Posix, {*base, fallback});
}

// A user directory: the variable itself, else its line in user-dirs.dirs, written as
// XDG_DOWNLOAD_DIR="$HOME/Downloads" or with an absolute path.
std::optional<std::string> user_directory(const DirectoryEnvironment& env, const char* variable) {
    if (auto value = absolute_variable(env, variable)) return clean(*value);
    auto config = xdg_home(env, "XDG_CONFIG_HOME", ".config");
    auto home_folder = home(env);
    if (!config || !home_folder) return std::nullopt;
    auto text = env.read_file(join(PathStyle::Posix, {*config, "user-dirs.dirs"}));
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    std::string line;
    const std::string prefix = std::string(variable) + "=\"";
    while (std::getline(lines, line)) {
        if (!line.starts_with(prefix) || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.starts_with("$HOME")) {
            value = *home_folder + value.substr(5);
        } else if (!is_absolute(PathStyle::Posix, value)) {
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
    if (!base) return base;
    return join(PathStyle::Posix, {*base, std::string(child)});
}

Result<std::string> xdg_base_directory(std::string_view name, const DirectoryEnvironment& env) {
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
    return fail("unknown base directory `" + std::string(name) + "`");
}

// Windows keeps the application's settings and data in the roaming application data folder, and
// what belongs to this machine (caches, logs) in the local one.
Result<std::string> windows_base_directory(std::string_view name, const DirectoryEnvironment& env) {
    using host::KnownFolder;
    const auto known = [&](KnownFolder folder) -> Result<std::string> {
        auto path = env.known_folder ? env.known_folder(folder) : std::nullopt;
        if (!path || !is_absolute(PathStyle::Windows, *path)) return fail(k_unknown);
        return resolve(PathStyle::Windows, {*path}, "");
    };
    const auto app = [&](KnownFolder folder) -> Result<std::string> {
        auto base = known(folder);
        if (!base) return base;
        return join(PathStyle::Windows, {*base, env.app_identifier});
    };
    static constexpr std::array<std::pair<std::string_view, KnownFolder>, 14> k_folders{{
        {"Home", KnownFolder::Profile},
        {"Config", KnownFolder::RoamingAppData},
        {"Data", KnownFolder::RoamingAppData},
        {"LocalData", KnownFolder::LocalAppData},
        {"Cache", KnownFolder::LocalAppData},
        {"Desktop", KnownFolder::Desktop},
        {"Document", KnownFolder::Documents},
        {"Download", KnownFolder::Downloads},
        {"Audio", KnownFolder::Music},
        {"Picture", KnownFolder::Pictures},
        {"Video", KnownFolder::Videos},
        {"Public", KnownFolder::Public},
        {"Template", KnownFolder::Templates},
        {"Temp", KnownFolder::Temp},
    }};
    for (const auto& [directory, folder] : k_folders)
        if (name == directory) return known(folder);
    if (name == "AppConfig" || name == "AppData") return app(KnownFolder::RoamingAppData);
    if (name == "AppLocalData" || name == "AppCache") return app(KnownFolder::LocalAppData);
    if (name == "AppLog") {
        auto base = app(KnownFolder::LocalAppData);
        if (!base) return base;
        return join(PathStyle::Windows, {*base, "logs"});
    }
    if (name == "Resource") {
        if (env.executable_folder.empty()) return fail(k_unknown);
        return env.executable_folder;
    }
    if (name == "Font" || name == "Executable" || name == "Runtime") return fail(k_unknown);
    return fail("unknown base directory `" + std::string(name) + "`");
}

}  // namespace

DirectoryEnvironment process_environment(std::string app_identifier) {
    DirectoryEnvironment env;
    env.variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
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
    env.known_folder = [](host::KnownFolder) -> std::optional<std::string> { return std::nullopt; };
    env.app_identifier = std::move(app_identifier);
    return env;
}

Result<std::string> base_directory(PathStyle style, std::string_view name,
                                   const DirectoryEnvironment& env) {
    return style == PathStyle::Windows ? windows_base_directory(name, env)
                                       : xdg_base_directory(name, env);
}

}  // namespace velmora::shell::paths
