#pragma once
// One grant of a command: where it applies (windows, web views, page origin) and its scope.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::manifest {

struct EntryOrigin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Local;
    std::string url_pattern;  // Remote only
    bool operator==(const EntryOrigin&) const = default;
};

struct AccessEntry {
    std::optional<std::uint64_t> scope_id;
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
    EntryOrigin origin;
    bool operator==(const AccessEntry&) const = default;
};

}  // namespace velmora::manifest
