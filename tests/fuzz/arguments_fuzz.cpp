// Reading command arguments from a JSON body, with every reader the commands use.
#include <cstdint>
#include <string_view>

#include "bridge/arguments.hpp"

namespace {

using namespace velmora::bridge;

template <class T>
void read_both_ways(const Body& body, std::string_view key, ValueReader<T> reader) {
    auto required = read_argument(body, "fuzzed", key, reader);
    auto optional = read_optional_argument(body, "fuzzed", key, reader);
    // Whatever the required form accepts, the optional form accepts as the same value.
    if (required && (!optional || !*optional || !(**optional == *required))) __builtin_trap();
}

void read_every_way(const Body& body, std::string_view key) {
    read_both_ways(body, key, as_string);
    read_both_ways(body, key, as_string_array);
    read_both_ways(body, key, as_u32);
    read_both_ways(body, key, as_object);
    read_both_ways(body, key, as_channel_id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        // Not JSON: the same bytes as a raw body, which every reader refuses.
        read_every_way(Body{Bytes(data, data + size)}, "value");
        return 0;
    }
    if (parsed.is_object()) {
        for (const auto& [key, value] : parsed.items()) {
            describe_value(value);
            read_every_way(Body{parsed}, key);
        }
    }
    read_every_way(Body{Json{{"value", parsed}}}, "value");
    read_every_way(Body{parsed}, "absent");
    return 0;
}
