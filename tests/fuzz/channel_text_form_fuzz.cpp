// The text form by which a page channel travels as a command argument: "__CHANNEL__:<id>".
// Input: the argument's JSON text, or, when it is not JSON, the bytes as a string value.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/arguments.hpp"
#include "bridge/input_limits.hpp"

namespace {

using velmora::bridge::as_channel_id;
using velmora::bridge::Json;

constexpr std::string_view k_prefix = "__CHANNEL__:";

void check(const Json& value) {
    const auto id = as_channel_id(value);
    if (!id) {
        const std::string& text = id.error();
        if (!text.starts_with("invalid channel value ")) __builtin_trap();
        // The page's value is quoted, never whole: a large argument makes no large text.
        if (text.size() > velmora::bridge::k_quoted_input_bytes + 200) __builtin_trap();
        return;
    }
    // Only a string of the prefix and a decimal number that fits is read...
    if (!value.is_string()) __builtin_trap();
    const std::string& text = value.get_ref<const std::string&>();
    if (!text.starts_with(k_prefix)) __builtin_trap();
    const std::string_view digits = std::string_view(text).substr(k_prefix.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        __builtin_trap();
    // ... as the number it writes, and the channel's own form reads back the same.
    std::uint64_t wide = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), wide);
    if (error != std::errc() || end != digits.data() + digits.size() || wide != *id)
        __builtin_trap();
    const auto again = as_channel_id(Json(std::string(k_prefix) + std::to_string(*id)));
    if (!again || *again != *id) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) check(parsed);
    check(Json(std::string(text)));
    return 0;
}
