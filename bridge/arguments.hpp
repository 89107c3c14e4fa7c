#pragma once
// Reading the named arguments of a command from the body of a call. Every failure text is ready
// for the page: "invalid args `<key>` for command `<command>`: <reason>".
//
// A reader for a new argument type is one function `Result<T> as_<type>(const Json&)` that
// returns the bare reason on a mismatch; read_argument and read_optional_argument do the rest.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/message.hpp"
#include "support/result.hpp"

namespace velmora::bridge {

// Converts the value of one argument, or says why it cannot.
template <class T>
using ValueReader = Result<T> (*)(const Json& value);

// How type-mismatch texts name a value found: integer `5`, floating point `1.5`,
// boolean `true`, null, sequence, map, string "x".
std::string describe_value(const Json& value);
// "invalid type: <description of found>, expected <expected>"
Failure type_mismatch(const Json& found, std::string_view expected);

Result<std::string> as_string(const Json& value);
Result<std::vector<std::string>> as_string_array(const Json& value);
Result<std::uint32_t> as_u32(const Json& value);
Result<Json> as_object(const Json& value);
// Any value at all.
Result<Json> as_any(const Json& value);
// A page channel travels as "__CHANNEL__:<callback id>"; the result is that callback id.
Result<std::uint32_t> as_channel_id(const Json& value);

namespace detail {
// The value of `key`, nullptr when the arguments have no such member, or the (wrapped) failure
// for a bytes payload.
Result<const Json*> find_argument(const Body& args, std::string_view command, std::string_view key);
Failure missing_key(std::string_view command, std::string_view key);
Failure invalid_args(std::string_view command, std::string_view key, std::string_view reason);
}  // namespace detail

// A required argument.
template <class T>
Result<T> read_argument(const Body& args, std::string_view command, std::string_view key,
                        ValueReader<T> reader) {
    Result<const Json*> found = detail::find_argument(args, command, key);
    if (!found) return Failure{found.error()};
    if (*found == nullptr) return detail::missing_key(command, key);
    Result<T> value = reader(**found);
    if (!value) return detail::invalid_args(command, key, value.error());
    return value;
}

// An argument that may be left out or given as null.
template <class T>
Result<std::optional<T>> read_optional_argument(const Body& args, std::string_view command,
                                                std::string_view key, ValueReader<T> reader) {
    Result<const Json*> found = detail::find_argument(args, command, key);
    if (!found) return Failure{found.error()};
    if (*found == nullptr || (*found)->is_null()) return std::optional<T>{};
    Result<T> value = reader(**found);
    if (!value) return detail::invalid_args(command, key, value.error());
    return std::optional<T>{std::move(value).value()};
}

inline Result<std::string> read_string(const Body& args, std::string_view command,
                                       std::string_view key) {
    return read_argument(args, command, key, as_string);
}
inline Result<std::optional<std::string>> read_optional_string(const Body& args,
                                                               std::string_view command,
                                                               std::string_view key) {
    return read_optional_argument(args, command, key, as_string);
}
inline Result<std::vector<std::string>> read_string_array(const Body& args,
                                                          std::string_view command,
                                                          std::string_view key) {
    return read_argument(args, command, key, as_string_array);
}
inline Result<std::uint32_t> read_u32(const Body& args, std::string_view command,
                                      std::string_view key) {
    return read_argument(args, command, key, as_u32);
}
inline Result<Json> read_object(const Body& args, std::string_view command, std::string_view key) {
    return read_argument(args, command, key, as_object);
}
inline Result<std::uint32_t> read_channel_id(const Body& args, std::string_view command,
                                             std::string_view key) {
    return read_argument(args, command, key, as_channel_id);
}

}  // namespace velmora::bridge
