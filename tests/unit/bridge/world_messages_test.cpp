#include "bridge/world_messages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora::bridge {
namespace {

const std::string k_token(32, 'a');
const std::string k_other(32, 'b');
constexpr const char* k_seal = "Seal.0123456789-abcd";

// What a message came to, written out: "-" for nothing, "posted <url> <message>",
// "tickets <t1>,<t2>,", "drag <kind> <x>,<y>".
std::string outcome(const WorldMessage& message) {
    if (const auto* posted = std::get_if<PostedMessage>(&message))
        return "posted " + posted->page_url + " " + posted->message;
    if (const auto* announced = std::get_if<AnnouncedTickets>(&message)) {
        std::string out = "tickets ";
        for (const std::string& ticket : announced->tickets) out += ticket + ",";
        return out;
    }
    if (const auto* drag = std::get_if<FileDrag>(&message)) {
        constexpr const char* kinds[] = {"enter", "over", "drop", "leave"};
        return std::string("drag ") + kinds[static_cast<int>(drag->kind)] + " " +
               std::to_string(drag->x) + "," + std::to_string(drag->y);
    }
    return "-";
}

TEST(WorldMessages, WebKitTextsCountOnlyFromTheNamedDocument) {
    WorldMessages messages;
    const std::string posted = "M" + k_token + "http://127.0.0.1:47800/app\n{\"cmd\":\"x\"}";
    // Before the document names itself nothing it posts counts; tickets need no name.
    EXPECT_EQ(outcome(messages.read_text(posted)), "-");
    EXPECT_EQ(outcome(messages.read_text("Tab12,,cd34,")), "tickets ab12,cd34,");
    EXPECT_EQ(outcome(messages.read_text("T")), "tickets ");

    EXPECT_EQ(outcome(messages.read_text("D" + k_token.substr(1))), "-");
    EXPECT_EQ(outcome(messages.read_text(posted)), "-") << "a name of the wrong length";
    EXPECT_EQ(outcome(messages.read_text("D" + k_token)), "-");
    EXPECT_EQ(outcome(messages.read_text(posted)),
              "posted http://127.0.0.1:47800/app {\"cmd\":\"x\"}");
    // A document without an origin sends no address; a line break in the message is its own.
    EXPECT_EQ(outcome(messages.read_text("M" + k_token + "\nline\nbreak")), "posted  line\nbreak");
    EXPECT_EQ(outcome(messages.read_text("M" + k_other + "http://a/\nx")), "-");
    EXPECT_EQ(outcome(messages.read_text("M" + k_token)), "-") << "no line break";
    EXPECT_EQ(outcome(messages.read_text("M" + k_token.substr(2) + "\nx")), "-");
    EXPECT_EQ(outcome(messages.read_text("X" + k_token + "\nx")), "-");
    EXPECT_EQ(outcome(messages.read_text("")), "-");

    messages.forget_document();
    EXPECT_EQ(outcome(messages.read_text(posted)), "-") << "a new document has not named itself";
}

// `json` with the seal as its first member, as the bridge's own scripts post.
std::string sealed(const std::string& json) {
    return std::string(R"({"seal":")") + k_seal + "\"," + json.substr(1);
}

TEST(WorldMessages, WebView2MessagesAreReadByTheirShapeAndTheSeal) {
    WorldMessages messages(k_seal);
    const std::string url = "http://127.0.0.1:47800/";
    const std::string message = R"({"message":"hi","document":")" + k_token + "\"}";
    const struct {
        std::string json;
        std::string expected;
    } cases[] = {
        {message, "-"},                               // the document has not named itself yet
        {R"({"document":")" + k_token + "\"}", "-"},  // named by the page's code: no seal
        {sealed(R"({"document":")" + k_token.substr(1) + "\"}"), "-"},
        {sealed(R"({"document":")" + k_token + "\"}"), "-"},
        {message, "posted " + url + " hi"},
        {R"({"message":"hi","document":")" + k_other + "\"}", "-"},
        {R"({"message":7,"document":")" + k_token + "\"}", "-"},
        {R"({"message":"hi"})", "-"},
        {sealed(R"({"bodyTickets":["a1","b2"]})"), "tickets a1,b2,"},
        {sealed(R"({"bodyTickets":["a",3]})"), "-"},
        {sealed(R"({"bodyTickets":"a1"})"), "-"},
        {R"({"bodyTickets":["p1"]})", "-"},
        {R"({"seal":"Seal.0123456789-abcD","bodyTickets":["p2"]})", "-"},
        {R"({"seal":["Seal.0123456789-abcd"],"bodyTickets":["p3"]})", "-"},
        {R"({"seal":"","bodyTickets":["p4"]})", "-"},
        {sealed(R"({"fileDrag":"enter","x":16,"y":30})"), "drag enter 16,30"},
        {sealed(R"({"fileDrag":"over","x":-3,"y":60})"), "drag over -3,60"},
        {sealed(R"({"fileDrag":"drop","x":5,"y":6})"), "drag drop 5,6"},
        {sealed(R"({"fileDrag":"leave"})"), "drag leave 0,0"},
        {sealed(R"({"fileDrag":"sideways","x":1,"y":1})"), "-"},
        {sealed(R"({"fileDrag":"over","x":1.5,"y":2})"), "-"},
        {sealed(R"({"fileDrag":"over","x":4294967296,"y":0})"), "-"},
        {sealed(R"({"fileDrag":"enter","x":1})"), "-"},
        // A drag member makes it a drag message, whatever else it holds.
        {sealed(R"({"fileDrag":7,"message":"hi","document":")" + k_token + "\"}"), "-"},
        {R"({"fileDrag":"leave"})", "-"},
        {"[1]", "-"},
        {"{", "-"},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(outcome(messages.read_json(json, url)), expected) << json;

    messages.forget_document();
    EXPECT_EQ(outcome(messages.read_json(message, url)), "-");
}

TEST(WorldMessages, WithoutASealNothingCountsAsSealed) {
    WorldMessages messages;
    EXPECT_EQ(outcome(messages.read_json(R"({"seal":"","bodyTickets":["a"]})", "")), "-");
    EXPECT_EQ(outcome(messages.read_json(R"({"seal":"","document":")" + k_token + "\"}", "")), "-");
    EXPECT_EQ(outcome(messages.read_json(R"({"message":"x","document":")" + k_token + "\"}", "")),
              "-");
}

}  // namespace
}  // namespace velmora::bridge
