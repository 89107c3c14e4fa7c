#include "plugins/image/image_commands.hpp"

#include "plugins/image/image_decoder.hpp"

namespace velmora::shell {
namespace {

Result<Json> keep(CommandContext& context, Result<RgbaImage> image) {
    if (!image) return Failure{image.error()};
    Result<std::uint32_t> rid = context.resources().add_within_limit(
        context.webview_label(), std::make_shared<ImageResource>(std::move(*image)));
    if (!rid) return Failure{rid.error()};
    return Json(*rid);
}

Result<Json> keep_decoded(CommandContext& context, std::span<const std::uint8_t> bytes) {
    Result<HeldImage> decoded =
        decode_within_bound(context.resources(), context.webview_label(), bytes);
    if (!decoded) return Failure{decoded.error()};
    Result<std::uint32_t> rid = context.resources().add_reserved(
        context.webview_label(), std::move(decoded->room),
        std::make_shared<ImageResource>(std::move(decoded->image)));
    if (!rid) return Failure{rid.error()};
    return Json(*rid);
}

struct NewArgs {
    bridge::Bytes rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    static constexpr auto keys =
        std::tuple{field("rgba", &NewArgs::rgba, as_bytes), field("width", &NewArgs::width),
                   field("height", &NewArgs::height)};
};

Result<Json> new_image(CommandContext& context, NewArgs args) {
    return keep(context, image_from_rgba(std::move(args.rgba), args.width, args.height));
}

struct FromBytesArgs {
    bridge::Bytes bytes;
    static constexpr auto keys = std::tuple{field("bytes", &FromBytesArgs::bytes, as_bytes)};
};

Result<Json> from_bytes(CommandContext& context, FromBytesArgs args) {
    return keep_decoded(context, args.bytes);
}

struct FromPathArgs {
    std::string path;
    static constexpr auto keys = std::tuple{field("path", &FromPathArgs::path)};
};

Result<Json> from_path(CommandContext& context, FromPathArgs args) {
    Result<bridge::Bytes> bytes = read_image_file(args.path);
    if (!bytes) return Failure{bytes.error()};
    return keep_decoded(context, *bytes);
}

struct RidArgs {
    std::uint32_t rid = 0;
    static constexpr auto keys = std::tuple{field("rid", &RidArgs::rid)};
};

Result<bridge::Bytes> rgba(CommandContext& context, RidArgs args) {
    auto image =
        context.resources().get<ImageResource>(context.webview_label(), args.rid, "an image");
    if (!image) return Failure{image.error()};
    return (*image)->image()->rgba;
}

Result<Json> size(CommandContext& context, RidArgs args) {
    auto image =
        context.resources().get<ImageResource>(context.webview_label(), args.rid, "an image");
    if (!image) return Failure{image.error()};
    const RgbaImage& pixels = *(*image)->image();
    return Json{{"width", pixels.width}, {"height", pixels.height}};
}

}  // namespace

Result<bridge::Bytes> as_bytes(const Json& value) {
    if (!value.is_array()) return bridge::type_mismatch(value, "a sequence of bytes");
    bridge::Bytes bytes;
    bytes.reserve(value.size());
    for (const Json& element : value) {
        if (!element.is_number_integer() || element.get<std::int64_t>() < 0 ||
            element.get<std::int64_t>() > 255)
            return fail("invalid value: " + bridge::describe_value(element) + ", expected u8");
        bytes.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>()));
    }
    return bytes;
}

bool names_held_image(const Json& value) {
    return value.is_number_unsigned() || value.is_number_integer();
}

Result<HeldImage> decode_within_bound(ResourceTable& resources, const std::string& webview,
                                      std::span<const std::uint8_t> bytes) {
    // The room is taken before the pixels are allocated, so that decodes running side by side
    // cannot pass the bound together; a decode that fails gives it back.
    ResourceReservation room = resources.reserve(webview);
    Result<RgbaImage> decoded =
        decode_image(bytes, [&room](std::uint64_t width, std::uint64_t height) {
            return room.resize(static_cast<std::size_t>(width * height * 4));
        });
    if (!decoded) return Failure{decoded.error()};
    const Status fits = room.resize(decoded->rgba.size());
    if (!fits) return Failure{fits.error()};
    return HeldImage{std::make_shared<const RgbaImage>(std::move(*decoded)), std::move(room)};
}

Result<HeldImage> image_argument(ResourceTable& resources, const std::string& webview,
                                 const Json& value) {
    if (names_held_image(value)) {
        Result<std::uint32_t> rid = bridge::as_u32(value);
        if (!rid) return Failure{rid.error()};
        auto image = resources.get<ImageResource>(webview, *rid, "an image");
        if (!image) return Failure{image.error()};
        return HeldImage{(*image)->image(), {}};
    }
    if (value.is_string()) {
        Result<bridge::Bytes> bytes = read_image_file(value.get<std::string>());
        if (!bytes) return Failure{bytes.error()};
        return decode_within_bound(resources, webview, *bytes);
    }
    if (value.is_array()) {
        Result<bridge::Bytes> bytes = as_bytes(value);
        if (!bytes) return Failure{bytes.error()};
        return decode_within_bound(resources, webview, *bytes);
    }
    return bridge::type_mismatch(value, "an image: a resource id, a path or bytes");
}

CommandTable image_commands() {
    // Decoding and copying pixels is work for the workers, not the event loop.
    return {
        command<new_image>("new", Runs::OnWorker, ByDefault::Allowed),
        command<from_bytes>("from_bytes", Runs::OnWorker, ByDefault::Allowed),
        command<from_path>("from_path", Runs::OnWorker, ByDefault::Allowed),
        command<rgba>("rgba", Runs::OnWorker, ByDefault::Allowed),
        command<size>("size", ByDefault::Allowed),
    };
}

}  // namespace velmora::shell
