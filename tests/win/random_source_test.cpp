// The invoke key's random source: ProcessPrng first, BCryptGenRandom where it is missing.
#include "host/win32/random_source.hpp"

#include <gtest/gtest.h>

#include <array>

#include "host/platform.hpp"

namespace velmora::host::win32 {
namespace {

// The doubles below are plain functions with no object to keep state in, so their calls are
// counted here.
int g_prng_calls = 0;
int g_fallback_calls = 0;

// A nonzero result means success. The fill value differs from the fallback's 0x55, so one byte of
// the buffer tells which source wrote it.
int __stdcall counting_prng(unsigned char* bytes, std::size_t size) {
    ++g_prng_calls;
    std::fill(bytes, bytes + size, 0xAA);
    return 1;
}
// Reports failure with 0 and leaves the buffer alone, so whatever ends up in it came from the
// fallback.
int __stdcall failing_prng(unsigned char*, std::size_t) {
    ++g_prng_calls;
    return 0;
}
bool counting_fallback(unsigned char* bytes, unsigned long size) {
    ++g_fallback_calls;
    std::fill(bytes, bytes + size, 0x55);
    return true;
}
bool failing_fallback(unsigned char*, unsigned long) {
    ++g_fallback_calls;
    return false;
}

TEST(RandomSource, TakesTheFirstSourceThatWorks) {
    struct Case {
        const char* name;
        RandomSources sources;
        bool filled;
        unsigned char byte;
        int prng_calls;
        int fallback_calls;
    };
    const Case cases[] = {
        {"ProcessPrng present", {counting_prng, counting_fallback}, true, 0xAA, 1, 0},
        {"ProcessPrng missing", {nullptr, counting_fallback}, true, 0x55, 0, 1},
        {"ProcessPrng failing", {failing_prng, counting_fallback}, true, 0x55, 1, 1},
        {"nothing works", {nullptr, failing_fallback}, false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts would otherwise add up over the cases: by the third, the first source would show
        // 2 calls instead of 1.
        g_prng_calls = g_fallback_calls = 0;
        std::array<unsigned char, 16> bytes{};
        EXPECT_EQ(fill_random(bytes.data(), bytes.size(), c.sources), c.filled);
        if (c.filled) {
            // The last of the 16 bytes is checked because it shows that the fill ran to the end.
            EXPECT_EQ(bytes[15], c.byte);
        }
        EXPECT_EQ(g_prng_calls, c.prng_calls);
        EXPECT_EQ(g_fallback_calls, c.fallback_calls);
    }
}

// Under wine 8 ProcessPrng is missing, so this runs the fallback end to end.
TEST(RandomSource, SystemSourcesGiveFreshKeys) {
    EXPECT_NE(system_random_sources().fallback, nullptr);
    const auto first = velmora::host::random_key_bytes();
    const auto second = velmora::host::random_key_bytes();
    // Two draws of 16 random bytes match by chance about once in 2^128, so equal keys point to a
    // source that repeats itself.
    EXPECT_NE(first, second);
    EXPECT_NE(first, (std::array<std::uint8_t, 16>{}));
}

}  // namespace
}  // namespace velmora::host::win32
