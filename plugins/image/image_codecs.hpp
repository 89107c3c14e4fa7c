#pragma once
// The PNG and JPEG decoders behind decode_image: libpng and libjpeg-turbo, or on Windows the
// system's Imaging Component. Each checks the dimensions and asks `admit` before it allocates
// any pixels.
#include <cstdint>
#include <span>

#include "plugins/image/image_decoder.hpp"

namespace velmora::shell {

Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes, const ImageAdmission& admit);
Result<RgbaImage> decode_jpeg(std::span<const std::uint8_t> bytes, const ImageAdmission& admit);

}  // namespace velmora::shell
