/*
 * Parses a media type by eating a view from the front: each helper removes what it accepted, and
 * the next one starts at what is left. parse_media_type trims the text, takes type, slash and
 * subtype, then loops over parameters until the view is empty. Any departure from the grammar ends
 * in nullopt. Parameters are checked for form and then dropped, leaving only a flag.
 */
#include "bridge/media_type.hpp"

#include <algorithm>

#include "bridge/header_fields.hpp"

namespace velmora::bridge {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

void skip_spaces(std::string_view& text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
}

// Takes the longest token at the start of `text`.
std::string_view take_token(std::string_view& text) {
    std::size_t length = 0;
    while (length < text.size() && is_http_token_char(text[length])) ++length;
    const std::string_view token = text.substr(0, length);
    text.remove_prefix(length);
    return token;
}

// Removes the string with both quotes, or leaves `text` untouched and returns false when it is
// unclosed or holds a control character other than a tab.
bool take_quoted_string(std::string_view& text) {
    if (text.empty() || text.front() != '"') return false;
    std::size_t at = 1;
    while (at < text.size()) {
        // As unsigned, bytes of 0x80 or more pass the checks below; a signed char would make them
        // negative and so less than 32.
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"') {
            text.remove_prefix(at + 1);
            return true;
        }
        if (c == '\\') {
            if (at + 1 >= text.size()) return false;
            const auto escaped = static_cast<unsigned char>(text[at + 1]);
            if (escaped != '\t' && (escaped < 32 || escaped == 127)) return false;
            // Stepping over both bytes keeps an escaped quote from ending the string: "a\"b"
            // closes at its last quote.
            at += 2;
            continue;
        }
        if (c != '\t' && (c < 32 || c == 127)) return false;
        ++at;
    }
    return false;
}

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return result;
}

}  // namespace

std::optional<MediaType> parse_media_type(std::string_view text) {
    skip_spaces(text);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);

    const std::string_view type = take_token(text);
    if (type.empty() || text.empty() || text.front() != '/') return std::nullopt;
    text.remove_prefix(1);
    const std::string_view subtype = take_token(text);
    if (subtype.empty()) return std::nullopt;

    MediaType media{lower(type), lower(subtype), false};
    while (true) {
        skip_spaces(text);
        // The text may end only here, after a subtype or a whole parameter, so a trailing
        // semicolon as in text/html; is refused.
        if (text.empty()) return media;
        if (text.front() != ';') return std::nullopt;
        text.remove_prefix(1);
        skip_spaces(text);
        // No space is allowed on either side of the equals sign: a =b fails here, and a= b fails
        // when its value is taken.
        if (take_token(text).empty() || text.empty() || text.front() != '=') return std::nullopt;
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '"') {
            if (!take_quoted_string(text)) return std::nullopt;
        } else if (take_token(text).empty()) {
            return std::nullopt;
        }
        media.has_parameters = true;
    }
}

}  // namespace velmora::bridge
