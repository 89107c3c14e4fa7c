/*
 * Builds script text that carries native values into the page. callback_script chooses between
 * embedding the JSON as a literal and wrapping it in a single-quoted JSON.parse argument, which
 * needs escaping. That path scans the text twice with next_to_escape, first to learn the exact
 * size and then to copy the runs between escapes. The other functions build a document check, a
 * console message and plain JSON values, and json_string_literal quotes text for two of them.
 */
#include "bridge/callback_script.hpp"

#include <bit>
#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <nlohmann/json.hpp>

#include "bridge/protocol.hpp"

namespace velmora::bridge {
namespace {

// Exclusive: a container of 10240 bytes is still written as a literal, one of 10241 goes to
// JSON.parse.
constexpr std::size_t k_parse_threshold = 10240;
constexpr std::size_t k_parse_expression_limit = (std::size_t{1} << 30) - 2;
const std::string k_run_callback = "window." + std::string(k_internals_global) + ".runCallback(";
constexpr std::string_view k_parse_open = "JSON.parse('";
constexpr std::string_view k_parse_close = "')";

// Ten digits hold the largest value, 4294967295, so to_chars cannot run out of room and ec needs
// no check.
void append_number(std::string& out, std::uint32_t value) {
    char digits[10];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

// What a character needs inside a single-quoted script string. JSON text has no raw line
// breaks inside its strings, but it may have them between tokens, and a raw line break would
// end the script string. U+2028 and U+2029 are allowed in script strings and need nothing.
std::string_view escape_for(char c) {
    // Every escape is exactly two characters, which the size count in callback_script relies on.
    // An empty result means the character is copied as it is.
    switch (c) {
        case '\\':
            return "\\\\";
        case '\'':
            return "\\'";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        default:
            return {};
    }
}

// The index of the first character from `at` on that escape_for changes, or the text's size.
// Large replies are mostly plain text, skipped sixteen bytes at a time where SSE2 exists.
std::size_t next_to_escape(std::string_view text, std::size_t at) {
    const char* data = text.data();
    const std::size_t size = text.size();
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i quote = _mm_set1_epi8('\'');
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    // Callers keep at no greater than size, so this unsigned subtraction cannot wrap.
    for (; size - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        // These four comparisons must match the cases of escape_for: a character missing here
        // would be skipped unescaped within a full block.
        const __m128i look = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, quote)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, line_feed), _mm_cmpeq_epi8(bytes, carriage_return)));
        // Bit n of the mask stands for byte n of the block, so the lowest set bit is the first
        // match. With at 32 and a quote at index 37, bit 5 is set and 37 is returned.
        const int mask = _mm_movemask_epi8(look);
        if (mask != 0)
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    // Handles the last 15 bytes or fewer after the blocks, or the whole text without SSE2.
    for (; at < size; ++at) {
        if (!escape_for(data[at]).empty()) return at;
    }
    return size;
}

}  // namespace

std::string callback_script(std::uint32_t id, std::string_view json_text) {
    std::string script;
    // Up to ten digits, the comma and space, and the closing parenthesis take 13 of the 14.
    script.reserve(k_run_callback.size() + 14 + json_text.size());
    script.append(k_run_callback);
    append_number(script, id);
    script.append(", ");

    // Only the first character is tested, so strings, numbers and text with leading whitespace
    // always go in as literals.
    const bool container =
        !json_text.empty() && (json_text.front() == '{' || json_text.front() == '[');
    if (container && json_text.size() > k_parse_threshold) {
        // Each escape adds one character: 20000 bytes with 3 single quotes give 20003, and 20017
        // with the 14 characters of the JSON.parse wrapper.
        std::size_t escaped_size = json_text.size();
        for (std::size_t at = next_to_escape(json_text, 0); at < json_text.size();
             at = next_to_escape(json_text, at + 1)) {
            ++escaped_size;
        }
        const std::size_t expression_size =
            k_parse_open.size() + escaped_size + k_parse_close.size();
        // Text too long for this falls through to the literal form below.
        if (expression_size < k_parse_expression_limit) {
            script.reserve(script.size() + expression_size + 1);
            script.append(k_parse_open);
            std::size_t plain_from = 0;
            for (std::size_t at = next_to_escape(json_text, 0); at < json_text.size();
                 at = next_to_escape(json_text, plain_from)) {
                script.append(json_text.substr(plain_from, at - plain_from));
                script.append(escape_for(json_text[at]));
                plain_from = at + 1;
            }
            // If the last character was escaped, plain_from equals the size and substr yields an
            // empty view.
            script.append(json_text.substr(plain_from));
            script.append(k_parse_close);
            script.push_back(')');
            return script;
        }
    }
    script.append(json_text);
    script.push_back(')');
    return script;
}

std::string document_guarded_script(std::string_view document, std::string_view script) {
    // An empty token becomes null, which under strict comparison equals neither a missing member
    // nor a string.
    const std::string token = document.empty() ? "null" : json_string_literal(document);
    std::string guarded;
    guarded.reserve(script.size() + token.size() + 64);
    // The line break before the closing brace keeps a trailing line comment in the script from
    // swallowing it.
    guarded.append("if (window.")
        .append(k_internals_global)
        .append(".")
        .append(k_document_member)
        .append(" === ")
        .append(token)
        .append(") {\n")
        .append(script)
        .append("\n}");
    return guarded;
}

std::string console_error_script(std::string_view text) {
    return "console.error(" + json_string_literal(text) + ")";
}

std::string byte_array_json(std::span<const std::uint8_t> bytes) {
    std::string json;
    // An upper bound: at most three digits and a comma per byte, plus the brackets.
    json.reserve(bytes.size() * 4 + 2);
    json.push_back('[');
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (at != 0) json.push_back(',');
        append_number(json, bytes[at]);
    }
    json.push_back(']');
    return json;
}

std::string json_string_literal(std::string_view text) {
    // Non-ASCII text stays as UTF-8, while quotes, backslashes and control characters are escaped.
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmora::bridge
