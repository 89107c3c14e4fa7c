// Reading a window record from its JSON object. A refusal explains itself; a record that is
// read survives being written as JSON text and read again, whole and unchanged.
#include <cstdint>
#include <string_view>

#include "manifest/window_record.hpp"
#include "tests/fuzz/window_record_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return 0;
    const auto record = velmora::manifest::window_record_from_json(parsed);
    if (!record) {
        if (record.error().empty()) __builtin_trap();
        return 0;
    }
    const std::string written = velmora::fuzz::window_record_to_json(*record).dump();
    const auto reread =
        velmora::manifest::window_record_from_json(nlohmann::json::parse(written, nullptr, false));
    if (!reread || *reread != *record) __builtin_trap();
    return 0;
}
