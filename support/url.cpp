#include "support/url.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

namespace velmora {
namespace {

// uriparser allocates parts of the structure itself, so those are freed before the structure that
// points to them.
struct UriDeleter {
    void operator()(UriUriA* uri) const {
        uriFreeUriMembersA(uri);
        delete uri;
    }
};
using UriPtr = std::unique_ptr<UriUriA, UriDeleter>;

std::string range_text(const UriTextRangeA& range) {
    // uriparser marks an absent component with null pointers; here it reads the same as an empty
    // one.
    if (range.first == nullptr || range.afterLast == nullptr) return {};
    return std::string(range.first, range.afterLast);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<std::uint16_t> default_port(const std::string& scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

UriPtr parse_uri(const std::string& text) {
    UriPtr uri(new UriUriA{});
    const char* error_position = nullptr;
    if (uriParseSingleUriExA(uri.get(), text.data(), text.data() + text.size(), &error_position) !=
        URI_SUCCESS) {
        return nullptr;
    }
    return uri;
}

// uriparser writes an IPv6 address out in eight full groups; the text keeps it as written (in
// lower case), so that it parses back to the same host.
std::optional<std::string> to_text(const UriUriA* uri) {
    int length = 0;
    if (uriToStringCharsRequiredA(uri, &length) != URI_SUCCESS) return std::nullopt;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    if (uriToStringA(text.data(), uri, length + 1, nullptr) != URI_SUCCESS) return std::nullopt;
    text.resize(static_cast<std::size_t>(length));
    if (uri->hostData.ip6 != nullptr) {
        // The first "[" opens the literal: neither scheme nor userinfo may hold one.
        const std::size_t open = text.find('[');
        const std::size_t close = text.find(']', open);
        if (open == std::string::npos || close == std::string::npos) return std::nullopt;
        text.replace(open + 1, close - open - 1, lower(range_text(uri->hostText)));
    }
    return text;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    // uriparser's ranges point into the parsed text, so it must outlive `uri`.
    const std::string source(text);
    UriPtr uri = parse_uri(source);
    if (!uri || uri->scheme.first == nullptr) return std::nullopt;
    if (uriNormalizeSyntaxA(uri.get()) != URI_SUCCESS) return std::nullopt;
    Url url;
    url.m_scheme = lower(range_text(uri->scheme));
    url.m_host = lower(range_text(uri->hostText));
    const std::string port_text = range_text(uri->portText);
    if (!port_text.empty()) {
        unsigned value = 0;
        const char* end = port_text.data() + port_text.size();
        auto [stop, ec] = std::from_chars(port_text.data(), end, value);
        if (ec != std::errc{} || stop != end || value > 65535) return std::nullopt;
        if (value != default_port(url.m_scheme)) url.m_port = static_cast<std::uint16_t>(value);
    }
    for (const UriPathSegmentA* segment = uri->pathHead; segment; segment = segment->next) {
        url.m_path += '/';
        url.m_path += range_text(segment->text);
    }
    if (url.m_path.empty() && uri->absolutePath) url.m_path = "/";  // "scheme:/"
    auto normalised = to_text(uri.get());
    if (!normalised) return std::nullopt;
    url.m_text = std::move(*normalised);
    return url;
}

std::optional<Url> Url::resolve(std::string_view reference) const {
    const std::string reference_text(reference);
    UriPtr base = parse_uri(m_text);
    UriPtr relative = parse_uri(reference_text);
    if (!base || !relative) return std::nullopt;
    UriPtr absolute(new UriUriA{});
    if (uriAddBaseUriA(absolute.get(), relative.get(), base.get()) != URI_SUCCESS)
        return std::nullopt;
    auto text = to_text(absolute.get());
    if (!text) return std::nullopt;
    return parse(*text);
}

}  // namespace velmora
