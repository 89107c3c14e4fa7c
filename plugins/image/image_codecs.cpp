#include "plugins/image/image_codecs.hpp"

#include <png.h>
#include <turbojpeg.h>

#include <memory>
#include <string>

namespace velmora::shell {

Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes, const ImageAdmission& admit) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // libpng frees its state itself on failure; freeing again is harmless.
    const auto release = [](png_image* p) { png_image_free(p); };
    const std::unique_ptr<png_image, decltype(release)> guard(&image, release);

    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return fail(std::string("invalid PNG image: ") + image.message);
    const Status fits = admit_image(admit, image.width, image.height);
    if (!fits) return Failure{fits.error()};
    image.format = PNG_FORMAT_RGBA;

    RgbaImage decoded{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr))
        return fail(std::string("invalid PNG image: ") + image.message);
    return decoded;
}

Result<RgbaImage> decode_jpeg(std::span<const std::uint8_t> bytes, const ImageAdmission& admit) {
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    if (!handle) return fail("cannot start the JPEG decoder");
    // TurboJPEG takes a non-const pointer but only reads through it.
    auto* data = const_cast<unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    const auto failure = [&] {
        return fail(std::string("invalid JPEG image: ") + tjGetErrorStr2(handle.get()));
    };

    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace) !=
        0)
        return failure();
    if (width <= 0 || height <= 0) return fail("invalid JPEG image: no pixels");
    const Status fits = admit_image(admit, width, height);
    if (!fits) return Failure{fits.error()};

    RgbaImage decoded{width, height, {}};
    decoded.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // A hostile progressive file can ask for an unbounded number of scans.
    if (tjDecompress2(handle.get(), data, size, decoded.rgba.data(), width, 0, height, TJPF_RGBA,
                      TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return failure();
    // A warning (a truncated file, say) leaves what could be decoded, as browsers show it.
    return decoded;
}

}  // namespace velmora::shell
