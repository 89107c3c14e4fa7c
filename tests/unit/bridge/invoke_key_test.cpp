/*
 * Checks the Z85 text encoding and the invoke key made with it from sixteen random bytes. Z85
 * turns each four bytes into five characters.
 */
#include "bridge/invoke_key.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace velmora::bridge {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
    const std::array<std::uint8_t, 8> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    const auto text = z85_encode(bytes);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "HelloWorld");
}

TEST(Z85, EncodesTheExtremesOfAGroup) {
    // As a big-endian number, FF FF FF FF has the base-85 digits 82, 23, 54, 12 and 0, which the
    // alphabet spells %nSc0.
    const std::array<std::uint8_t, 8> bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(*z85_encode(bytes), "00000%nSc0");
}

TEST(Z85, RefusesALengthThatIsNotAMultipleOfFour) {
    const std::array<std::uint8_t, 5> bytes{1, 2, 3, 4, 5};
    EXPECT_FALSE(z85_encode(bytes).ok());
}

TEST(InvokeKey, IsTwentyPrintableCharacters) {
    std::array<std::uint8_t, 16> random{};
    // Sixteen bytes make four groups, hence 20 characters. The largest value, 15 * 17 = 255, still
    // fits a byte.
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>(i * 17);
    const std::string key = make_invoke_key(random);
    EXPECT_EQ(key.size(), 20U);
    EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) { return c > 32 && c < 127; }));
    // Flipping one bit of the last byte shows that the end of the input reaches the key.
    random[15] ^= 1;
    EXPECT_NE(make_invoke_key(random), key);
}

}  // namespace
}  // namespace velmora::bridge
