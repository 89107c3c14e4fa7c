/*
 * Decodes a PNG held in memory into RGBA bytes that tests can compare. The chunks are walked once:
 * the header chunk sets the size and the data chunks are joined into one zlib stream. That stream
 * is inflated in one go, and the row filters are then undone from top to bottom. Input that fails
 * a check gives nullopt instead of a partial image.
 */
#include "png_decode.hpp"

#include <zlib.h>

#include <cstdlib>
#include <string>

namespace velmora::test {
namespace {

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

// Picks the neighbour nearest to left + up - up_left, with ties going to left, then up. For 10, 20
// and 25 the estimate is 5, the distances are 5, 15 and 20, and left wins.
std::uint8_t paeth(int left, int up, int up_left) {
    const int estimate = left + up - up_left;
    const int to_left = std::abs(estimate - left);
    const int to_up = std::abs(estimate - up);
    const int to_up_left = std::abs(estimate - up_left);
    if (to_left <= to_up && to_left <= to_up_left) return static_cast<std::uint8_t>(left);
    if (to_up <= to_up_left) return static_cast<std::uint8_t>(up);
    return static_cast<std::uint8_t>(up_left);
}

}  // namespace

std::optional<RgbaImage> decode_png(std::string_view file) {
    constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    if (file.substr(0, 8) != signature) return std::nullopt;
    RgbaImage image;
    std::string compressed;
    // Each chunk has 12 bytes around its data: length, type and checksum.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = big_endian(file, at);
        if (at + 12 + length > file.size()) return std::nullopt;
        const std::string_view type = file.substr(at + 4, 4);
        const std::string_view data = file.substr(at + 8, length);
        if (type == "IHDR") {
            // 8-bit samples, colour type 6 (RGBA), no interlacing.
            if (length != 13 || data[8] != 8 || data[9] != 6 || data[12] != 0) return std::nullopt;
            image.width = big_endian(data, 0);
            image.height = big_endian(data, 4);
        } else if (type == "IDAT") {
            compressed.append(data);
        }
        at += 12 + length;
    }
    const std::size_t stride = std::size_t{image.width} * 4;
    // Each row is preceded by one filter byte. Without a header chunk the height stays 0, so this
    // buffer is empty and the input is refused below.
    std::vector<std::uint8_t> raw((stride + 1) * image.height);
    uLongf raw_size = static_cast<uLongf>(raw.size());
    if (raw.empty() ||
        uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        raw_size != raw.size()) {
        return std::nullopt;
    }
    image.pixels.resize(stride * image.height);
    for (std::size_t row = 0; row < image.height; ++row) {
        const std::uint8_t filter = raw[row * (stride + 1)];
        const std::uint8_t* in = &raw[row * (stride + 1) + 1];
        std::uint8_t* out = &image.pixels[row * stride];
        // `above` reads finished output, not filtered input, so rows must be rebuilt in order.
        const std::uint8_t* above = row > 0 ? out - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            const int left = i >= 4 ? out[i - 4] : 0;
            const int up = above ? above[i] : 0;
            const int up_left = above && i >= 4 ? above[i - 4] : 0;
            int predicted = 0;
            switch (filter) {
                case 0:
                    predicted = 0;
                    break;
                case 1:
                    predicted = left;
                    break;
                case 2:
                    predicted = up;
                    break;
                case 3:
                    predicted = (left + up) / 2;
                    break;
                case 4:
                    predicted = paeth(left, up, up_left);
                    break;
                default:
                    return std::nullopt;
            }
            // Sums wrap modulo 256, as the filters require: 200 + 100 is stored as 44.
            out[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
    }
    return image;
}

}  // namespace velmora::test
