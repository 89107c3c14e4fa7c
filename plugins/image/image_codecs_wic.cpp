// PNG and JPEG through the Windows Imaging Component: the system's own decoders, so the Windows
// build carries no codec of its own.
#include <windows.h>
// after windows.h
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "plugins/image/image_codecs.hpp"

namespace velmora::shell {
namespace {

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using ComOwned = std::unique_ptr<Interface, ComRelease>;

// Fills an owned pointer from a function's out parameter.
template <class Interface>
class OutPointer {
  public:
    explicit OutPointer(ComOwned<Interface>& owner) : m_owner(owner) {}
    ~OutPointer() { m_owner.reset(m_raw); }
    OutPointer(const OutPointer&) = delete;
    OutPointer& operator=(const OutPointer&) = delete;
    operator Interface**() { return &m_raw; }

  private:
    ComOwned<Interface>& m_owner;
    Interface* m_raw = nullptr;
};
template <class Interface>
OutPointer<Interface> out(ComOwned<Interface>& owner) {
    return OutPointer<Interface>(owner);
}

// Decoding may run on a thread that has not initialised COM yet; one whose apartment is of the
// other kind can use the factory all the same.
class ComApartment {
  public:
    ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_result)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }

  private:
    HRESULT m_result;
};

std::string hresult_text(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

struct Dimensions {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

std::uint32_t read_be(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes[at + i];
    return value;
}

// The size a PNG's header chunk, which must come first, claims.
std::optional<Dimensions> png_dimensions(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t header[] = {'I', 'H', 'D', 'R'};
    if (bytes.size() < 24 || !std::equal(std::begin(header), std::end(header), bytes.begin() + 12))
        return std::nullopt;
    return Dimensions{read_be(bytes, 16, 4), read_be(bytes, 20, 4)};
}

// The size a JPEG's frame header claims: the first start-of-frame marker before the scan.
std::optional<Dimensions> jpeg_dimensions(std::span<const std::uint8_t> bytes) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xff) return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) return std::nullopt;  // no frame before the scan
        const std::size_t length = read_be(bytes, at + 2, 2);
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (length < 7 || at + 9 > bytes.size()) return std::nullopt;
            return Dimensions{read_be(bytes, at + 7, 2), read_be(bytes, at + 5, 2)};
        }
        if (length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

// The system's decoders may read every pixel as soon as they start (wine's PNG decoder does), so
// the size the file claims is checked first, then the size the decoder found.
Result<RgbaImage> decode(std::span<const std::uint8_t> bytes, const GUID& container,
                         const std::string& kind, std::optional<Dimensions> claimed,
                         const ImageAdmission& admit) {
    if (!claimed) return fail("invalid " + kind + " image: no readable header");
    if (const Status fits = admit_image(admit, claimed->width, claimed->height); !fits)
        return Failure{fits.error()};
    const auto failure = [&](HRESULT result) {
        return fail("invalid " + kind + " image: the system's decoder failed with " +
                    hresult_text(result));
    };
    if (bytes.size() > MAXDWORD) return fail("invalid " + kind + " image: file too large");
    ComApartment apartment;
    if (!apartment.usable()) return fail("cannot start the system's image decoder");

    ComOwned<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(
        CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
        reinterpret_cast<void**>(static_cast<IWICImagingFactory**>(out(factory))));
    if (FAILED(result)) return fail("cannot start the system's image decoder");

    ComOwned<IWICStream> stream;
    if (FAILED(result = factory->CreateStream(out(stream)))) return failure(result);
    // The stream only reads through the pointer.
    if (FAILED(result = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                                     static_cast<DWORD>(bytes.size()))))
        return failure(result);

    // The decoder of the format the signature named, never one the system would guess.
    ComOwned<IWICBitmapDecoder> decoder;
    if (FAILED(result = factory->CreateDecoder(container, nullptr, out(decoder))))
        return failure(result);
    if (FAILED(result = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)))
        return failure(result);
    ComOwned<IWICBitmapFrameDecode> frame;
    if (FAILED(result = decoder->GetFrame(0, out(frame)))) return failure(result);

    UINT width = 0;
    UINT height = 0;
    if (FAILED(result = frame->GetSize(&width, &height))) return failure(result);
    if (width == 0 || height == 0) return fail("invalid " + kind + " image: no pixels");
    if (width != claimed->width || height != claimed->height) {
        const Status fits = admit_image(admit, width, height);
        if (!fits) return Failure{fits.error()};
    }

    // Every converter WIC has reaches 32-bit BGRA with straight alpha; red and blue swap below.
    ComOwned<IWICFormatConverter> converter;
    if (FAILED(result = factory->CreateFormatConverter(out(converter)))) return failure(result);
    if (FAILED(result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA,
                                              WICBitmapDitherTypeNone, nullptr, 0.0,
                                              WICBitmapPaletteTypeCustom)))
        return failure(result);

    RgbaImage decoded{static_cast<int>(width), static_cast<int>(height), {}};
    const UINT stride = width * 4;
    decoded.rgba.resize(static_cast<std::size_t>(stride) * height);
    if (FAILED(result = converter->CopyPixels(
                   nullptr, stride, static_cast<UINT>(decoded.rgba.size()), decoded.rgba.data())))
        return failure(result);
    for (std::size_t i = 0; i < decoded.rgba.size(); i += 4) {
        std::swap(decoded.rgba[i], decoded.rgba[i + 2]);
    }
    return decoded;
}

}  // namespace

Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes, const ImageAdmission& admit) {
    return decode(bytes, GUID_ContainerFormatPng, "PNG", png_dimensions(bytes), admit);
}

Result<RgbaImage> decode_jpeg(std::span<const std::uint8_t> bytes, const ImageAdmission& admit) {
    return decode(bytes, GUID_ContainerFormatJpeg, "JPEG", jpeg_dimensions(bytes), admit);
}

}  // namespace velmora::shell
