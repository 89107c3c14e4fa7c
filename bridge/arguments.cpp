#include "bridge/arguments.hpp"

#include <charconv>
#include <limits>

#include "bridge/input_limits.hpp"
#include "bridge/protocol.hpp"

namespace velmora::bridge {

namespace {

// Compact JSON on one line. The replace handler swaps invalid UTF-8 for U+FFFD where the default
// would throw, so describing a bad value does not fail on its encoding.
std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string quoted_number(const Json& value) {
    return "`" + json_text(value) + "`";
}

}  // namespace

std::string describe_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer " + quoted_number(value);
        case Json::value_t::number_float:
            return "floating point " + quoted_number(value);
        case Json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::string:
            // A string can be of any length, unlike a number, so its text goes through bounded
            // before it enters the message.
            return "string " + bounded(json_text(value));
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        case Json::value_t::binary:
            return "byte array";
        case Json::value_t::null:
        case Json::value_t::discarded:
            break;
    }
    return "null";
}

Failure type_mismatch(const Json& found, std::string_view expected) {
    return fail("invalid type: " + describe_value(found) + ", expected " + std::string(expected));
}

Result<std::string> as_string(const Json& value) {
    if (!value.is_string()) return type_mismatch(value, "a string");
    return value.get<std::string>();
}

// The first element that is not a string fails the whole array, and the reason describes that
// element: ["a", 5] reports the integer 5 where a string was expected. An empty array is accepted.
Result<std::vector<std::string>> as_string_array(const Json& value) {
    if (!value.is_array()) return type_mismatch(value, "a sequence");
    std::vector<std::string> items;
    items.reserve(value.size());
    for (const Json& item : value) {
        Result<std::string> text = as_string(item);
        if (!text) return Failure{text.error()};
        items.push_back(std::move(text).value());
    }
    return items;
}

// 4294967295 is accepted, 4294967296 and -1 are invalid values, and 1.0 is an invalid type because
// it is stored as floating point. is_number_integer is also true for unsigned values, so one that
// is too large for the first test reaches the second and fails there as well.
Result<std::uint32_t> as_u32(const Json& value) {
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= max) {
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    // A value built in C++ from a signed integer holds a non-negative number just as well.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
        value.get<std::int64_t>() <= static_cast<std::int64_t>(max)) {
        return static_cast<std::uint32_t>(value.get<std::int64_t>());
    }
    if (value.is_number_integer()) {
        // Integers that do not fit are a wrong value rather than a wrong type.
        return fail("invalid value: " + describe_value(value) + ", expected u32");
    }
    return type_mismatch(value, "u32");
}

Result<Json> as_object(const Json& value) {
    if (!value.is_object()) return type_mismatch(value, "a map");
    return value;
}

Result<Json> as_any(const Json& value) {
    return value;
}

Result<std::uint32_t> as_channel_id(const Json& value) {
    static constexpr std::string_view prefix = k_channel_prefix;
    auto refuse = [&value] {
        return fail("invalid channel value " + bounded(json_text(value)) +
                    ", expected a string in the form " + std::string(prefix) + "<callback id>");
    };
    if (!value.is_string()) return refuse();
    const std::string& text = value.get_ref<const std::string&>();
    if (!text.starts_with(prefix) || text.size() == prefix.size()) return refuse();

    const char* first = text.data() + prefix.size();
    const char* last = text.data() + text.size();
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(first, last, id);
    if (error != std::errc() || end != last) return refuse();
    return id;
}

namespace detail {

Result<const Json*> find_argument(const Body& args, std::string_view command,
                                  std::string_view key) {
    if (std::holds_alternative<Bytes>(args)) {
        return invalid_args(command, key,
                            "command " + std::string(command) + " expected a value for key " +
                                std::string(key) + " but the IPC call used a bytes payload");
    }
    if (std::holds_alternative<JsonText>(args)) {
        // Only commands that read no arguments are given them as text.
        return invalid_args(command, key,
                            "command " + std::string(command) + " takes its arguments unread");
    }
    const Json& json = std::get<Json>(args);
    // Arguments that are not an object count as having no such member, so an array gives the
    // missing-key failure for a required argument and an empty value for an optional one.
    if (!json.is_object()) return static_cast<const Json*>(nullptr);
    const auto member = json.find(key);
    if (member == json.end()) return static_cast<const Json*>(nullptr);
    // Points into args, so it is valid only while args lives unchanged.
    return &*member;
}

Failure missing_key(std::string_view command, std::string_view key) {
    return invalid_args(
        command, key,
        "command " + std::string(command) + " missing required key " + std::string(key));
}

Failure invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                "`: " + std::string(reason));
}

}  // namespace detail

}  // namespace velmora::bridge
