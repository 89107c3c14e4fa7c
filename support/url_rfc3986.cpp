// Url for targets without uriparser: the RFC 3986 grammar, syntax-based normalisation (6.2.2)
// and reference resolution (5.2), written out with the same results as support/url.cpp
// (tests/unit/support/url_parsers_test.cpp compares the two, and lists where they differ).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>

#include "support/url.hpp"

namespace velmora {
namespace {

// A parsed URI reference; `has_*` tells an empty component from an absent one.
struct Reference {
    bool has_scheme = false;
    std::string scheme;
    bool has_authority = false;
    bool has_userinfo = false;
    std::string userinfo;
    std::string host;
    bool has_port = false;
    std::string port;
    // The path has no flag because a reference always has one, though it may be empty.
    std::string path;
    bool has_query = false;
    std::string query;
    bool has_fragment = false;
    std::string fragment;
};

// Plain ASCII ranges do not depend on the locale and accept negative char values, which
// std::isalpha does not.
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_unreserved(char c) {
    return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool is_sub_delim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Whether every character is one of `extra`, unreserved, a sub-delimiter or a whole
// percent-encoded octet.
bool valid_component(std::string_view text, std::string_view extra) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '%') {
            // Two more characters must follow the percent sign: "%4" fails here, while "%41" goes
            // on to the hex check.
            if (at + 2 >= text.size()) return false;
            if (!is_hex(text[at + 1]) || !is_hex(text[at + 2])) return false;
            // Together with the loop's own step this passes the whole three-character group.
            at += 2;
            continue;
        }
        if (is_unreserved(c) || is_sub_delim(c) || extra.find(c) != std::string_view::npos)
            continue;
        return false;
    }
    return true;
}

// dec-octet "." dec-octet "." dec-octet "." dec-octet, without leading zeros.
bool valid_ipv4(std::string_view text) {
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (text.empty() || text.front() != '.') return false;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        while (digits < text.size() && is_digit(text[digits])) ++digits;
        if (digits == 0 || digits > 3 || (digits > 1 && text.front() == '0')) return false;
        if (std::stoi(std::string(text.substr(0, digits))) > 255) return false;
        text.remove_prefix(digits);
    }
    return text.empty();
}

// Counts the 16-bit pieces of colon-separated h16 groups; the last may be an IPv4 address
// (two pieces) when `ipv4_last`. Nothing when a group is malformed.
std::optional<int> ipv6_pieces(std::string_view text, bool ipv4_last) {
    if (text.empty()) return 0;
    int pieces = 0;
    while (true) {
        const std::size_t colon = text.find(':');
        const std::string_view group = text.substr(0, colon);
        if (colon == std::string_view::npos && ipv4_last &&
            group.find('.') != std::string_view::npos)
            return valid_ipv4(group) ? std::optional(pieces + 2) : std::nullopt;
        if (group.empty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), is_hex))
            return std::nullopt;
        ++pieces;
        if (colon == std::string_view::npos) return pieces;
        text.remove_prefix(colon + 1);
    }
}

// Eight pieces, or fewer around one "::".
bool valid_ipv6(std::string_view text) {
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) return ipv6_pieces(text, true) == 8;
    const auto before = ipv6_pieces(text.substr(0, gap), false);
    const auto after = ipv6_pieces(text.substr(gap + 2), true);
    return before && after && *before + *after <= 7;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool valid_ip_future(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == text.size()) return false;
    const std::string_view version = text.substr(1, dot - 1);
    const std::string_view rest = text.substr(dot + 1);
    return std::all_of(version.begin(), version.end(), is_hex) &&
           std::all_of(rest.begin(), rest.end(),
                       [](char c) { return is_unreserved(c) || is_sub_delim(c) || c == ':'; });
}

// "[" ( IPv6address / IPvFuture ) "]"
bool valid_ip_literal(std::string_view text) {
    if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
    const std::string_view inside = text.substr(1, text.size() - 2);
    if (inside.front() == 'v' || inside.front() == 'V') return valid_ip_future(inside);
    return valid_ipv6(inside);
}

// Cuts the text from the outside in: scheme, fragment, query, authority, and what is left is the
// path. Each part is checked against its own character set as it is cut, and the first bad one
// rejects the whole text. Letter case and percent-encoding stay as written; `normalise` deals with
// them.
std::optional<Reference> parse_reference(std::string_view text) {
    Reference ref;
    std::string_view rest = text;

    // scheme: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":" before any "/", "?" or "#".
    const std::size_t colon = rest.find_first_of(":/?#");
    // In "a/b:c" the slash is found first, so the later colon belongs to the path and there is no
    // scheme.
    if (colon != std::string_view::npos && rest[colon] == ':' && colon > 0) {
        const std::string_view scheme = rest.substr(0, colon);
        const bool valid =
            is_alpha(scheme.front()) && std::all_of(scheme.begin(), scheme.end(), [](char c) {
                return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
            });
        // A bad scheme such as the one in "1a:b" rejects the text; it is not tried again as a
        // path.
        if (!valid) return std::nullopt;
        ref.has_scheme = true;
        ref.scheme = std::string(scheme);
        rest.remove_prefix(colon + 1);
    } else if (colon != std::string_view::npos && rest[colon] == ':') {
        return std::nullopt;  // ":" first: no scheme, and not a relative path either
    }

    // The fragment goes before the query because it may contain "?": "a#b?c" has the fragment
    // "b?c" and no query. A second "#" is not an allowed character and fails the check.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        ref.has_fragment = true;
        ref.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
        if (!valid_component(ref.fragment, ":@/?")) return std::nullopt;
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        ref.has_query = true;
        ref.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
        if (!valid_component(ref.query, ":@/?")) return std::nullopt;
    }

    if (rest.substr(0, 2) == "//") {
        ref.has_authority = true;
        rest.remove_prefix(2);
        const std::size_t end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        // Without a slash `end` is npos, and substr would throw on that start position.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        // Splitting at the last "@" leaves any earlier one in the userinfo, where the check
        // refuses it.
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            ref.has_userinfo = true;
            ref.userinfo = std::string(authority.substr(0, at));
            authority.remove_prefix(at + 1);
            if (!valid_component(ref.userinfo, ":")) return std::nullopt;
        }
        // The port follows the last ":" outside an IP literal.
        const std::size_t literal_end = authority.rfind(']');
        const std::size_t port_colon = authority.rfind(':');
        // In "[::1]:8080" the last colon, at 5, comes after the bracket at 4 and starts the port.
        // In "[::1]" it is at 2, inside the literal, so there is no port.
        if (port_colon != std::string_view::npos &&
            (literal_end == std::string_view::npos || port_colon > literal_end)) {
            ref.has_port = true;
            ref.port = std::string(authority.substr(port_colon + 1));
            authority = authority.substr(0, port_colon);
            if (!std::all_of(ref.port.begin(), ref.port.end(), is_digit)) return std::nullopt;
        }
        ref.host = std::string(authority);
        // A colon still left in a host without brackets, as in "a:b:80", is refused here.
        const bool host_valid = !ref.host.empty() && ref.host.front() == '['
                                    ? valid_ip_literal(ref.host)
                                    : valid_component(ref.host, "");
        if (!host_valid) return std::nullopt;
    }
    ref.path = std::string(rest);
    if (!valid_component(ref.path, ":@/")) return std::nullopt;
    // A relative reference whose first segment holds ":" would read as a scheme.
    if (!ref.has_scheme && !ref.has_authority) {
        const std::string_view first = std::string_view(ref.path).substr(0, ref.path.find('/'));
        if (first.find(':') != std::string_view::npos) return std::nullopt;
    }
    return ref;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Percent-encoded octets in upper case, and decoded where they stand for an unreserved
// character; `fold` lowers everything else (hosts are case-insensitive).
std::string normalise_encoding(std::string_view text, bool fold = false) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size()) {
            const char hex[3] = {text[at + 1], text[at + 2], '\0'};
            // Relies on `parse_reference` having checked the two digits, since std::stoi throws
            // when it finds none. "%7e" becomes "~", but "%2f" only becomes "%2F", because a
            // decoded slash would split a path segment.
            const auto octet = static_cast<char>(std::stoi(hex, nullptr, 16));
            if (is_unreserved(octet)) {
                // Decoded letters are folded too, so "%41" in a host gives "a".
                out += fold ? static_cast<char>(std::tolower(static_cast<unsigned char>(octet)))
                            : octet;
            } else {
                out += '%';
                out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[0])));
                out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[1])));
            }
            at += 2;
            continue;
        }
        out +=
            fold ? static_cast<char>(std::tolower(static_cast<unsigned char>(text[at]))) : text[at];
    }
    return out;
}

// RFC 3986 5.2.4.
std::string remove_dot_segments(std::string_view input) {
    // Each round shortens `input`, moving whole segments to `output` or dropping them. For
    // "/a/b/../c", `output` grows to "/a/b", the ".." cuts it back to "/a", and "/c" makes "/a/c".
    std::string output;
    while (!input.empty()) {
        if (input.substr(0, 3) == "../") {
            input.remove_prefix(3);
        } else if (input.substr(0, 2) == "./") {
            input.remove_prefix(2);
        } else if (input.substr(0, 3) == "/./") {
            // Only two characters go, so the slash that opens the next segment stays.
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.substr(0, 4) == "/../" || input == "/..") {
            // A final "/.." leaves a slash behind: "/a/.." ends as "/", not as an empty path.
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const std::size_t cut = output.rfind('/');
            // With nothing left to cut, extra ".." segments vanish at the root, so "/../x" gives
            // "/x".
            output.erase(cut == std::string::npos ? 0 : cut);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // The search skips the segment's own leading slash. Starting at 0 would find that
            // slash, take nothing and loop forever.
            const std::size_t next = input.find('/', input.front() == '/' ? 1 : 0);
            const std::size_t take = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, take));
            input.remove_prefix(take);
        }
    }
    return output;
}

// Decoding must come before dot removal: "/a/%2E%2e/b" first becomes "/a/../b" and then "/b". In
// the other order the encoded dots would survive as "..".
void normalise(Reference& ref) {
    ref.scheme = lower(ref.scheme);
    ref.userinfo = normalise_encoding(ref.userinfo);
    ref.host = normalise_encoding(ref.host, true);
    ref.path = normalise_encoding(ref.path);
    // A relative path without a leading slash keeps its dots, since they only have a meaning
    // against a base.
    if (ref.has_scheme || ref.has_authority || (!ref.path.empty() && ref.path.front() == '/'))
        ref.path = remove_dot_segments(ref.path);
    ref.query = normalise_encoding(ref.query);
    ref.fragment = normalise_encoding(ref.fragment);
}

// RFC 3986 5.3.
std::string compose(const Reference& ref) {
    std::string text;
    if (ref.has_scheme) text += ref.scheme + ":";
    if (ref.has_authority) {
        text += "//";
        if (ref.has_userinfo) text += ref.userinfo + "@";
        text += ref.host;
        if (ref.has_port) text += ":" + ref.port;
    }
    text += ref.path;
    if (ref.has_query) text += "?" + ref.query;
    if (ref.has_fragment) text += "#" + ref.fragment;
    return text;
}

// RFC 3986 5.2.3.
std::string merge(const Reference& base, const std::string& path) {
    if (base.has_authority && base.path.empty()) return "/" + path;
    const std::size_t slash = base.path.rfind('/');
    if (slash == std::string::npos) return path;
    // Everything after the base's last slash is replaced: "/x/y" with "z" gives "/x/z".
    return base.path.substr(0, slash + 1) + path;
}

// RFC 3986 5.2.2, strict.
Reference resolve_reference(const Reference& base, const Reference& ref) {
    Reference target;
    auto take_authority = [&target](const Reference& from) {
        target.has_authority = from.has_authority;
        target.has_userinfo = from.has_userinfo;
        target.userinfo = from.userinfo;
        target.host = from.host;
        target.has_port = from.has_port;
        target.port = from.port;
    };
    auto take_query = [&target](const Reference& from) {
        target.has_query = from.has_query;
        target.query = from.query;
    };
    // A reference with its own scheme takes nothing from the base.
    if (ref.has_scheme) {
        target.has_scheme = true;
        target.scheme = ref.scheme;
        take_authority(ref);
        target.path = remove_dot_segments(ref.path);
        take_query(ref);
    } else {
        if (ref.has_authority) {
            take_authority(ref);
            target.path = remove_dot_segments(ref.path);
            take_query(ref);
        } else {
            if (ref.path.empty()) {
                target.path = base.path;
                // With an empty path the flag decides about the query. Against "/a?x", "#f" gives
                // "/a?x#f", while a lone "?" replaces the query with an empty one.
                take_query(ref.has_query ? ref : base);
            } else {
                // A leading slash replaces the base path; other paths are joined to the base's
                // directory first.
                target.path = ref.path.front() == '/' ? remove_dot_segments(ref.path)
                                                      : remove_dot_segments(merge(base, ref.path));
                take_query(ref);
            }
            take_authority(base);
        }
        target.has_scheme = base.has_scheme;
        target.scheme = base.scheme;
    }
    // The base's fragment is never inherited, even when the reference is empty.
    target.has_fragment = ref.has_fragment;
    target.fragment = ref.fragment;
    return target;
}

std::optional<std::uint16_t> default_port(const std::string& scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    auto ref = parse_reference(text);
    // The scheme is demanded here and not in `parse_reference`, because `resolve` needs relative
    // references to parse.
    if (!ref || !ref->has_scheme) return std::nullopt;
    normalise(*ref);
    Url url;
    url.m_scheme = ref->scheme;
    // The host of an IP literal, like uriparser's, is the address without its brackets.
    url.m_host = !ref->host.empty() && ref->host.front() == '['
                     ? ref->host.substr(1, ref->host.size() - 2)
                     : ref->host;
    if (!ref->port.empty()) {
        unsigned value = 0;
        const char* end = ref->port.data() + ref->port.size();
        auto [stop, ec] = std::from_chars(ref->port.data(), end, value);
        // Overflow in from_chars and values from 65536 up both reject the URL, so the cast below
        // cannot cut the number short.
        if (ec != std::errc{} || stop != end || value > 65535) return std::nullopt;
        // An unlisted scheme yields an empty optional, which is unequal to any number, so its port
        // is kept.
        if (value != default_port(url.m_scheme)) url.m_port = static_cast<std::uint16_t>(value);
    }
    // Only the path field gains the slash: "mailto:x" has the path "/x", but its text stays
    // "mailto:x".
    url.m_path = ref->path.empty() || ref->path.front() == '/' ? ref->path : "/" + ref->path;
    url.m_text = compose(*ref);
    return url;
}

std::optional<Url> Url::resolve(std::string_view reference) const {
    // The stored text is parsed again because a Url does not keep userinfo, query and fragment as
    // separate fields.
    const auto base = parse_reference(m_text);
    const auto relative = parse_reference(reference);
    if (!base || !relative) return std::nullopt;
    // Going through text and `parse` normalises the reference's parts and applies the port limit
    // to them as well.
    return parse(compose(resolve_reference(*base, *relative)));
}

}  // namespace velmora
