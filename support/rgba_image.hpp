#pragma once
// Decoded pixels: 8-bit red, green, blue and alpha per pixel, rows top to bottom, no padding.
#include <cstdint>
#include <vector>

namespace velmora {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

}  // namespace velmora
