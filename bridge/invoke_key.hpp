#pragma once
// The invoke key: 16 random bytes, written as 20 printable characters with Z85. Every page the
// application prepares carries it, and every bridge request must present it.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "support/result.hpp"

namespace velmora::bridge {

// Z85 (the ZeroMQ base-85 encoding): each group of 4 bytes becomes 5 characters. Input whose
// length is not a multiple of 4 is refused.
Result<std::string> z85_encode(std::span<const std::uint8_t> bytes);

// The random bytes come from the platform's cryptographic source.
std::string make_invoke_key(const std::array<std::uint8_t, 16>& random_bytes);

}  // namespace velmora::bridge
