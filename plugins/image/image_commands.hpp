#pragma once
// The built-in plugin "image": decoded images the page holds by resource id, and the image
// arguments other plugins take (menu icons).
#include <memory>

#include "shell/command.hpp"
#include "shell/resource_table.hpp"
#include "support/rgba_image.hpp"

namespace velmora::shell {

class ImageResource final : public Resource {
  public:
    explicit ImageResource(RgbaImage image)
        : m_image(std::make_shared<const RgbaImage>(std::move(image))) {}
    const std::shared_ptr<const RgbaImage>& image() const { return m_image; }
    std::size_t held_bytes() const override { return m_image->rgba.size(); }

  private:
    std::shared_ptr<const RgbaImage> m_image;
};

CommandTable image_commands();

// A byte array: JSON numbers from 0 to 255.
Result<bridge::Bytes> as_bytes(const Json& value);

// An image named by an argument: the rid of an image, the path of an image file, or the bytes
// of one.
Result<std::shared_ptr<const RgbaImage>> image_argument(CommandContext& context, const Json& value);

// The contents of an image file, bounded in size.
Result<bridge::Bytes> read_image_file(const std::string& path);

}  // namespace velmora::shell
