// Images from pages: the decoders against small files made here (and cut or bent into hostile
// ones), and the image and resources plugins through their command tables.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>
#include <iterator>

#include "plugins/image/image_commands.hpp"
#include "plugins/image/image_decoder.hpp"
#include "plugins/resources/resources_commands.hpp"
#include "shell/command_table.hpp"
#include "tests/unit/shell/image_fixtures.hpp"
#include "tests/unit/shell/shell_fixture.hpp"
#include "tests/unit/support/scratch_directory.hpp"
#ifdef _WIN32
#include "support/wide_text.hpp"
#endif

namespace velmora::shell {
namespace {

using bridge::Bytes;
using bridge::Json;

// 3 x 2 pixels, each different, with partial transparency.
const RgbaImage k_pixels{3, 2, {255, 0,  0,  255, 0,   255, 0,   128, 0, 0, 255, 0,
                                10,  20, 30, 40,  250, 240, 230, 220, 1, 2, 3,   4}};

using testing::png_of;

Bytes jpeg_16x8() {
    return Bytes(std::begin(testing::k_jpeg_16x8), std::end(testing::k_jpeg_16x8));
}
Bytes jpeg_8x8() {
    return Bytes(std::begin(testing::k_jpeg_8x8), std::end(testing::k_jpeg_8x8));
}

// Lowest byte first: 40 with a width of 4 becomes 40, 0, 0, 0. Bytes above the width are dropped,
// and the width may be at most 4, the size of the value.
void put_le(Bytes& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An icon file holding the given images, each written as stored (a PNG or a bitmap).
Bytes ico_of(const std::vector<std::pair<int, Bytes>>& images) {
    // Two reserved zero bytes, then the type 1 for icons; the number of images follows as the
    // third 16-bit field.
    Bytes file{0, 0, 1, 0};
    put_le(file, static_cast<std::uint32_t>(images.size()), 2);
    // Image data starts after the 6-byte header and one 16-byte entry for each image: at 22 for
    // one image, at 38 for two.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const auto& [side, data] : images) {
        // A side is stored in one byte, in which 0 stands for 256; hence the remainder.
        file.insert(file.end(), {static_cast<std::uint8_t>(side % 256),
                                 static_cast<std::uint8_t>(side % 256), 0, 0});
        // Planes and depth are the same for every entry, 1 and 32, even when the image is an 8-bit
        // bitmap. The true depth stands in the bitmap's own header.
        put_le(file, 1, 2);
        put_le(file, 32, 2);
        put_le(file, static_cast<std::uint32_t>(data.size()), 4);
        put_le(file, offset, 4);
        offset += static_cast<std::uint32_t>(data.size());
    }
    // The data must follow in the same order as the entries, since the offsets were added up in
    // that order.
    for (const auto& [side, data] : images) file.insert(file.end(), data.begin(), data.end());
    return file;
}

// A bitmap as icons store it: bottom row first, the height doubled for the mask.
Bytes bitmap_of(int width, int height, int bits, const Bytes& pixel_rows, const Bytes& palette,
                const Bytes& mask_rows) {
    Bytes dib;
    // The header states its own size first, 40 bytes, and the fields below fill exactly that.
    put_le(dib, 40, 4);
    put_le(dib, static_cast<std::uint32_t>(width), 4);
    put_le(dib, static_cast<std::uint32_t>(height * 2), 4);
    put_le(dib, 1, 2);
    put_le(dib, static_cast<std::uint32_t>(bits), 2);
    for (int i = 0; i < 4; ++i) put_le(dib, 0, 4);  // compression, sizes, resolution
    // A palette entry takes four bytes, so the 8-byte palette used below counts as 2 colours.
    put_le(dib, static_cast<std::uint32_t>(palette.size() / 4), 4);  // colours used
    put_le(dib, 0, 4);
    // Palette, pixels and mask follow each other without any offsets, so their order is part of
    // the format. The caller pads each row to a multiple of four bytes.
    dib.insert(dib.end(), palette.begin(), palette.end());
    dib.insert(dib.end(), pixel_rows.begin(), pixel_rows.end());
    dib.insert(dib.end(), mask_rows.begin(), mask_rows.end());
    return dib;
}

// The third pixel is blue with alpha 0: its colour must survive, so the decoder may not multiply
// by alpha or blank clear pixels.
TEST(ImageDecoder, PngRoundTripKeepsEveryPixel) {
    auto decoded = decode_image(png_of(k_pixels));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->width, 3);
    EXPECT_EQ(decoded->height, 2);
    EXPECT_EQ(decoded->rgba, k_pixels.rgba);
}

// JPEG is lossy, so each colour may be off by 3 from (200, 40, 90). The format has no alpha, so
// alpha must be exactly 255.
TEST(ImageDecoder, JpegDecodesToOpaquePixels) {
    auto decoded = decode_image(jpeg_16x8());
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->width, 16);
    EXPECT_EQ(decoded->height, 8);
    // Stops here on a wrong size, because the loop below reads four bytes at each step.
    ASSERT_EQ(decoded->rgba.size(), 16u * 8 * 4);
    for (std::size_t i = 0; i < decoded->rgba.size(); i += 4) {
        EXPECT_NEAR(decoded->rgba[i], 200, 3);
        EXPECT_NEAR(decoded->rgba[i + 1], 40, 3);
        EXPECT_NEAR(decoded->rgba[i + 2], 90, 3);
        ASSERT_EQ(decoded->rgba[i + 3], 255);
    }
}

TEST(ImageDecoder, IconsGiveTheirLargestImageInEveryStoredForm) {
    // 2 x 2, 32 bits: bottom row first, BGRA, alpha of its own (the mask is ignored).
    const Bytes bgra = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Every mask bit is set, which would clear the whole image if the mask were applied; the
    // expected alphas 12, 16, 4 and 8 show that it is not.
    const Bytes mask32(8, 0xff);
    // 2 x 2, 8 bits with a palette: index 1 is red; the mask makes the top-left pixel clear.
    const Bytes palette = {0, 0, 0, 0, 0, 0, 255, 0};
    // A row of two 8-bit pixels is padded with two zeros to four bytes. The bottom row is red, red
    // and the top row red, black.
    const Bytes indexed = {1, 1, 0, 0, /*top row*/ 1, 0, 0, 0};
    // One bit for each pixel, highest bit first: 0x80 in the top row marks its left pixel. These
    // rows are padded to four bytes too.
    const Bytes mask8 = {0x00, 0, 0, 0, /*top row*/ 0x80, 0, 0, 0};
    const RgbaImage big{4, 4, std::vector<std::uint8_t>(64, 77)};

    // The expected pixels are top row first in RGBA. In the 32-bit case the top-left pixel is
    // stored in the second row as 9, 10, 11, 12 and comes out as 11, 10, 9, 12. In the masked case
    // it keeps its red but gets alpha 0. The largest image stands second, so taking the first
    // entry would fail.
    const struct {
        const char* name;
        Bytes file;
        RgbaImage expected;
    } cases[] = {
        {"png entry", ico_of({{3, png_of(k_pixels)}}), k_pixels},
        {"32-bit bitmap",
         ico_of({{2, bitmap_of(2, 2, 32, bgra, {}, mask32)}}),
         {2, 2, {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}}},
        {"8-bit bitmap with mask",
         ico_of({{2, bitmap_of(2, 2, 8, indexed, palette, mask8)}}),
         {2, 2, {255, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}}},
        {"largest of two", ico_of({{2, bitmap_of(2, 2, 32, bgra, {}, mask32)}, {4, png_of(big)}}),
         big},
    };
    for (const auto& c : cases) {
        auto decoded = decode_image(c.file);
        ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error();
        EXPECT_EQ(decoded->width, c.expected.width) << c.name;
        EXPECT_EQ(decoded->rgba, c.expected.rgba) << c.name;
    }
}

// A PNG whose header claims another size, with a correct checksum so that only the size is wrong.
Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
    Bytes png = png_of(k_pixels);
    for (int i = 0; i < 4; ++i) {
        // After the 8-byte signature and the chunk's 4-byte length and 4-byte type, the header
        // data starts at byte 16: width, then height at 20, both highest byte first.
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and its 13 bytes of data, 17 bytes from byte 12 on, and
    // is stored right behind them at 12 + 17 = 29.
    const std::uint32_t crc = testing::crc32_of(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

// A JPEG whose frame header claims another size.
Bytes jpeg_claiming(std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = jpeg_8x8();
    // Starts behind the two bytes that open every JPEG. The bound i + 8 keeps the last byte
    // written below inside the file.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        // 0xff 0xc0 marks a baseline frame header. Two bytes of length and one of precision
        // follow, which puts the height at i + 5 and the width at i + 7.
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            // Highest byte first: 65000 is written as 0xfd, 0xe8.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8),
                     jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xff);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8),
                     jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xff);
            break;
        }
    }
    return jpeg;
}

// Each file is refused with a text that names the reason. The huge claims come in files of few
// bytes, so the size has to be judged from the header, before any memory is taken for pixels.
TEST(ImageDecoder, HostileFilesFailWithATextAndNeverAllocateTheirClaims) {
    const Bytes png = png_of(k_pixels);
    const Bytes jpeg = jpeg_8x8();
    Bytes ico_outside = ico_of({{3, png}});
    // Byte 18 is the low byte of the offset field: 6 bytes of header and 12 into the entry. The
    // offset changes from 22 to 255.
    ico_outside[18] = 0xff;  // the image's offset, far past the end
    Bytes ico_many = ico_of({{3, png}});
    ico_many[4] = 0xff, ico_many[5] = 0xff;  // 65535 entries in a short file
    // Claims 30000 x 30000 x 4 bytes, about 3.6 GB, and brings no pixels at all.
    const Bytes bitmap_huge = bitmap_of(30000, 30000, 32, {}, {}, {});
    // A size within the limit, but its pixels would need 64 x 64 x 4 = 16384 bytes and 100 are
    // there.
    const Bytes bitmap_short = bitmap_of(64, 64, 32, Bytes(100, 1), {}, {});

    // Width and height are limited singly as well as together: 16385 x 1 would need just 65540
    // bytes and is still refused.
    const struct {
        const char* name;
        Bytes file;
        const char* text;
    } cases[] = {
        {"empty", {}, "unsupported image format"},
        {"gif", {'G', 'I', 'F', '8', '9', 'a'}, "unsupported image format"},
        {"png signature only", Bytes(png.begin(), png.begin() + 8), "invalid PNG image"},
        {"png cut in its pixels", Bytes(png.begin(), png.end() - 20), "invalid PNG image"},
        {"png of 100000 x 100000", png_claiming(100000, 100000), "larger than the limit"},
        {"png of 16385 x 1", png_claiming(16385, 1), "larger than the limit"},
        {"jpeg cut in its header", Bytes(jpeg.begin(), jpeg.begin() + 20), "invalid JPEG image"},
        {"jpeg of 65000 x 65000", jpeg_claiming(65000, 65000), "larger than the limit"},
        {"ico header only", {0, 0, 1, 0}, "invalid ICO image"},
        {"ico image outside the file", ico_outside, "invalid ICO image: image outside the file"},
        {"ico directory longer than the file", ico_many, "invalid ICO image: directory cut short"},
        {"ico bitmap of 30000 x 30000", ico_of({{0, bitmap_huge}}), "larger than the limit"},
        {"ico bitmap pixels cut short", ico_of({{64, bitmap_short}}),
         "invalid ICO image: pixels cut short"},
    };
    for (const auto& c : cases) {
        auto decoded = decode_image(c.file);
        ASSERT_FALSE(decoded.ok()) << c.name;
        // The expected text is only a part of the error, which may say more around it.
        EXPECT_NE(decoded.error().find(c.text), std::string::npos)
            << c.name << ": " << decoded.error();
    }
}

// Every decoder says what it is about to allocate before it does, and stops when refused.
TEST(ImageDecoder, AsksForThePixelsRoomBeforeAllocatingThem) {
    const Bytes bgra(16, 7);
    const Bytes mask32(8, 0);
    const struct {
        const char* name;
        Bytes file;
        std::uint64_t width;
        std::uint64_t height;
    } cases[] = {
        {"png", png_of(k_pixels), 3, 2},
        {"jpeg", jpeg_16x8(), 16, 8},
        {"png in an icon", ico_of({{3, png_of(k_pixels)}}), 3, 2},
        {"bitmap in an icon", ico_of({{2, bitmap_of(2, 2, 32, bgra, {}, mask32)}}), 2, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
        // Notes each size it is asked about and refuses, so a decoder that went on after the
        // refusal would return an image instead of this error.
        const auto refused = decode_image(c.file, [&](std::uint64_t width, std::uint64_t height) {
            asked.emplace_back(width, height);
            return Status(fail("no room"));
        });
        ASSERT_FALSE(refused.ok()) << c.name;
        // The callback's own error comes back unchanged, not wrapped as an invalid image.
        EXPECT_EQ(refused.error(), "no room") << c.name;
        // Asked exactly once, with the size of the image. The bitmap in an icon must ask for 2 x
        // 2, although its header gives the height 4 to cover the mask.
        EXPECT_EQ(asked, (decltype(asked){{c.width, c.height}})) << c.name;
        // With room granted the same file decodes, so the refusal was the only reason for the
        // failure above.
        EXPECT_TRUE(decode_image(c.file, [](std::uint64_t, std::uint64_t) { return Status(Ok{}); }))
            << c.name;
    }
}

TEST(ImageDecoder, RawPixelsMustMatchTheirDimensions) {
    EXPECT_TRUE(image_from_rgba(Bytes(24), 3, 2).ok());
    // 3 x 2 pixels need 3 * 2 * 4 = 24 bytes, so 23 are refused. With both sides at 4294967295 the
    // byte count does not fit in 64 bits, so the check may not rest on a wrapped product.
    const std::tuple<std::size_t, std::uint64_t, std::uint64_t, const char*> cases[] = {
        {23, 3, 2, "the RGBA data holds 23 bytes, but 3x2 pixels need 24"},
        {0, 0, 5, "an image needs a width and a height of at least 1"},
        {4, 4294967295u, 4294967295u, "larger than the limit"},
        {4, 16384, 16384, "larger than the limit"},  // 1 GiB of pixels
    };
    for (const auto& [length, width, height, text] : cases) {
        auto image = image_from_rgba(Bytes(length), width, height);
        ASSERT_FALSE(image.ok()) << text;
        EXPECT_NE(image.error().find(text), std::string::npos) << image.error();
    }
}

// Calls the two plugins as a page would. Both handlers share one set of services, so a rid made by
// the image plugin can be closed through the resources plugin.
struct ImageCommands : ::testing::Test {
    // The reply of one call: success with its JSON (or raw bytes), or the failure text.
    struct Answer {
        bool ok = false;
        Json json;
        Bytes raw;
    };
    // Any plugin name other than "image" goes to the resources handler. The call waits for its
    // reply, since the work may end after the call itself has returned.
    Answer call(const std::string& plugin, const std::string& command, Json args,
                const std::string& webview = "main") {
        const auto& handler = plugin == "image" ? images : resources;
        auto reply = shell.call_and_wait(handler, "plugin:" + plugin + "|" + command,
                                         std::move(args), webview);
        EXPECT_TRUE(reply.has_value()) << command;
        if (!reply) return {};
        // A raw reply carries bytes and no JSON, so it is sorted out before anything is parsed.
        if (reply->kind == bridge::Reply::Kind::RawSuccess) return {true, Json(), reply->raw};
        // Failures carry JSON too, so the error text ends up in `json` with `ok` false.
        return {reply->kind == bridge::Reply::Kind::JsonSuccess, Json::parse(reply->json), {}};
    }

    testing::ShellFixture shell;
    bridge::CommandHandler images = table_handler("image", image_commands(), shell.services);
    bridge::CommandHandler resources =
        table_handler("resources", resources_commands(), shell.services);
};

TEST_F(ImageCommands, EveryWayInGivesAnImageThatAnswersItsPixels) {
    velmora::testing::ScratchDirectory scratch("image-test-");
    const Bytes png = png_of(k_pixels);
    // The stream is a temporary: it is closed at the end of this statement, so the file is
    // complete on disk before from_path reads it.
    std::ofstream(scratch / "pixels.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    // The same six pixels go in raw, as PNG bytes and as a PNG file, so one pair of checks on size
    // and pixels fits all three.
    const std::pair<const char*, Json> ways[] = {
        {"new", {{"rgba", k_pixels.rgba}, {"width", 3}, {"height", 2}}},
        {"from_bytes", {{"bytes", png}}},
        {"from_path", {{"path", (scratch / "pixels.png").string()}}},
    };
    for (const auto& [command, args] : ways) {
        const Answer made = call("image", command, args);
        // A created image is answered by its rid, a plain unsigned number that the later calls
        // pass back.
        ASSERT_TRUE(made.ok && made.json.is_number_unsigned()) << command << ": " << made.json;
        const Json rid = {{"rid", made.json}};
        EXPECT_EQ(call("image", "size", rid).json, (Json{{"width", 3}, {"height", 2}})) << command;
        EXPECT_EQ(call("image", "rgba", rid).raw, k_pixels.rgba) << command;
    }
    // Reading the size and the pixels does not use an image up: each of the three ways leaves one
    // resource open.
    EXPECT_EQ(shell.resources.size("main"), 3u);
}

// POSIX paths, a FIFO and the C library's texts: the Windows build leaves this case out.
#ifndef _WIN32
TEST_F(ImageCommands, FailuresReachThePageAsTexts) {
    // Nobody ever writes to it: opening it to read would wait for good.
    const velmora::testing::ScratchDirectory scratch("image-fifo-");
    const std::string fifo = (scratch / "never-written").string();
    // Without the FIFO the case below would only test a missing file, so the test stops here if it
    // can't be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A value of 256 is refused by name rather than wrapped to 0. The directory "/" fails while
    // being read, with a text other than that of the missing file. The FIFO and /dev/zero have to
    // be recognised by their kind, since reading them would not come to an end.
    const std::tuple<const char*, Json, std::string> cases[] = {
        {"new",
         {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
         "the RGBA data holds 3 bytes, but 1x1 pixels need 4"},
        {"new",
         {{"rgba", {1, 2, 3, 256}}, {"width", 1}, {"height", 1}},
         "invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8"},
        {"from_bytes",
         {{"bytes", "PNG"}},
         "invalid args `bytes` for command `from_bytes`: invalid type: string \"PNG\", expected a "
         "sequence of bytes"},
        {"from_path",
         {{"path", "/nonexistent/icon.png"}},
         "cannot open the image file /nonexistent/icon.png: No such file or directory (os error "
         "2)"},
        {"from_path",
         {{"path", "/"}},
         "cannot read the image file /: Is a directory (os error 21)"},
        // Neither would ever end, or each would be read to the size limit.
        {"from_path", {{"path", fifo}}, "the image file " + fifo + " is not a regular file"},
        {"from_path", {{"path", "/dev/zero"}}, "the image file /dev/zero is not a regular file"},
        {"size", {{"rid", 4242}}, "resource id 4242 not found"},
    };
    for (const auto& [command, args, text] : cases) {
        const Answer answer = call("image", command, args);
        EXPECT_FALSE(answer.ok) << command;
        // The whole text is compared, including the system's message and error number.
        EXPECT_EQ(answer.json, text) << command;
    }
}
#endif

#ifdef _WIN32
// Only a file on a disk is read: a named pipe nobody writes to would hold the worker for good.
TEST_F(ImageCommands, OnWindowsOnlyAFileOnADiskIsRead) {
    // The process id keeps test runs that go on at the same time from meeting on one pipe name.
    const std::string pipe_name =
        R"(\\.\pipe\velmora-image-test-)" + std::to_string(GetCurrentProcessId());
    // Keeps the pipe open for the whole test and closes it on every way out; the pipe exists only
    // while a handle to it is open.
    const std::unique_ptr<void, decltype(&CloseHandle)> pipe(
        CreateNamedPipeW(to_wide(pipe_name).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0,
                         nullptr),
        CloseHandle);
    // CreateNamedPipeW reports failure with this value and not with null, so testing the pointer
    // for null would miss it.
    ASSERT_NE(pipe.get(), INVALID_HANDLE_VALUE);
    const velmora::testing::ScratchDirectory scratch("image-folder-");
    const std::string folder = scratch.path().string();
    // The last case gives just the start of its text, because the system's own message follows the
    // colon. It also shows that a missing file is told apart from one of the wrong kind.
    const std::pair<std::string, std::string> cases[] = {
        {pipe_name, "the image file " + pipe_name + " is not a regular file"},
        {folder, "the image file " + folder + " is not a regular file"},
        {"NUL", "the image file NUL is not a regular file"},
        {folder + "\\missing.png", "cannot open the image file " + folder + "\\missing.png: "},
    };
    for (const auto& [path, text] : cases) {
        const Answer answer = call("image", "from_path", {{"path", path}});
        EXPECT_FALSE(answer.ok) << path;
        // Asks for the type first, since get<std::string>() throws on JSON that is not a string.
        EXPECT_TRUE(answer.json.is_string() && answer.json.get<std::string>().starts_with(text))
            << path << ": " << answer.json;
    }
}
#endif

// A rid is valid only together with the web view that made it, and only until it is closed or the
// web view is forgotten.
TEST_F(ImageCommands, ResourcesBelongToTheirWebViewAndCloseOnce) {
    // Four zero bytes are one pixel, the smallest image that is accepted.
    const Json rid = call("image", "new", {{"rgba", Bytes(4)}, {"width", 1}, {"height", 1}}).json;

    // Another web view cannot reach it.
    EXPECT_EQ(call("image", "size", {{"rid", rid}}, "other").json,
              "resource id " + rid.dump() + " not found");

    EXPECT_TRUE(call("resources", "close", {{"rid", rid}}).ok);
    // Closing a second time gives the same text as a rid that belongs to another web view.
    const Answer again = call("resources", "close", {{"rid", rid}});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.json, "resource id " + rid.dump() + " not found");
    EXPECT_FALSE(call("image", "rgba", {{"rid", rid}}).ok);

    // A new document starts with an empty table, and rids are never handed out twice.
    const Json kept = call("image", "new", {{"rgba", Bytes(4)}, {"width", 1}, {"height", 1}}).json;
    // Drops all of the web view's resources at once, without a close for each.
    shell.resources.forget_webview("main");
    EXPECT_EQ(shell.resources.size("main"), 0u);
    EXPECT_FALSE(call("image", "size", {{"rid", kept}}).ok);
    const Json fresh = call("image", "new", {{"rgba", Bytes(4)}, {"width", 1}, {"height", 1}}).json;
    // Counting goes on after the table is emptied, so a rid kept from the old document can't reach
    // an image of the new one.
    EXPECT_GT(fresh.get<std::uint32_t>(), kept.get<std::uint32_t>());
}

// A decode takes room in the document's bound for what the header claims before it decodes, so
// that decodes side by side cannot pass the bound together, and gives it back when it fails.
TEST_F(ImageCommands, DecodesTakeTheirRoomBeforeDecodingAndGiveItBackOnFailure) {
    const std::string limit_text =
        "the resources of this document would hold more than the limit of 512 MiB; close some "
        "first";
    // The header passes the size check and asks for 64 x 64 pixels, but the data runs out: a
    // decode that gets its room and then fails.
    const Bytes claims_64x64 = png_claiming(64, 64);  // holds 3 x 2 pixels
    // 16384 bytes, the room that the header's claim needs.
    constexpr std::size_t claimed = 64 * 64 * 4;
    // Takes up most of the document's room without any real resource, so each step can set exactly
    // how much is left.
    ResourceReservation rest = shell.resources.reserve("main");

    // Leaves 16383 bytes, one fewer than the claim needs.
    ASSERT_TRUE(rest.resize(k_max_document_resource_bytes - claimed + 1));
    EXPECT_EQ(call("image", "from_bytes", {{"bytes", claims_64x64}}).json, limit_text)
        << "refused before its pixels were decoded";

    // Leaves exactly 16384 bytes, so the claim is admitted and the decoder gets to the pixels.
    ASSERT_TRUE(rest.resize(k_max_document_resource_bytes - claimed));
    const Answer broken = call("image", "from_bytes", {{"bytes", claims_64x64}});
    EXPECT_FALSE(broken.ok);
    EXPECT_NE(broken.json, limit_text) << "the claim fits; the decode itself fails";
    EXPECT_TRUE(rest.resize(k_max_document_resource_bytes)) << "the failed decode kept its room";

    // A decode that succeeds passes its room on to its image, which holds it until closed.
    ASSERT_TRUE(rest.resize(k_max_document_resource_bytes - k_pixels.rgba.size()));
    // The 24 bytes still free are just what the 3 x 2 pixels need.
    const Answer made = call("image", "from_bytes", {{"bytes", png_of(k_pixels)}});
    ASSERT_TRUE(made.ok) << made.json;
    // One byte more is refused, because the finished image still holds its 24.
    EXPECT_FALSE(rest.resize(k_max_document_resource_bytes - k_pixels.rgba.size() + 1));
    EXPECT_TRUE(call("resources", "close", {{"rid", made.json}}).ok);
    // Once the image is closed the whole bound can be taken again, so nothing was counted twice or
    // left behind.
    EXPECT_TRUE(rest.resize(k_max_document_resource_bytes));
}

// Stands for a decoded image without taking its memory.
class Held final : public Resource {
  public:
    explicit Held(std::size_t bytes) : m_bytes(bytes) {}
    // Only reports a number; no such memory is allocated, which lets the test below fill 512 MiB
    // at no cost.
    std::size_t held_bytes() const override { return m_bytes; }

  private:
    std::size_t m_bytes;
};

// What a document's resources hold is bounded in all; closing one or a new document frees room,
// and each web view has a bound of its own.
TEST(ResourceTable, BoundsTheMemoryADocumentsResourcesHold) {
    const std::string limit_text =
        "the resources of this document would hold more than the limit of 512 MiB; close some "
        "first";
    // 128 MiB, so that four of them meet the bound exactly.
    constexpr std::size_t quarter = k_max_document_resource_bytes / 4;
    ResourceTable table;
    std::vector<std::uint32_t> rids;
    for (int i = 0; i < 4; ++i) {
        // The fourth must still fit: reaching the bound is allowed, passing it is not.
        const auto rid = table.add_within_limit("main", std::make_shared<Held>(quarter));
        ASSERT_TRUE(rid) << i;
        rids.push_back(*rid);
    }
    // The table is full to the byte, so even one more is refused.
    const auto over = table.add_within_limit("main", std::make_shared<Held>(1));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), limit_text);
    EXPECT_TRUE(table.add_within_limit("other", std::make_shared<Held>(quarter)));

    // Frees one quarter, which the next resource fills again; after that a single byte is refused
    // as before.
    ASSERT_TRUE(table.close("main", rids[0]));
    EXPECT_TRUE(table.add_within_limit("main", std::make_shared<Held>(quarter)));
    EXPECT_FALSE(table.add_within_limit("main", std::make_shared<Held>(1)));
    table.forget_webview("main");
    // After the web view is forgotten, one resource may take the whole bound by itself.
    EXPECT_TRUE(
        table.add_within_limit("main", std::make_shared<Held>(k_max_document_resource_bytes)));
    // Added to the 512 MiB already held, SIZE_MAX would wrap round to one byte less than the
    // bound; the comparison has to refuse it all the same.
    EXPECT_FALSE(table.add_within_limit("main", std::make_shared<Held>(SIZE_MAX)));
}

}  // namespace
}  // namespace velmora::shell
