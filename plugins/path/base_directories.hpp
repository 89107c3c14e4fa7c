#pragma once
// The base directories of the page API (home, configuration, downloads, the application's data
// folder...): where the XDG base-directory and user-directory conventions place them, or, on
// Windows, the known folders.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/known_folder.hpp"
#include "plugins/path/path_functions.hpp"
#include "support/result.hpp"

namespace velmora::shell::paths {

// What the answers depend on, so that tests can give their own.
struct DirectoryEnvironment {
    std::function<std::optional<std::string>(const char* name)> variable;
    // The contents of a file, nullopt when it cannot be read.
    std::function<std::optional<std::string>(const std::string& path)> read_file;
    // Windows' known folders, nullopt for one the system does not have.
    std::function<std::optional<std::string>(host::KnownFolder)> known_folder;
    std::string executable_folder;
    std::string app_identifier;
};

// The process's own environment variables and files; the caller adds the known folders and the
// executable's folder, which only the window-system backend knows.
DirectoryEnvironment process_environment(std::string app_identifier);

// `name` is one of the page API's BaseDirectory names ("Home", "AppData", ...), found by the rules
// of `style`'s system. Fails with "unknown path" when the system has no such folder (no $HOME, no
// XDG_RUNTIME_DIR, a user directory that is not configured; on Windows a known folder it cannot
// give, and the fonts, executables and runtime folders, which it has no per-user place for).
Result<std::string> base_directory(PathStyle style, std::string_view name,
                                   const DirectoryEnvironment& env);

}  // namespace velmora::shell::paths
