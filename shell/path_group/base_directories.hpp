#pragma once
// The base directories of the page API (home, configuration, downloads, the application's data
// folder...) as the XDG base-directory and user-directory conventions place them on Linux.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velmora::shell::paths {

// What the answers depend on, so that tests can give their own.
struct DirectoryEnvironment {
    std::function<std::optional<std::string>(const char* name)> variable;
    // The contents of a file, nullopt when it cannot be read.
    std::function<std::optional<std::string>(const std::string& path)> read_file;
    std::string executable_folder;
    std::string app_identifier;
};

// The process's own environment, files and executable.
DirectoryEnvironment process_environment(std::string app_identifier);

// `name` is one of the page API's BaseDirectory names ("Home", "AppData", ...). Fails with
// "unknown path" when the desktop has no such folder (no $HOME, no XDG_RUNTIME_DIR, a user
// directory that is not configured).
Result<std::string> base_directory(std::string_view name, const DirectoryEnvironment& env);

}  // namespace velmora::shell::paths
