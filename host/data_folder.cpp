/*
 * Picks the base folder from values passed in, then appends the identifier; nothing is created or
 * looked up on disk.
 */
#include "host/data_folder.hpp"

#include <filesystem>

namespace velmora::host {

std::optional<std::string> webview_data_folder(std::optional<std::string> xdg_data_home,
                                               std::optional<std::string> home,
                                               std::string_view identifier) {
    std::filesystem::path base;
    if (xdg_data_home && std::filesystem::path(*xdg_data_home).is_absolute()) {
        base = *xdg_data_home;
    } else if (home && !home->empty()) {
        // With a home of "/home/user" and the identifier "com.example.app" the result is
        // "/home/user/.local/share/com.example.app".
        base = std::filesystem::path(*home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return (base / identifier).lexically_normal().string();
}

}  // namespace velmora::host
