// Renames the namespace of the parser's source while it is compiled here, so that its Url is a
// type of its own beside the one support/url.cpp defines; the production source is unchanged.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#define velmora velmora_rfc3986
#include "support/url_rfc3986.cpp"
#undef velmora

#include "tests/unit/support/rfc3986_url.hpp"

namespace velmora::testing {
namespace {

std::optional<UrlParts> parts_of(const std::optional<velmora_rfc3986::Url>& url) {
    if (!url) return std::nullopt;
    return UrlParts{url->str(), url->scheme(), url->host(), url->port(), url->path()};
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const UrlParts& url) {
    out << '"' << url.text << "\" (scheme \"" << url.scheme << "\", host \"" << url.host
        << "\", port ";
    if (url.port) {
        out << *url.port;
    } else {
        out << "none";
    }
    return out << ", path \"" << url.path << "\")";
}

std::optional<UrlParts> rfc3986_parse(std::string_view text) {
    return parts_of(velmora_rfc3986::Url::parse(text));
}

std::optional<UrlParts> rfc3986_resolve(std::string_view base, std::string_view reference) {
    const auto parsed = velmora_rfc3986::Url::parse(base);
    if (!parsed) return std::nullopt;
    return parts_of(parsed->resolve(reference));
}

}  // namespace velmora::testing
