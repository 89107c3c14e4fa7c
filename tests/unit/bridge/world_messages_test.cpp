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

// WebKitGTK: the scripts post from a world of their own, without a seal, and give the address.
TEST(WorldMessages, WebKitTextsCountOnlyFromTheNamedDocument) {
    WorldMessages messages;
    const std::string posted = "M" + k_token + "http://127.0.0.1:47800/app\n{\"cmd\":\"x\"}";
    // Before the document names itself nothing it posts counts; tickets need no name.
    EXPECT_EQ(outcome(messages.read(posted)), "-");
    EXPECT_EQ(outcome(messages.read("Tab12,,cd34,")), "tickets ab12,cd34,");
    EXPECT_EQ(outcome(messages.read("T")), "tickets ");

    EXPECT_EQ(outcome(messages.read("D" + k_token.substr(1))), "-");
    EXPECT_EQ(outcome(messages.read(posted)), "-") << "a name of the wrong length";
    EXPECT_EQ(outcome(messages.read("D" + k_token)), "-");
    EXPECT_EQ(outcome(messages.read(posted)), "posted http://127.0.0.1:47800/app {\"cmd\":\"x\"}");
    // A document without an origin sends no address; a line break in the message is its own.
    EXPECT_EQ(outcome(messages.read("M" + k_token + "\nline\nbreak")), "posted  line\nbreak");
    EXPECT_EQ(outcome(messages.read("M" + k_other + "http://a/\nx")), "-");
    EXPECT_EQ(outcome(messages.read("M" + k_token)), "-") << "no line break";
    EXPECT_EQ(outcome(messages.read("M" + k_token.substr(2) + "\nx")), "-");
    EXPECT_EQ(outcome(messages.read("X" + k_token + "\nx")), "-");
    EXPECT_EQ(outcome(messages.read("")), "-");

    messages.forget_document();
    EXPECT_EQ(outcome(messages.read(posted)), "-") << "a new document has not named itself";
}

// WebView2: the page shares the channel, so what only the bridge's scripts may say carries the
// seal, and the engine gives the address.
TEST(WorldMessages, WebView2TextsCountOnlyWithTheSealAndTheEnginesAddress) {
    WorldMessages messages(k_seal);
    const std::string url = "http://127.0.0.1:47800/";
    const std::string seal = k_seal;
    const std::string wrong_seal = seal.substr(0, seal.size() - 1) + "D";
    const std::string message = "M" + k_token + "\nhi";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {message, "-"},        // the document has not named itself yet
        {"D" + k_token, "-"},  // named by the page's code: no seal
        {"D" + wrong_seal + k_token, "-"},
        {"D" + seal + k_token.substr(1), "-"},
        {message, "-"},
        {"D" + seal + k_token, "-"},
        {message, "posted " + url + " hi"},
        // Whatever address the text gives, the engine's counts.
        {"M" + k_token + "http://elsewhere.example/\nhi", "posted " + url + " hi"},
        {"M" + k_other + "\nhi", "-"},
        {"M" + k_token, "-"},
        {"T" + seal + "a1,b2,", "tickets a1,b2,"},
        {"T" + seal, "tickets "},
        // Tickets announced by the page's own code, which has no seal: none counts.
        {"Tp1,", "-"},
        {"T" + wrong_seal + "p2,", "-"},
        {"T" + seal.substr(1) + "p3,", "-"},
        {"T" + std::string(400, 'p') + ",", "-"},
        {"F" + seal + "enter,16,30", "drag enter 16,30"},
        {"F" + seal + "over,-3,60", "drag over -3,60"},
        {"F" + seal + "drop,5,6", "drag drop 5,6"},
        {"F" + seal + "leave", "drag leave 0,0"},
        {"F" + seal + "over,2147483647,-2147483648", "drag over 2147483647,-2147483648"},
        {"F" + seal + "leave,1,2", "-"},
        {"F" + seal + "sideways,1,1", "-"},
        {"F" + seal + "over,1.5,2", "-"},
        {"F" + seal + "over,4294967296,0", "-"},
        {"F" + seal + "over,+1,2", "-"},
        {"F" + seal + "over, 1,2", "-"},
        {"F" + seal + "over,,2", "-"},
        {"F" + seal + "enter,1", "-"},
        {"F" + seal + "enter,1,2,3", "-"},
        {"F" + seal + "enter", "-"},
        {"Fenter,2,2", "-"},
        {"F" + wrong_seal + "leave", "-"},
        {"X" + seal + k_token, "-"},
        {"", "-"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(outcome(messages.read(text, url)), expected) << text;

    messages.forget_document();
    EXPECT_EQ(outcome(messages.read(message, url)), "-");
}

TEST(WorldMessages, AnEmptySealSealsNothing) {
    WorldMessages messages{std::string()};
    EXPECT_EQ(outcome(messages.read("Ta,", "")), "-");
    EXPECT_EQ(outcome(messages.read("Fleave", "")), "-");
    EXPECT_EQ(outcome(messages.read("D" + k_token, "")), "-");
    EXPECT_EQ(outcome(messages.read("M" + k_token + "\nx", "")), "-");
}

}  // namespace
}  // namespace velmora::bridge
