// Reading a window record from its JSON object.
#include <cstdint>
#include <string_view>

#include "manifest/window_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return 0;
    auto record = velmora::manifest::window_record_from_json(parsed);
    if (!record && record.error().empty()) __builtin_trap();  // a refusal always explains itself
    return 0;
}
