#pragma once
// Semantic versions (major.minor.patch, an optional pre-release after "-" and an optional build
// part after "+"), read strictly: no leading zeros in numbers, no empty identifiers.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace velmora::manifest {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // dot-separated identifiers, empty when absent
    std::string build;        // dot-separated identifiers, empty when absent

    bool operator==(const SemVer&) const = default;
};

Result<SemVer> parse_semver(std::string_view text);

std::string to_string(const SemVer& version);

}  // namespace velmora::manifest
