/*
 * Turns a JSON value into compact text by walking it depth first and appending to one string.
 * write_value chooses the form by the value's type and calls itself for members and elements, so
 * nesting depth costs the thread's stack. Names and strings go through write_string, which copies
 * runs of bytes whole and hands the ones that need escaping to write_escape. Floats, binary values
 * and strings with bad UTF-8 are left to the library's own routines. Text already in the string
 * stays as it is.
 */
#include "bridge/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "bridge/json_scan.hpp"

namespace velmora::bridge {
namespace {

using Json = nlohmann::json;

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
    // Bytes before `plain_from` are already written; those from there to `at` are waiting to be
    // copied in one go. For a"b the quote is found at 1, so a is copied, the escape follows and
    // `plain_from` becomes 2; b is copied after the loop.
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
                // The dump covers the whole string and brings its own quotes, so the opening quote
                // and any part already written had to be cut off first.
                out.append(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace));
                return;
            }
            // Only `at` moves, so the sequence stays in the waiting run and is copied unescaped.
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
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so the
    // conversion cannot run out of room and its error code needs no check.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

void write_value(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            // The library's default object is a map sorted by name, so members come out in that
            // order and not in the order they were added.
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
            // JSON has no form for NaN or the infinities.
            if (!std::isfinite(number)) {
                out.append("null");
                return;
            }
            char digits[64];
            // The routine returns the end of what it wrote and adds no NUL, so the text is
            // appended as a range. A whole number keeps its fraction: 1.0 is written as 1.0 and
            // reads back as a float.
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

// `out` must not be a string held inside `value`, since it grows while the value is being read.
void append_json(std::string& out, const Json& value) {
    write_value(out, value);
}

}  // namespace velmora::bridge
