/*
 * Reads semantic versions strictly and writes them back as text. Parsing cuts the build part off
 * first, then the pre-release, and what remains must be exactly three numbers. An empty optional
 * part is refused, so in a parsed version an empty string means that the part was absent, which is
 * what writing relies on.
 */
#include "manifest/semver.hpp"

#include <charconv>
#include <optional>

namespace velmora::manifest {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Also true for empty text, so callers rule that out first.
bool all_digits(std::string_view text) {
    for (char c : text) {
        if (!is_digit(c)) return false;
    }
    return true;
}

std::optional<std::uint64_t> number(std::string_view text) {
    if (text.empty() || !all_digits(text)) return std::nullopt;
    // "0" is accepted but "01" is not.
    if (text.size() > 1 && text.front() == '0') return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still overflow: 18446744073709551616 is one past the 64-bit maximum and is
    // refused.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; pre-release numbers have no leading zero.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
    while (true) {
        const auto dot = text.find('.');
        const std::string_view identifier = text.substr(0, dot);
        // Catches "a..b", and also "a.", whose last round sees empty text.
        if (identifier.empty()) return false;
        for (char c : identifier) {
            if (!is_identifier_char(c)) return false;
        }
        // Only purely numeric identifiers are affected: "01" fails, while "0" and "01a" pass.
        if (numeric_without_leading_zero && all_digits(identifier) && identifier.size() > 1 &&
            identifier.front() == '0') {
            return false;
        }
        if (dot == std::string_view::npos) return true;
        text.remove_prefix(dot + 1);
    }
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
    const Failure invalid = fail("invalid semantic version \"" + std::string(text) + "\"");
    SemVer version;
    std::string_view core = text;
    // The build part goes first because it may itself contain a dash: in "1.0.0+a-b" that dash
    // starts no pre-release.
    if (const auto plus = core.find('+'); plus != std::string_view::npos) {
        version.build = std::string(core.substr(plus + 1));
        if (!valid_identifiers(version.build, false)) return invalid;
        core = core.substr(0, plus);
    }
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(core.substr(dash + 1));
        if (!valid_identifiers(version.pre_release, true)) return invalid;
        core = core.substr(0, dash);
    }
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = core.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return invalid;
        const auto value = number(core.substr(0, dot));
        if (!value) return invalid;
        *parts[i] = *value;
        core = i < 2 ? core.substr(dot + 1) : std::string_view{};
    }
    return version;
}

std::string to_string(const SemVer& version) {
    std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                       std::to_string(version.patch);
    if (!version.pre_release.empty()) text += "-" + version.pre_release;
    if (!version.build.empty()) text += "+" + version.build;
    return text;
}

}  // namespace velmora::manifest
