/*
 * Checks how command arguments are read from a call body and how refusals are worded. The read_*
 * functions find a member by key and wrap a failure with the key and command name, while the as_*
 * functions convert a bare JSON value and return the unwrapped reason. Both use the description of
 * the offending value that describe_value gives. The texts are compared in full, so a change of
 * wording in one layer shows up here.
 */
#include "bridge/arguments.hpp"

#include <gtest/gtest.h>

namespace velmora::bridge {
namespace {

Body args(std::string_view json) {
    return Json::parse(json);
}

// Builds the outer text that the read_* functions put around a reason. With the default key, the
// reason "null" gives: invalid args `k` for command `cmd`: null.
std::string wrapped(std::string_view reason, std::string_view key = "k") {
    return "invalid args `" + std::string(key) + "` for command `cmd`: " + std::string(reason);
}

TEST(DescribeValue, NamesEachKindOfValue) {
    // Scalars are shown with their value, while arrays and objects are named by kind alone.
    // Strings keep their JSON escapes, so a quote inside one stays readable.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"5", "integer `5`"},
        {"-5", "integer `-5`"},
        {"1.5", "floating point `1.5`"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"null", "null"},
        {"[1]", "sequence"},
        {"{}", "map"},
        {R"("x")", R"(string "x")"},
        {R"("a\"b")", R"(string "a\"b")"},
    };
    for (const auto& [json, description] : cases) {
        EXPECT_EQ(describe_value(Json::parse(json)), description) << json;
    }
}

TEST(ReadArgument, FailsWithWrappedTexts) {
    const Body bytes = Bytes{1, 2};
    // A byte body has its own reason, but a JSON body that is not an object counts as lacking the
    // key. Keys are case-sensitive, so "K" does not supply "k", and a null is a wrong type here
    // rather than a missing value.
    const std::pair<Body, std::string> cases[] = {
        {bytes, wrapped("command cmd expected a value for key k but the IPC call used a bytes "
                        "payload")},
        {args("{}"), wrapped("command cmd missing required key k")},
        {args("[1]"), wrapped("command cmd missing required key k")},
        {args(R"({"K": "x"})"), wrapped("command cmd missing required key k")},
        {args(R"({"k": 5})"), wrapped("invalid type: integer `5`, expected a string")},
        {args(R"({"k": null})"), wrapped("invalid type: null, expected a string")},
        {args(R"({"k": ["x"]})"), wrapped("invalid type: sequence, expected a string")},
    };
    for (const auto& [body, text] : cases) {
        const Result<std::string> value = read_string(body, "cmd", "k");
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error(), text);
    }
}

TEST(ReadArgument, ReadsTheNamedMemberOnly) {
    const Body body = args(R"({"k": "value", "other": 1, "list": ["a", "b"], "n": 7, "o": {}})");
    EXPECT_EQ(*read_string(body, "cmd", "k"), "value");
    EXPECT_EQ(*read_string_array(body, "cmd", "list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*read_u32(body, "cmd", "n"), 7u);
    EXPECT_EQ(*read_object(body, "cmd", "o"), Json::object());
}

TEST(ReadOptionalArgument, MissingOrNullIsNothing) {
    EXPECT_EQ(*read_optional_string(args("{}"), "cmd", "k"), std::nullopt);
    EXPECT_EQ(*read_optional_string(args(R"({"k": null})"), "cmd", "k"), std::nullopt);
    // An empty string is a value, distinct from nothing.
    EXPECT_EQ(*read_optional_string(args(R"({"k": ""})"), "cmd", "k"), std::string());
    EXPECT_EQ(read_optional_string(args(R"({"k": true})"), "cmd", "k").error(),
              wrapped("invalid type: boolean `true`, expected a string"));
    // Optional covers a missing or null member only; a byte body is still an error, even when it
    // is empty.
    EXPECT_FALSE(read_optional_string(Bytes{}, "cmd", "k"));
}

TEST(ValueReaders, RefuseWrongTypesAndValues) {
    // An integer outside the range is an invalid value, while a fraction or a string is an invalid
    // type. 4294967296 is 2^32, one more than a u32 can hold.
    const std::pair<Json, std::string_view> u32_cases[] = {
        {Json(-1), "invalid value: integer `-1`, expected u32"},
        {Json(4294967296u), "invalid value: integer `4294967296`, expected u32"},
        {Json(1.5), "invalid type: floating point `1.5`, expected u32"},
        {Json("7"), R"(invalid type: string "7", expected u32)"},
    };
    for (const auto& [value, text] : u32_cases) {
        const Result<std::uint32_t> number = as_u32(value);
        ASSERT_FALSE(number) << value;
        EXPECT_EQ(number.error(), text);
    }
    EXPECT_EQ(*as_u32(Json(4294967295u)), 4294967295u);
    // The error describes the element that failed, 5, and not the array around it.
    EXPECT_EQ(as_string_array(Json::parse(R"(["a", 5])")).error(),
              "invalid type: integer `5`, expected a string");
    EXPECT_EQ(as_string_array(Json::object()).error(), "invalid type: map, expected a sequence");
    EXPECT_EQ(as_object(Json::array()).error(), "invalid type: sequence, expected a map");
}

TEST(ValueReaders, ChannelIdComesFromTheChannelTextForm) {
    EXPECT_EQ(*as_channel_id(Json("__CHANNEL__:42")), 42u);
    EXPECT_EQ(*as_channel_id(Json("__CHANNEL__:4294967295")), 4294967295u);
    // What follows the prefix must be digits only and fit in 32 bits: no sign, no trailing
    // character, no empty number. The prefix is case-sensitive and cannot be left out.
    for (const char* bad : {"__CHANNEL__:", "__CHANNEL__:-1", "__CHANNEL__:+1", "__CHANNEL__:1x",
                            "__CHANNEL__:4294967296", "__channel__:1", "42"}) {
        const Result<std::uint32_t> id = as_channel_id(Json(bad));
        ASSERT_FALSE(id) << bad;
        EXPECT_TRUE(id.error().starts_with("invalid channel value ")) << id.error();
    }
    EXPECT_FALSE(as_channel_id(Json(42)));
}

// A page's value is quoted in a refusal only in part: a 1 MiB argument makes no 1 MiB text.
TEST(ValueReaders, QuoteOnlyTheStartOfALargeValue) {
    const Json large(std::string(1 << 20, '\0'));
    for (const std::string& text : {as_channel_id(large).error(), describe_value(large)}) {
        EXPECT_LT(text.size(), 400U);
        EXPECT_NE(text.find("\\u0000\\u0000"), std::string::npos) << text;
        EXPECT_NE(text.find("... (" + std::to_string(large.dump().size()) + " bytes)"),
                  std::string::npos)
            << text;
    }
}

}  // namespace
}  // namespace velmora::bridge
