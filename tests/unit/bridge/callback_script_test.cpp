/*
 * Compares, byte for byte, the script text that hands a result to a page callback. The cases cover
 * both spellings of the value, a plain literal and a quoted string given to JSON.parse, along with
 * the size that divides them and the escaping the quoted form needs. Two smaller groups check the
 * script that reports an error on the console and the number list that spells out raw bytes.
 */
#include "bridge/callback_script.hpp"

#include <gtest/gtest.h>

#include "tests/unit/bridge/bridge_test_support.hpp"

namespace velmora::bridge {
namespace {

using testing::json_array_of_size;

const std::string k_prefix = "window.__SHELL_INTERNALS__.runCallback(";

TEST(CallbackScript, WritesSmallValuesAsLiterals) {
    EXPECT_EQ(callback_script(7, R"({"a":1})"), k_prefix + R"(7, {"a":1}))");
    // The largest 32-bit identifier must come out unsigned, and the apostrophe needs no escape
    // because a literal is not wrapped in single quotes.
    EXPECT_EQ(callback_script(4294967295U, "\"it's\""), k_prefix + "4294967295, \"it's\")");
}

TEST(CallbackScript, SwitchesToJsonParseAbove10240Bytes) {
    // The limit is inclusive: 10240 bytes still go out as a literal, and 10241 is the first size
    // to be parsed.
    const std::string at_limit = json_array_of_size(10240);
    EXPECT_EQ(callback_script(1, at_limit), k_prefix + "1, " + at_limit + ")");

    const std::string above = json_array_of_size(10241);
    EXPECT_EQ(callback_script(1, above), k_prefix + "1, JSON.parse('" + above + "'))");

    const std::string object = "{\"k\":\"" + std::string(10240, 'b') + "\"}";
    EXPECT_EQ(callback_script(2, object), k_prefix + "2, JSON.parse('" + object + "'))");
}

TEST(CallbackScript, KeepsLargeScalarsAsLiterals) {
    // At 20002 bytes this is far past the limit, yet a string stays a literal: size matters for
    // arrays and objects.
    const std::string long_string = "\"" + std::string(20000, 'x') + "\"";
    EXPECT_EQ(callback_script(3, long_string), k_prefix + "3, " + long_string + ")");
}

TEST(CallbackScript, EscapesWhatWouldEndTheParsedString) {
    // Backslash, quote and raw line breaks between tokens must not end the script string.
    const std::string body = "[\"a\\\"b\",\n\"it's\",\r\"\\\\\"," + std::string(10240, ' ') + "1]";
    // The script parser removes one level of escaping, so JSON.parse sees the original body again;
    // the JSON pair \" therefore has to be written as \\".
    const std::string escaped =
        "[\"a\\\\\"b\",\\n\"it\\'s\",\\r\"\\\\\\\\\"," + std::string(10240, ' ') + "1]";
    EXPECT_EQ(callback_script(5, body), k_prefix + "5, JSON.parse('" + escaped + "'))");
}

// Each character that needs escaping, at every offset of a block of sixteen and in the tail.
TEST(CallbackScript, EscapesAtEveryOffset) {
    for (const char special : {'\\', '\'', '\n', '\r'}) {
        for (std::size_t at = 0; at <= 40; ++at) {
            // The padding keeps the body at 10283 bytes for each offset, so the JSON.parse form is
            // always the one under test.
            const std::string body =
                "[" + std::string(at, ' ') + special + std::string(10240 + 40 - at, ' ') + "]";
            std::string escaped;
            for (const char c : body) {
                if (c == '\\')
                    escaped += "\\\\";
                else if (c == '\'')
                    escaped += "\\'";
                else if (c == '\n')
                    escaped += "\\n";
                else if (c == '\r')
                    escaped += "\\r";
                else
                    escaped += c;
            }
            EXPECT_EQ(callback_script(7, body), k_prefix + "7, JSON.parse('" + escaped + "'))")
                << int(special) << " at " << at;
        }
    }
}

TEST(CallbackScript, LeavesLineSeparatorsAlone) {
    // These are U+2028 and U+2029 in UTF-8, which pass through unescaped.
    const std::string separators = "\xE2\x80\xA8\xE2\x80\xA9";
    const std::string body = "[\"" + separators + std::string(10240, 'c') + "\"]";
    EXPECT_EQ(callback_script(6, body), k_prefix + "6, JSON.parse('" + body + "'))");
}

TEST(ConsoleErrorScript, QuotesTheTextAsJson) {
    EXPECT_EQ(console_error_script("bad \"x\"\n"), R"(console.error("bad \"x\"\n"))");
    // Reader errors may quote bytes that are not UTF-8; they must not stop the report.
    EXPECT_EQ(console_error_script("at '\xFF'"), "console.error(\"at '\xEF\xBF\xBD'\")");
}

TEST(ByteArrayJson, ListsTheBytes) {
    const Bytes bytes{0, 7, 255};
    EXPECT_EQ(byte_array_json(bytes), "[0,7,255]");
    EXPECT_EQ(byte_array_json(Bytes{}), "[]");
}

}  // namespace
}  // namespace velmora::bridge
