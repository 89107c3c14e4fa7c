#include "bridge/header_fields.hpp"

#include <algorithm>

namespace velmora::bridge {
namespace {

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

}  // namespace

const Header* find_header(const Headers& headers, std::string_view name) {
    for (const Header& header : headers) {
        if (equal_ignoring_case(header.name, name)) return &header;
    }
    return nullptr;
}

std::size_t count_headers(const Headers& headers, std::string_view name) {
    return static_cast<std::size_t>(std::count_if(
        headers.begin(), headers.end(),
        [&](const Header& header) { return equal_ignoring_case(header.name, name); }));
}

bool is_printable_header_value(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 32 && byte <= 126);
    });
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // "4294967295" passes, "4294967296" is refused, and "+" alone was refused above as empty.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool is_http_token_char(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    constexpr std::string_view marks = "!#$%&'*+-.^_`|~";
    return marks.find(c) != std::string_view::npos;
}

bool is_http_token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_http_token_char);
}

bool is_valid_http_header_value(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        // Through unsigned char, bytes from 128 up count as large values; as signed chars they
        // would be negative and refused.
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 32 && byte != 127);
    });
}

}  // namespace velmora::bridge
