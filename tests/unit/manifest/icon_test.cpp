// The icon files agree with each other and with the embedded window icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "manifest/app_manifest.hpp"
#include "manifest/default_window_icon.hpp"
#include "png_decode.hpp"

namespace {

// The source tree comes from the environment (ctest sets it), so that no path of one clone is
// compiled in.
std::string read_icon_file(const std::string& name) {
    // The returned pointer is null when the variable is unset, and building a std::string from
    // null is undefined, so the test is marked failed and an empty string goes back to the caller.
    const char* source = std::getenv("VELMORA_SOURCE_DIR");
    if (source == nullptr) {
        ADD_FAILURE() << "VELMORA_SOURCE_DIR is not set";
        return {};
    }
    std::ifstream stream(std::string(source) + "/icons/" + name, std::ios::binary);
    EXPECT_TRUE(stream) << "cannot read " << source << "/icons/" << name;
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// Reads width bytes starting at at, least significant first in the file. The loop runs from the
// last byte down, so bytes 20 01 (hex) give 0x01, then 0x0120, which is 288. The caller must have
// checked that the range lies inside the string, and width may be at most 4.
std::uint32_t little_endian(const std::string& bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        // Without the cast a byte above 0x7f could sign-extend where char is signed and set all
        // the higher bits.
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

TEST(Icons, DefaultWindowIconIsThePngPixelForPixelAndOpaque) {
    const auto png = velmora::test::decode_png(read_icon_file("32x32.png"));
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(png->width, 32u);
    ASSERT_EQ(png->height, 32u);

    auto manifest = velmora::manifest::build_manifest();
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    const auto& icon = manifest->default_window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 x 32 pixels at 4 bytes each. The loop below indexes the PNG's pixels by the same count.
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // Equal addresses, not just equal bytes: the manifest has to refer to the embedded array
    // instead of holding a copy.
    EXPECT_EQ(icon.rgba.data(), velmora::icons::default_window_icon_rgba.data());

    for (std::size_t i = 0; i < icon.rgba.size(); ++i) {
        ASSERT_EQ(static_cast<std::uint8_t>(icon.rgba[i]), png->pixels[i]) << "byte " << i;
        // Every fourth byte is alpha; byte 7, for example, belongs to pixel 1.
        if (i % 4 == 3) {
            ASSERT_EQ(png->pixels[i], 255) << "pixel " << i / 4 << " not opaque";
        }
    }
}

TEST(Icons, IcoHoldsSixPngImagesWithThe32PixelOneFirst) {
    const std::string ico = read_icon_file("icon.ico");
    // A 6-byte header and six 16-byte entries, 102 bytes, must be present before any field is read
    // by offset.
    ASSERT_GE(ico.size(), 6u + 6u * 16u);
    EXPECT_EQ(little_endian(ico, 0, 2), 0u);
    EXPECT_EQ(little_endian(ico, 2, 2), 1u);  // icon, not cursor
    ASSERT_EQ(little_endian(ico, 4, 2), 6u);

    const std::uint32_t sizes[] = {32, 16, 24, 48, 64, 256};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::uint32_t size = sizes[i];
        // The width field is one byte, so 256 is stored as 0.
        EXPECT_EQ(little_endian(ico, entry, 1), size % 256) << "image " << i;
        EXPECT_EQ(little_endian(ico, entry + 6, 2), 32u) << "image " << i;  // bits per pixel
        const std::uint32_t length = little_endian(ico, entry + 8, 4);
        const std::uint32_t offset = little_endian(ico, entry + 12, 4);
        // Widened before adding so that two 32-bit values do not wrap where size_t is 64 bits. The
        // substr calls below rely on this bound.
        ASSERT_LE(std::size_t{offset} + length, ico.size());
        const auto image = velmora::test::decode_png(std::string_view(ico).substr(offset, length));
        ASSERT_TRUE(image.has_value()) << "image " << i;
        EXPECT_EQ(image->width, size);
        if (i == 0) {
            EXPECT_EQ(ico.substr(offset, length), read_icon_file("32x32.png"));
        }
    }
}

}  // namespace
