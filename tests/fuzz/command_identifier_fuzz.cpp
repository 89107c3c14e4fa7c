// Splitting a command identifier into plugin and command.
#include <cstdint>
#include <string_view>

#include "bridge/router.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view identifier(reinterpret_cast<const char*>(data), size);
    const auto name = velmora::bridge::split_command(identifier);
    // Both parts are views into the identifier, never past its end.
    const auto inside = [&](std::string_view part) {
        return part.empty() || (part.data() >= identifier.data() &&
                                part.data() + part.size() <= identifier.data() + identifier.size());
    };
    if (!inside(name.plugin) || !inside(name.command)) __builtin_trap();
    if (name.is_plugin != identifier.starts_with("plugin:")) __builtin_trap();
    if (name.is_plugin && name.plugin.find('|') != std::string_view::npos) __builtin_trap();
    if (name.command.find('|') != std::string_view::npos && name.is_plugin) __builtin_trap();
    return 0;
}
