/*
 * Defines both decoders for builds without the image libraries, failing with a message whatever
 * bytes are given.
 */
#include "shell/image_group/image_codecs.hpp"

namespace velmora::shell {

Result<RgbaImage> decode_png(std::span<const std::uint8_t>) {
    return fail("PNG images cannot be decoded by this build");
}

Result<RgbaImage> decode_jpeg(std::span<const std::uint8_t>) {
    return fail("JPEG images cannot be decoded by this build");
}

}  // namespace velmora::shell
