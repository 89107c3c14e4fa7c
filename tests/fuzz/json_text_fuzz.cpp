// The JSON text check against the parser it stands in for. They agree on every input without a
// NUL byte; the parser also takes a NUL after a whole value as the end of its input, which the
// check refuses (the caller then falls back to the parser).
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/json_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The parser skips a leading byte order mark; the check's caller strips it.
    const bool parser = nlohmann::json::accept(text);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const bool check = velmora::bridge::is_json_text(text);
    if (check && !parser) __builtin_trap();
    if (parser && !check && text.find('\0') == std::string_view::npos) __builtin_trap();
    return 0;
}
