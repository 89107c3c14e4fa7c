#include "bridge/json_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmora::bridge {
namespace {

using Json = nlohmann::json;

struct Case {
    std::string text;
    bool json;
};

// The check stands in for the parser: a text it lets through is answered without parsing, so
// it must accept exactly what the parser accepts.
TEST(JsonText, AcceptsWhatTheParserAccepts) {
    const std::vector<Case> cases = {
        {"{}", true},
        {" \t\r\n[ ] ", true},
        {R"({"a":[1,-0,0.5,1e2,1E+2,-2.5e-3,true,false,null,"x"],"b":{"c":{}}})", true},
        {R"({ "a" : 1 , "b" : [ 2 , 3 ] })", true},
        {R"("\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00")", true},
        {"\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", true},
        {"1e400", false},
        {"-1e400", false},
        {"1e-400", true},
        {"0.0000001e-400", true},
        {std::string(400, '9'), false},
        {std::string(300, '9'), true},
        {"", false},
        {" ", false},
        {"{} {}", false},
        {"[1,]", false},
        {"[,1]", false},
        {R"({"a":1,})", false},
        {R"({"a" 1})", false},
        {R"({1:1})", false},
        {"01", false},
        {"-", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {"1e", false},
        {"tru", false},
        {"nulll", false},
        {"NaN", false},
        {R"("\x")", false},
        {R"("\u12")", false},
        {R"("\uD800")", false},
        {R"("\uD800\u0041")", false},
        {R"("\uDC00")", false},
        {"\"tab\tinside\"", false},
        {std::string("\"nul\0\"", 6), false},
        {"\"\xc0\x80\"", false},
        {"\"\xed\xa0\x80\"", false},
        {"\"\xf4\x90\x80\x80\"", false},
        {"\"\xe2\x82\"", false},
        {"\"unterminated", false},
        {"[1 2]", false},
        {"{\"a\":1}}", false},
        {"// no comments\n{}", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_json_text(c.text), c.json) << c.text;
        EXPECT_EQ(is_json_text(c.text), Json::accept(c.text)) << c.text;
    }
}

// Every byte that needs a look, at each offset of a text longer than one SIMD block.
TEST(JsonText, FindsSpecialBytesAtEveryOffset) {
    const std::vector<std::string> specials = {"\\n", "\\\"", "\xc3\xa9", "\x01", "\xff", "\""};
    for (const auto& special : specials) {
        for (std::size_t at = 0; at <= 40; ++at) {
            const std::string text =
                "[\"" + std::string(at, 'a') + special + std::string(40 - at, 'b') + "\"]";
            EXPECT_EQ(is_json_text(text), Json::accept(text)) << text;
        }
    }
}

// The parser ends its input at a NUL byte after a whole value; text that the page's JSON.parse
// would refuse is never passed on as checked.
TEST(JsonText, RefusesWhatFollowsANulByte) {
    const std::string text("[1]\0junk", 8);
    EXPECT_TRUE(Json::accept(text));
    EXPECT_FALSE(is_json_text(text));
}

TEST(JsonText, DeepNestingNeedsNoStack) {
    const std::size_t depth = 1'000'000;
    EXPECT_TRUE(is_json_text(std::string(depth, '[') + std::string(depth, ']')));
    EXPECT_FALSE(is_json_text(std::string(depth, '[') + std::string(depth - 1, ']')));
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(depth, '}');
    EXPECT_TRUE(is_json_text(objects));
}

}  // namespace
}  // namespace velmora::bridge
