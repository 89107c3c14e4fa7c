#pragma once
// Images from a page: raw RGBA checked against its dimensions, and PNG, JPEG and ICO files
// decoded to RGBA. Bytes come from the page or from a file it names, so every decoder bounds
// what it allocates and fails with a text instead of trusting sizes written in the file.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "support/result.hpp"
#include "support/rgba_image.hpp"

namespace velmora::shell {

// The largest image accepted: at most 16384 pixels a side and 128 MiB of decoded RGBA
// (for example 8192 x 4096), checked before any pixel memory is allocated.
inline constexpr std::uint64_t k_max_image_side = 16384;
inline constexpr std::uint64_t k_max_image_bytes = std::uint64_t{128} << 20;

Status check_image_dimensions(std::uint64_t width, std::uint64_t height);

// Told the size of the pixels a decode is about to allocate, once the dimensions are within
// the limits above; a failure ends the decode with its text before anything is allocated. It
// may be told again with another size when the system's decoder finds one other than the
// header's.
using ImageAdmission = std::function<Status(std::uint64_t width, std::uint64_t height)>;

// check_image_dimensions, then `admit` when there is one.
Status admit_image(const ImageAdmission& admit, std::uint64_t width, std::uint64_t height);

// `rgba` must hold exactly width * height * 4 bytes.
Result<RgbaImage> image_from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width,
                                  std::uint64_t height);

// A PNG, JPEG or ICO file (the largest image of an icon).
Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes,
                               const ImageAdmission& admit = {});

}  // namespace velmora::shell
