#include "bridge/json_writer.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::bridge {
namespace {

using Json = nlohmann::json;

// The length of the well-formed UTF-8 sequence (no overlong forms, surrogates or values past
// U+10FFFF) that starts at `at` with a byte of 0x80 or more, or 0 when there is none.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (std::size_t next = 1; next < length; ++next) {
        const auto byte = static_cast<unsigned char>(text[at + next]);
        if (byte < (next == 1 ? low : 0x80) || byte > (next == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

// The index of the first byte from `at` on that needs a look (a control character, '"', '\\' or
// a byte of 0x80 or more), or the text's size when there is none. Plain ASCII is the common
// case and is skipped sixteen bytes at a time where SSE2 exists (every x86-64 processor).
std::size_t skip_plain(std::string_view text, std::size_t at) {
    const char* data = text.data();
    const std::size_t size = text.size();
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    for (; size - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        // Signed: bytes of 0x80 and more are negative, so below the space too.
        const __m128i look = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_cmplt_epi8(bytes, space));
        const int mask = _mm_movemask_epi8(look);
        if (mask != 0)
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    for (; at < size; ++at) {
        const auto c = static_cast<unsigned char>(data[at]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return at;
    }
    return size;
}

void write_escape(std::string& out, unsigned char c) {
    constexpr char hex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            out.append("\\\"");
            return;
        case '\\':
            out.append("\\\\");
            return;
        case '\b':
            out.append("\\b");
            return;
        case '\f':
            out.append("\\f");
            return;
        case '\n':
            out.append("\\n");
            return;
        case '\r':
            out.append("\\r");
            return;
        case '\t':
            out.append("\\t");
            return;
        default:
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
    }
}

void write_string(std::string& out, const std::string& text) {
    const std::size_t start = out.size();
    // Room for the few escapes a string usually needs and for the bytes that usually follow
    // it, so that a large string is not copied again by what is appended after it.
    out.reserve(start + text.size() + text.size() / 16 + 64);
    out.push_back('"');
    std::size_t plain_from = 0;
    std::size_t at = 0;
    // Validated while written.
    while ((at = skip_plain(text, at)) < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence_length(text, at);
            if (length == 0) {
                // Rare, and how bad bytes are replaced is the library's to decide: it writes
                // this one.
                out.resize(start);
                out.append(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace));
                return;
            }
            at += length;
            continue;
        }
        out.append(text, plain_from, at - plain_from);
        write_escape(out, c);
        plain_from = ++at;
    }
    out.append(text, plain_from, std::string::npos);
    out.push_back('"');
}

template <class Integer>
void write_integer(std::string& out, Integer value) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

void write_value(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
                if (!first) out.push_back(',');
                first = false;
                write_string(out, name);
                out.push_back(':');
                write_value(out, member);
            }
            out.push_back('}');
            return;
        }
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const Json& item : value.get_ref<const Json::array_t&>()) {
                if (!first) out.push_back(',');
                first = false;
                write_value(out, item);
            }
            out.push_back(']');
            return;
        }
        case Json::value_t::string:
            write_string(out, value.get_ref<const std::string&>());
            return;
        case Json::value_t::boolean:
            out.append(value.get<bool>() ? "true" : "false");
            return;
        case Json::value_t::number_integer:
            write_integer(out, value.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            write_integer(out, value.get<std::uint64_t>());
            return;
        case Json::value_t::null:
            out.append("null");
            return;
        case Json::value_t::number_float: {
            // The shortest form that reads back the same, by the library's own routine.
            const double number = value.get<double>();
            if (!std::isfinite(number)) {
                out.append("null");
                return;
            }
            char digits[64];
            out.append(digits, nlohmann::detail::to_chars(digits, digits + sizeof digits, number));
            return;
        }
        case Json::value_t::binary:
        case Json::value_t::discarded:
            out.append(value.dump(-1, ' ', false, Json::error_handler_t::replace));
            return;
    }
}

}  // namespace

std::string write_json(const Json& value) {
    std::string out;
    write_value(out, value);
    return out;
}

void append_json(std::string& out, const Json& value) {
    write_value(out, value);
}

}  // namespace velmora::bridge
