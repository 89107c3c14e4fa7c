#include "bridge/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// Whether any of the eight bytes in `word` needs a look: a control character, '"', '\\' or a
// byte of 0x80 or more. Exact for each byte, whatever its neighbours hold.
bool needs_look(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    const auto has_zero = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below_space = (word - ones * 0x20) & ~word & highs;
    return (below_space | has_zero(word ^ (ones * '"')) | has_zero(word ^ (ones * '\\')) |
            (word & highs)) != 0;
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
    // Validated while written: long runs of plain ASCII are skipped eight bytes at a time.
    const std::size_t start = out.size();
    out.reserve(start + text.size() + 2);
    out.push_back('"');
    std::size_t plain_from = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.size() - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, sizeof word);
            if (!needs_look(word)) {
                at += 8;
                continue;
            }
        }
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
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++at;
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

}  // namespace velmora::bridge
