// Image files from a page or a path it names: PNG, JPEG and ICO.
#include <cstdint>
#include <span>

#include "plugins/image/image_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = velmora::shell::decode_image(std::span(data, size));
    if (!image) {
        if (image.error().empty()) __builtin_trap();
        return 0;
    }
    // A decoded image is within the limits and holds exactly its pixels.
    const auto width = static_cast<std::uint64_t>(image->width);
    const auto height = static_cast<std::uint64_t>(image->height);
    if (!velmora::shell::check_image_dimensions(width, height)) __builtin_trap();
    if (image->rgba.size() != width * height * 4) __builtin_trap();
    return 0;
}
