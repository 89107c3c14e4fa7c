/*
 * Checks both ends of a posted call: parse_post_message turns the page's text into a request and a
 * reply target, and post_message_reply_script turns a reply and such a target into the script that
 * answers. Most parsing tests change one member of a valid message and serialise it. Where
 * spacing, repeated members or the spelling of a number matter, the text is written by hand,
 * because a Json value cannot hold those. The reply tests also watch the queue, which shows
 * whether a body was left for the page to fetch or written into the script.
 */
#include "bridge/post_message.hpp"

#include <gtest/gtest.h>

#include "bridge/callback_script.hpp"
#include "tests/unit/bridge/bridge_test_support.hpp"

namespace velmora::bridge {
namespace {

using testing::json_array_of_size;

// A valid message that the tests alter in their own copy. The last member is one the reader does
// not know, and it must not cause a refusal.
Json message() {
    return {{"cmd", "plugin:opener|open_url"},
            {"callback", 1},
            {"error", 2},
            {"payload", {{"url", "https://example.com/"}}},
            {"options", {{"headers", {{"X-Test", "yes"}}}, {"customProtocolIpcBlocked", false}}},
            {"__SHELL_INVOKE_KEY__", "the-key"},
            {"__SHELL_DOCUMENT__", "doc-a"},
            {"ignored", true}};
}

// The page address and the web view label come from the caller, not from the message, so a page
// cannot state them itself.
Result<PostedCall> parse(const Json& value) {
    return parse_post_message(value.dump(), "https://app.example/page", "main");
}

TEST(PostMessage, ReadsAMessage) {
    const auto call = parse(message());
    ASSERT_TRUE(call.ok()) << call.error();
    const Request& request = call->request;
    EXPECT_EQ(request.command, "plugin:opener|open_url");
    EXPECT_EQ(request.callback, 1U);
    EXPECT_EQ(request.error, 2U);
    // This is the address given to the parser; the payload's own url member stays inside the body.
    EXPECT_EQ(request.url, "https://app.example/page");
    EXPECT_EQ(std::get<Json>(request.body), Json({{"url", "https://example.com/"}}));
    EXPECT_EQ(request.headers, (Headers{{"X-Test", "yes"}}));
    EXPECT_EQ(request.invoke_key, "the-key");
    EXPECT_EQ(request.webview_label, "main");
    // The two identifiers are in the target as well as in the request, since the reply is built
    // from the target alone.
    EXPECT_EQ(call->target.callback, 1U);
    EXPECT_EQ(call->target.error, 2U);
    EXPECT_EQ(call->target.channel, ChannelUse::Allowed);
    EXPECT_EQ(call->target.document, "doc-a");
}

TEST(PostMessage, DecidesWhetherTheReplyMayUseAChannel) {
    struct Case {
        const char* what;
        Json options;
        const char* command;
        ChannelUse expected;
    };
    // Fetching from the channel is itself a posted call. Were its reply allowed to use a channel,
    // the page would have to fetch again to get it, and so on without end.
    const std::vector<Case> cases = {
        {"no options", nullptr, "greet", ChannelUse::Allowed},
        {"options without the flag", Json::object(), "greet", ChannelUse::Allowed},
        {"endpoint blocked", {{"customProtocolIpcBlocked", true}}, "greet", ChannelUse::Forbidden},
        {"the channel fetch itself", nullptr, "plugin:__SHELL_CHANNEL__|fetch",
         ChannelUse::Forbidden},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Json value = message();
        value["cmd"] = test.command;
        // A null in the table means the member is left out altogether; an options member that is
        // present but null is tried after the loop.
        if (test.options.is_null()) {
            value.erase("options");
        } else {
            value["options"] = test.options;
        }
        const auto call = parse(value);
        ASSERT_TRUE(call.ok()) << call.error();
        EXPECT_EQ(call->target.channel, test.expected);
        // The sample's headers went with its options, which were erased or replaced whole.
        EXPECT_TRUE(call->request.headers.empty());
    }
    Json null_options = message();
    null_options["options"] = nullptr;
    EXPECT_TRUE(parse(null_options).ok());
}

TEST(PostMessage, RefusesMalformedMessages) {
    struct Case {
        const char* what;
        // Spoils a fresh valid message, so the error can come only from this one change.
        std::function<void(Json&)> change;
        // The whole error text, compared exactly.
        std::string text;
    };
    // 4294967296 is one more than the largest 32-bit value. The document token is refused here for
    // its type only: messages further down leave it out and are accepted.
    const std::vector<Case> cases = {
        {"not an object", [](Json& m) { m = Json::array(); }, "the message must be a JSON object"},
        {"no cmd", [](Json& m) { m.erase("cmd"); }, "missing member \"cmd\""},
        {"cmd a number", [](Json& m) { m["cmd"] = 5; }, "member \"cmd\" must be a string"},
        {"negative callback", [](Json& m) { m["callback"] = -1; },
         "member \"callback\" must be an unsigned 32-bit integer"},
        {"callback 2^32", [](Json& m) { m["callback"] = 4294967296ULL; },
         "member \"callback\" must be an unsigned 32-bit integer"},
        {"fractional error", [](Json& m) { m["error"] = 1.5; },
         "member \"error\" must be an unsigned 32-bit integer"},
        {"error as text", [](Json& m) { m["error"] = "2"; },
         "member \"error\" must be an unsigned 32-bit integer"},
        {"document token as a number", [](Json& m) { m["__SHELL_DOCUMENT__"] = 7; },
         "member \"__SHELL_DOCUMENT__\" must be a string"},
        {"no payload", [](Json& m) { m.erase("payload"); }, "missing member \"payload\""},
        {"options a number", [](Json& m) { m["options"] = 3; },
         "member \"options\" must be an object"},
        {"header value a number", [](Json& m) { m["options"]["headers"]["X-Test"] = 1; },
         "member \"options.headers\" must be an object of strings"},
        {"flag a text", [](Json& m) { m["options"]["customProtocolIpcBlocked"] = "yes"; },
         "member \"options.customProtocolIpcBlocked\" must be a boolean"},
        {"no key", [](Json& m) { m.erase("__SHELL_INVOKE_KEY__"); },
         "missing member \"__SHELL_INVOKE_KEY__\""},
    };
    // The same texts when the command would take its payload as text.
    const KeepsJsonText keeps_every_command = [](std::string_view) { return true; };
    for (const Case& test : cases) {
        // Keeping the payload as text must change neither which messages are refused nor the
        // wording of the error.
        for (const KeepsJsonText& keeps : {KeepsJsonText{}, keeps_every_command}) {
            SCOPED_TRACE(test.what);
            Json value = message();
            test.change(value);
            const auto call =
                parse_post_message(value.dump(), "https://app.example/", "main", keeps);
            ASSERT_FALSE(call.ok());
            EXPECT_EQ(call.error(), test.text);
        }
    }
}

// The payload of a command that takes its arguments as text is passed on as the page wrote it;
// the other members read as in a parsed message, the last of a repeated one counting.
TEST(PostMessage, KeepsThePayloadTextOfACommandThatTakesIt) {
    const std::string payload = R"({ "b" : [1, 2.50, "caf\u00e9"], "a" : {} })";
    const std::string text =
        R"({"cmd":"echo","callback":1,"error":2,"payload":"early",)"
        R"("options":{"headers":{"X-Test":"yes"}},"p\u0061yload": )" +
        payload + R"( ,"__SHELL_INVOKE_KEY__":"page's","__SHELL_INVOKE_KEY__":"the-key"})";
    const KeepsJsonText keeps_echo = [](std::string_view command) { return command == "echo"; };
    const auto kept = parse_post_message(text, "https://app.example/", "main", keeps_echo);
    ASSERT_TRUE(kept.ok()) << kept.error();
    // The blanks around the value in the message are not part of the kept text, while those inside
    // it are.
    EXPECT_EQ(std::get<JsonText>(kept->request.body).text, payload);
    EXPECT_EQ(kept->request.invoke_key, "the-key");
    EXPECT_EQ(kept->request.headers, (Headers{{"X-Test", "yes"}}));
    EXPECT_EQ(kept->request.callback, 1U);

    // The same message with a predicate that declines: the body now arrives parsed, and the last
    // of each repeated member still counts.
    const KeepsJsonText keeps_nothing = [](std::string_view) { return false; };
    const auto parsed = parse_post_message(text, "https://app.example/", "main", keeps_nothing);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(std::get<Json>(parsed->request.body), Json::parse(payload));
    EXPECT_EQ(parsed->request.invoke_key, "the-key");
}

// Messages are read member by member without a parsed document; what they mean is what the
// parsed document would say.
TEST(PostMessage, ReadsMembersAsAParsedDocumentWould) {
    // Closes the object, so each text put in front of it opens the object and ends with a comma.
    const std::string rest = R"("payload":{"a":1},"__SHELL_INVOKE_KEY__":"the-key"})";
    const auto read = [](const std::string& text) {
        return parse_post_message(text, "https://app.example/", "main");
    };

    const auto spaced = read(
        " {\n \"cmd\" : \"greet\" ,\"callback\":\t7 , \"error\" :8,\"options\": "
        "{\"customProtocolIpcBlocked\""
        ":false,\"customProtocolIpcBlocked\":true}, " +
        rest + "\n");
    ASSERT_TRUE(spaced.ok()) << spaced.error();
    EXPECT_EQ(spaced->request.callback, 7U);
    // The flag occurs twice, first false and then true; Forbidden shows that the last one counts
    // inside nested objects too.
    EXPECT_EQ(spaced->target.channel, ChannelUse::Forbidden);
    EXPECT_EQ(std::get<Json>(spaced->request.body), Json({{"a", 1}}));

    // The parser skips a byte order mark; so does the reading of the members.
    const auto marked =
        read("\xEF\xBB\xBF{\"cmd\":\"gr\\u0065et\",\"callback\":1,\"error\":2," + rest);
    ASSERT_TRUE(marked.ok()) << marked.error();
    EXPECT_EQ(marked->request.command, "greet");

    // Value alone does not decide: 1e2 equals 100 and -0 equals 0, yet both are refused for how
    // they are written. The last two are 2^32 and 2^64, which would both come out as 0 if a reader
    // let them wrap.
    for (const char* number : {"1e2", "1E2", "0.5", "-0", "4294967296", "18446744073709551616"}) {
        SCOPED_TRACE(number);
        const auto call =
            read(std::string(R"({"cmd":"greet","callback":)") + number + R"(,"error":2,)" + rest);
        ASSERT_FALSE(call.ok());
        EXPECT_EQ(call.error(), "member \"callback\" must be an unsigned 32-bit integer");
    }
    // The largest accepted identifier, next to the smallest, 0, as the error callback.
    EXPECT_EQ(read(R"({"cmd":"greet","callback":4294967295,"error":0,)" + rest)->request.callback,
              4294967295U);
}

TEST(PostMessage, RefusesHeadersThatHttpCannotCarry) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"Bad Name", "v"}, {"", "v"}, {"X-Ok", "line\r\nInjected: 1"}, {"X-Ok", "nul\x01"}};
    for (const auto& [name, value] : bad) {
        SCOPED_TRACE(name + value);
        Json text = message();
        text["options"]["headers"] = {{name, value}};
        const auto call = parse(text);
        ASSERT_FALSE(call.ok());
        // Name and value are quoted as JSON, so a line break in a refused header shows up as \r\n
        // and cannot split the message.
        EXPECT_EQ(call.error(),
                  "invalid header " + Json(name).dump() + " with value " + Json(value).dump());
    }
    Json fine = message();
    // A tab and bytes above ASCII are allowed in a value, unlike the control byte and line break
    // above.
    fine["options"]["headers"] = {{"X-Ok", "tab\there, caf\xC3\xA9"}};
    EXPECT_TRUE(parse(fine).ok());
}

TEST(PostMessage, PassesOnTheJsonReadersText) {
    // The expected text is taken from the library by parsing the same cut-off input, so the test
    // does not depend on the library's wording.
    std::string reader_text;
    try {
        const Json never = Json::parse("{\"cmd\":");
        ADD_FAILURE() << never;
    } catch (const Json::exception& failure) {
        reader_text = failure.what();
    }
    const auto call = parse_post_message("{\"cmd\":", "https://app.example/", "main");
    ASSERT_FALSE(call.ok());
    EXPECT_EQ(call.error(), reader_text);
}

// Each test gets its own fixture and with it an empty queue, so what the queue holds afterwards
// came from that test's replies.
class PostedReply : public ::testing::Test {
  protected:
    // Success goes to callback 10 and failure to callback 20; with different numbers, a reply sent
    // to the wrong one shows in the script.
    std::string script(Reply reply, ChannelUse channel) {
        return post_message_reply_script(std::move(reply), {10, 20, channel, "main", "doc-a"},
                                         m_queue);
    }
    // What the page is handed, for the calling document alone.
    static std::string guarded(std::string_view script) {
        return document_guarded_script("doc-a", script);
    }
    bool queue_empty() { return m_queue.size() == 0; }

    ChannelDataQueue m_queue;
};

TEST_F(PostedReply, SendsFailuresToTheErrorCallback) {
    // An error goes into the script directly even though a channel is allowed.
    EXPECT_EQ(script(Reply::error("no"), ChannelUse::Allowed),
              guarded(callback_script(20, "\"no\"")));
}

TEST_F(PostedReply, WritesRawBytesAsAnArrayWhenNoChannelMayBeUsed) {
    // With the channel forbidden the bytes have to be spelled out as a JSON number array, however
    // long that makes the script.
    const Bytes big(2000, 9);
    EXPECT_EQ(script(Reply::success_raw(big), ChannelUse::Forbidden),
              guarded(callback_script(10, byte_array_json(big))));
    EXPECT_TRUE(queue_empty());
}

// Being allowed a channel does not mean using one: two bytes are written inline as an ArrayBuffer,
// while the large array is queued and the script only holds the command that fetches it.
TEST_F(PostedReply, SendsObjectsArraysAndBytesThroughTheChannel) {
    EXPECT_EQ(script(Reply::success_raw(Bytes{1, 2}), ChannelUse::Allowed),
              guarded("window.__SHELL_INTERNALS__.runCallback(10, new Uint8Array([1,2]).buffer)"));
    const std::string large = json_array_of_size(9000);
    EXPECT_NE(script(Reply::success_json_text(large), ChannelUse::Allowed)
                  .find("plugin:__SHELL_CHANNEL__|fetch"),
              std::string::npos);
    EXPECT_FALSE(queue_empty());
}

TEST_F(PostedReply, WritesScalarsAndBlockedRepliesIntoTheScript) {
    // This string is 9002 characters long with its quotes and still goes inline, while the array
    // made with size 9000 above was queued: the kind of value counts, not just its length.
    const std::string long_text = "\"" + std::string(9000, 's') + "\"";
    EXPECT_EQ(script(Reply::success_json_text(long_text), ChannelUse::Allowed),
              guarded(callback_script(10, long_text)));
    const std::string large = json_array_of_size(10241);
    EXPECT_EQ(script(Reply::success_json_text(large), ChannelUse::Forbidden),
              guarded(callback_script(10, large)));
    EXPECT_TRUE(queue_empty());
}

}  // namespace
}  // namespace velmora::bridge
