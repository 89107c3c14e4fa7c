/*
 * Writes bytes as Z85 text and uses that to turn 16 random bytes into the 20-character invoke key.
 */
#include "bridge/invoke_key.hpp"

#include <string_view>

namespace velmora::bridge {
namespace {

constexpr std::string_view k_z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
// The remainders 0 to 84 index this table directly.
static_assert(k_z85_alphabet.size() == 85);

}  // namespace

Result<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) return fail("Z85 input length must be a multiple of 4");
    std::string text;
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        // Most significant byte first. Each byte is widened before the shift, since a promoted int
        // could overflow at 24 bits.
        std::uint32_t value = (std::uint32_t{bytes[at]} << 24) |
                              (std::uint32_t{bytes[at + 1]} << 16) |
                              (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
        char group[5];
        // Filled from the last character back, as remainders come out lowest digit first: 0, 0, 0,
        // 86 gives "00011".
        for (int digit = 4; digit >= 0; --digit) {
            group[digit] = k_z85_alphabet[value % 85];
            value /= 85;
        }
        text.append(group, 5);
    }
    return text;
}

std::string make_invoke_key(const std::array<std::uint8_t, 16>& random_bytes) {
    // Sixteen bytes are four whole groups, so encoding cannot fail.
    return std::move(z85_encode(random_bytes)).value();
}

}  // namespace velmora::bridge
