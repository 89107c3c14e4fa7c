#include "bridge/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace velmora::bridge {
namespace {

using Json = nlohmann::json;

std::string library_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The writer must give the library's text exactly: replies written either way reach the page.
TEST(JsonWriter, WritesWhatTheLibraryWrites) {
    const std::vector<Json> values = {
        nullptr,
        true,
        false,
        0,
        -1,
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(),
        0.0,
        -0.0,
        1.0,
        0.25,
        1e21,
        1e-7,
        3.14159e300,
        -2.5e-308,
        1.0 / 3,
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        "",
        "plain",
        "quote \" backslash \\ slash / controls \b\f\n\r\t \x01\x1f\x7f end",
        std::string("nul \0 inside", 12),
        "two bytes é, three €, four 😀, U+2028 \u2028",
        // Ill-formed UTF-8: a stray continuation, a cut sequence, an overlong form, a
        // surrogate, a value past U+10FFFF and a lead byte that never starts one.
        "\x80",
        "cut \xE2\x82",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xFF tail",
        Json::array(),
        Json::object(),
        Json::array({1, "two", nullptr, Json::array({3.5})}),
        Json{{"b", 1}, {"a", Json{{"z\n", "\xE2\x82"}, {"", Json::array()}}}, {"é", false}},
        Json::binary({1, 2, 3}),
    };
    for (const Json& value : values) {
        SCOPED_TRACE(library_text(value));
        EXPECT_EQ(write_json(value), library_text(value));
    }
}

// Plain ASCII is skipped a block at a time: a byte that needs a look must be found at any offset
// within a block and in the tail that does not fill one.
TEST(JsonWriter, FindsSpecialBytesAtEveryOffsetOfLongText) {
    const std::vector<std::string> specials = {
        "\"", "\\",   std::string(1, '\0'), "\x1f", " ", "\x7f", "é",
        "😀",  "\x80", "\xE2\x82",           "\xFF"};
    for (const std::string& special : specials) {
        for (std::size_t offset = 0; offset < 40; ++offset) {
            std::string text(offset, 'a');
            text += special;
            text += std::string(39 - offset, 'b');
            SCOPED_TRACE(library_text(text));
            EXPECT_EQ(write_json(text), library_text(text));
        }
    }
}

TEST(JsonWriter, LargeDocumentMatches) {
    Json records = Json::array();
    for (int i = 0; i < 2000; ++i) {
        records.push_back({{"id", i},
                           {"name", "record " + std::to_string(i)},
                           {"score", i * 0.25},
                           {"tags", {"alpha", "beta"}},
                           {"note", nullptr}});
    }
    const Json document{{"records", records}};
    EXPECT_EQ(write_json(document), library_text(document));
}

}  // namespace
}  // namespace velmora::bridge
