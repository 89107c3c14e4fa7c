#pragma once
// The Windows build's URL parser (support/url_rfc3986.cpp), compiled into the Linux tests
// beside the uriparser one under a namespace of its own, and what either makes of an address.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace velmora::testing {

struct UrlParts {
    std::string text;
    std::string scheme;
    std::string host;
    std::optional<std::uint16_t> port;
    std::string path;
    bool operator==(const UrlParts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const UrlParts& url);

std::optional<UrlParts> rfc3986_parse(std::string_view text);
// Parses `base` and resolves `reference` against it.
std::optional<UrlParts> rfc3986_resolve(std::string_view base, std::string_view reference);

}  // namespace velmora::testing
