#pragma once
// The built-in plugin "image": decoded images the page holds by resource id, and the image
// arguments other plugins take (menu icons).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "shell/command.hpp"
#include "shell/resource_table.hpp"
#include "support/rgba_image.hpp"

namespace velmora::shell {

class ImageResource final : public Resource {
  public:
    explicit ImageResource(RgbaImage image)
        : m_image(std::make_shared<const RgbaImage>(std::move(image))) {}
    explicit ImageResource(std::shared_ptr<const RgbaImage> image) : m_image(std::move(image)) {}
    const std::shared_ptr<const RgbaImage>& image() const { return m_image; }
    std::size_t held_bytes() const override { return m_image->rgba.size(); }

  private:
    std::shared_ptr<const RgbaImage> m_image;
};

CommandTable image_commands();

// A byte array: JSON numbers from 0 to 255.
Result<bridge::Bytes> as_bytes(const Json& value);

// An image and the room its pixels take in its document's bound; the room is empty when a
// resource of the table already counts them.
struct HeldImage {
    std::shared_ptr<const RgbaImage> image;
    ResourceReservation room;
};

// An image named by an argument: the rid of an image, the path of an image file, or the bytes
// of one. A path or bytes are read and decoded within the bound of the web view's document,
// which is slow: on the event loop, take only a rid this way (see names_held_image).
Result<HeldImage> image_argument(ResourceTable& resources, const std::string& webview,
                                 const Json& value);
// Whether `value` names an image the page holds (a rid), which takes no decoding.
bool names_held_image(const Json& value);

// Decodes an image file within the bound of the web view's document.
Result<HeldImage> decode_within_bound(ResourceTable& resources, const std::string& webview,
                                      std::span<const std::uint8_t> bytes);

// The contents of an image file, bounded in size.
Result<bridge::Bytes> read_image_file(const std::string& path);

}  // namespace velmora::shell
