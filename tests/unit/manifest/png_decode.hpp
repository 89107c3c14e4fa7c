#pragma once
// A small PNG reader for the icon tests: 8-bit RGBA, non-interlaced, every row filter.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::test {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom
};

std::optional<RgbaImage> decode_png(std::string_view file);

}  // namespace velmora::test
