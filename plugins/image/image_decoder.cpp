/*
 * Turns image bytes into RGBA pixels, choosing the decoder by the leading bytes of the data. PNG
 * and JPEG go to the codecs, while icons are unpacked here: the directory picks one image, which
 * is either a PNG or a bitmap. The caller's admission callback travels down whichever path is
 * taken, and the icon bitmap path asks it before it allocates pixels. Raw RGBA takes a shorter
 * way, with its length compared to its dimensions. No state is kept between calls.
 */
#include "plugins/image/image_decoder.hpp"

#include "plugins/image/image_codecs.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace velmora::shell {
namespace {

constexpr std::array<std::uint8_t, 8> k_png_signature = {0x89, 'P',  'N',  'G',
                                                         '\r', '\n', 0x1a, '\n'};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Puts the lowest byte first: bytes 0x10 0x01 at width 2 give 0x0110, which is 272. The caller
// must have checked that at + width lies within the bytes, and width may be at most 4, the size of
// the result.
std::uint32_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

// A bitmap inside an icon: a BITMAPINFOHEADER, the colour table, the pixels (bottom row first,
// rows padded to four bytes) and a one-bit transparency mask. Its height counts both.
Result<RgbaImage> decode_icon_bitmap(std::span<const std::uint8_t> dib,
                                     const ImageAdmission& admit) {
    const auto invalid = [](const char* why) {
        return fail(std::string("invalid ICO image: ") + why);
    };
    // The fixed fields read below end at byte 36, so this check has to come before the first
    // read_le.
    if (dib.size() < 40) return invalid("bitmap header cut short");
    const std::uint32_t header_size = read_le(dib, 0, 4);
    const auto width = static_cast<std::int32_t>(read_le(dib, 4, 4));
    const auto double_height = static_cast<std::int32_t>(read_le(dib, 8, 4));
    const std::uint32_t bits = read_le(dib, 14, 2);
    const std::uint32_t compression = read_le(dib, 16, 4);
    std::uint32_t palette_size = read_le(dib, 32, 4);
    if (header_size < 40 || header_size > dib.size()) return invalid("bad bitmap header size");
    // The sizes are read as signed, so a stored value of 2^31 or more turns negative and is
    // refused here along with zero. An odd height cannot be split evenly between the pixels and
    // the mask.
    if (width <= 0 || double_height <= 0 || double_height % 2 != 0)
        return invalid("bad bitmap dimensions");
    const std::int32_t height = double_height / 2;
    // Asked before the pixel buffer exists, and with the halved height. The limits it enforces
    // also keep the size products below small, at most 65536 bytes a row and 16384 rows.
    const Status fits =
        admit_image(admit, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
    if (!fits) return Failure{fits.error()};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return invalid("unsupported bits per pixel");
    // Plain pixels only; 32-bit icons written with bit fields use the plain BGRA layout.
    if (compression != 0 && !(compression == 3 && bits == 32)) return invalid("compressed bitmap");

    const bool indexed = bits <= 8;
    // A count of 0 stands for a full palette, and one too large for the depth is cut to it: at 4
    // bits, both 0 and 300 become 16. A smaller count stays, so pixel indices still need checking
    // against it.
    if (indexed && (palette_size == 0 || palette_size > (1u << bits))) palette_size = 1u << bits;
    if (!indexed) palette_size = 0;
    const std::size_t palette_at = header_size + (compression == 3 ? 12 : 0);
    const std::size_t pixels_at = palette_at + std::size_t{palette_size} * 4;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    // Rounds the bits of a row up to whole 32-bit words. 17 pixels at 4 bits are 68 bits, so 3
    // words or 12 bytes; the mask row for the same width takes 4 bytes.
    const std::size_t row = (w * bits + 31) / 32 * 4;
    const std::size_t mask_row = (w + 31) / 32 * 4;
    const std::size_t mask_at = pixels_at + row * h;
    // The order matters: pixels_at is compared first so that the subtraction cannot wrap. Passing
    // both tests also puts mask_at within the data, which the mask check below relies on for its
    // own subtraction.
    if (pixels_at > dib.size() || row * h > dib.size() - pixels_at)
        return invalid("pixels cut short");
    // Some writers leave the mask out of 32-bit images; their alpha says everything.
    const bool has_mask = mask_row * h <= dib.size() - mask_at;
    if (!has_mask && bits != 32) return invalid("transparency mask cut short");

    RgbaImage image{width, height, std::vector<std::uint8_t>(w * h * 4)};
    bool any_alpha = false;
    for (std::size_t y = 0; y < h; ++y) {
        // Row y of the result comes from stored row h - 1 - y, which turns the bottom-up bitmap
        // the right way round.
        const std::uint8_t* source = dib.data() + pixels_at + (h - 1 - y) * row;
        std::uint8_t* target = image.rgba.data() + y * w * 4;
        for (std::size_t x = 0; x < w; ++x, target += 4) {
            std::uint32_t b = 0, g = 0, r = 0, a = 255;
            if (indexed) {
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, pixel 3 starts
                // at bit 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
                const std::size_t bit = x * bits;
                const std::uint32_t index =
                    (source[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= palette_size) return invalid("colour index outside the palette");
                const std::uint8_t* colour = dib.data() + palette_at + index * 4;
                b = colour[0], g = colour[1], r = colour[2];
            } else {
                const std::uint8_t* pixel = source + x * (bits / 8);
                b = pixel[0], g = pixel[1], r = pixel[2];
                if (bits == 32) a = pixel[3];
            }
            // One nonzero alpha value is enough for the whole channel to count. A 32-bit image
            // whose alpha is zero throughout is treated as having none, and its mask, if present,
            // is used instead.
            any_alpha = any_alpha || (bits == 32 && a != 0);
            target[0] = static_cast<std::uint8_t>(r);
            target[1] = static_cast<std::uint8_t>(g);
            target[2] = static_cast<std::uint8_t>(b);
            target[3] = static_cast<std::uint8_t>(a);
        }
    }
    // The mask decides transparency unless the pixels carry an alpha channel of their own.
    if (has_mask && !any_alpha) {
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t* mask = dib.data() + mask_at + (h - 1 - y) * mask_row;
            for (std::size_t x = 0; x < w; ++x) {
                const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
                image.rgba[(y * w + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }
    return image;
}

// An icon file: the directory of its images, of which the largest is decoded.
Result<RgbaImage> decode_ico(std::span<const std::uint8_t> bytes, const ImageAdmission& admit) {
    const auto invalid = [](const char* why) {
        return fail(std::string("invalid ICO image: ") + why);
    };
    if (bytes.size() < 6) return invalid("directory cut short");
    const std::uint32_t count = read_le(bytes, 4, 2);
    if (count == 0) return invalid("no images");
    // Six bytes of header and sixteen for each entry, so the loop below can read whole entries
    // without further checks.
    if (bytes.size() < 6 + std::size_t{count} * 16) return invalid("directory cut short");

    std::size_t best = 0;
    std::uint64_t best_rank = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + i * 16;
        // A stored 0 means 256 pixels.
        const std::uint64_t w = bytes[entry] == 0 ? 256 : bytes[entry];
        const std::uint64_t h = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
        // The area fills the upper bits and the colour depth the low eight, so depth only settles
        // ties in size. 48x48 at 8 bits gives 589832 and beats 32x32 at 32 bits with 262176. On an
        // equal rank the earlier entry stays.
        const std::uint64_t rank =
            (w * h << 8) | std::min<std::uint32_t>(read_le(bytes, entry + 6, 2), 255);
        if (rank > best_rank) best_rank = rank, best = entry;
    }
    const std::uint32_t size = read_le(bytes, best + 8, 4);
    const std::uint32_t offset = read_le(bytes, best + 12, 4);
    // Written as a subtraction because the sum of two 32-bit values could wrap and pass the test.
    if (offset > bytes.size() || size > bytes.size() - offset)
        return invalid("image outside the file");
    const std::span<const std::uint8_t> image = bytes.subspan(offset, size);
    // The sizes in the directory only served to rank the entries; the dimensions admitted are
    // those in the image's own header.
    if (starts_with(image, k_png_signature)) return decode_png(image, admit);
    return decode_icon_bitmap(image, admit);
}

}  // namespace

Status check_image_dimensions(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return fail("an image needs a width and a height of at least 1");
    // The sides are tested first, which keeps the product from overflowing: it is at most 16384 *
    // 16384 * 4, or 2^30. An image of 8192x4096 comes to exactly 128 MiB and still passes.
    if (width > k_max_image_side || height > k_max_image_side ||
        width * height * 4 > k_max_image_bytes)
        return fail("image of " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels is larger than the limit of " + std::to_string(k_max_image_side) +
                    " pixels a side and " + std::to_string(k_max_image_bytes >> 20) + " MiB");
    return Ok{};
}

Status admit_image(const ImageAdmission& admit, std::uint64_t width, std::uint64_t height) {
    const Status fits = check_image_dimensions(width, height);
    // The callback never sees dimensions outside the limits, and an empty one leaves the limits as
    // the only condition.
    if (!fits || !admit) return fits;
    return admit(width, height);
}

Result<RgbaImage> image_from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width,
                                  std::uint64_t height) {
    const Status fits = check_image_dimensions(width, height);
    if (!fits) return Failure{fits.error()};
    // The product cannot overflow, and the casts to int below lose nothing, because the dimensions
    // have passed the limits.
    if (rgba.size() != width * height * 4)
        return fail("the RGBA data holds " + std::to_string(rgba.size()) + " bytes, but " +
                    std::to_string(width) + "x" + std::to_string(height) + " pixels need " +
                    std::to_string(width * height * 4));
    return RgbaImage{static_cast<int>(width), static_cast<int>(height), std::move(rgba)};
}

Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes, const ImageAdmission& admit) {
    static constexpr std::array<std::uint8_t, 3> jpeg = {0xff, 0xd8, 0xff};
    static constexpr std::array<std::uint8_t, 4> ico = {0, 0, 1, 0};
    // The three signatures differ in their first byte, so the order of these tests does not affect
    // the result. Data shorter than a signature does not match it.
    if (starts_with(bytes, k_png_signature)) return decode_png(bytes, admit);
    if (starts_with(bytes, jpeg)) return decode_jpeg(bytes, admit);
    if (starts_with(bytes, ico)) return decode_ico(bytes, admit);
    return fail("unsupported image format: expected PNG, JPEG or ICO");
}

}  // namespace velmora::shell
