/*
 * Exercises the queue that holds large bodies until a document fetches them, together with the
 * code on both sides of it. response_channel_script either writes a body into the script or queues
 * it and writes a script that fetches it by number. That number comes back in the Shell-Channel-Id
 * header, and the fetch handler uses it to take the body out and reply with it. The queue is the
 * state they share, so the tests also cover what new documents, closed web views and the byte
 * limit do to it.
 */
#include "bridge/channel_data.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "bridge/callback_script.hpp"
#include "bridge/response_channel.hpp"
#include "tests/unit/bridge/bridge_test_support.hpp"

namespace velmora::bridge {
namespace {

using testing::json_array_of_size;

// Identifiers count up across JSON and raw bodies alike. Taking 1 before 0 shows that bodies need
// not be fetched in the order they were queued, and that an identifier already used is answered
// like one never handed out.
TEST(ChannelDataQueue, HandsOutIdentifiersFromZeroAndGivesEachBodyOnce) {
    ChannelDataQueue queue;
    EXPECT_EQ(queue.push("main", JsonText{"[1]"}), 0U);
    EXPECT_EQ(queue.push("main", Bytes{7}), 1U);
    EXPECT_EQ(std::get<Bytes>(*queue.take(1, "main")), Bytes{7});
    EXPECT_FALSE(queue.take(1, "main").has_value());
    EXPECT_EQ(std::get<JsonText>(*queue.take(0, "main")).text, "[1]");
    EXPECT_FALSE(queue.take(2, "main").has_value());
}

TEST(ChannelDataQueue, GivesABodyOnlyToTheWebViewItWasQueuedFor) {
    ChannelDataQueue queue;
    const std::uint32_t id = *queue.push("main", JsonText{"[1]"});
    EXPECT_FALSE(queue.take(id, "side").has_value());
    EXPECT_TRUE(queue.take(id, "main").has_value()) << "a refused take must not consume the body";
}

// What a document never fetched goes with it; the web view's next document and every other web
// view keep theirs.
TEST(ChannelDataQueue, DropsWhatAGoneDocumentNeverFetched) {
    ChannelDataQueue queue;
    const std::uint32_t old_body = *queue.push("main", JsonText{"[\"old\"]"});
    const std::uint32_t other_view = *queue.push("side", Bytes{1});
    queue.document_committed("main");
    EXPECT_FALSE(queue.take(old_body, "main").has_value());

    const std::uint32_t new_body = *queue.push("main", Bytes{2});
    // The two bodies left are the new one for `main` and the one for `side`; the old `main` body
    // went when the document was committed.
    EXPECT_EQ(queue.size(), 2U);
    EXPECT_EQ(std::get<Bytes>(*queue.take(new_body, "main")), Bytes{2});

    queue.webview_closed("side");
    EXPECT_FALSE(queue.take(other_view, "side").has_value());
    EXPECT_EQ(queue.size(), 0U);
}

TEST(ChannelDataQueue, KeepsNothingForAClosedWebViewUntilOneOfItsLabelCommits) {
    ChannelDataQueue queue;
    queue.webview_closed("side");
    // A worker's late message for the closed web view: its script goes nowhere.
    const std::uint32_t late = *queue.push("side", Bytes(4096, 1));
    // The push above still handed out an identifier, since dereferencing its result needs one, yet
    // nothing was stored. An empty result is what a push over the byte limit gives, so the two
    // cases stay distinct for the sender.
    EXPECT_EQ(queue.size(), 0U);
    EXPECT_FALSE(queue.take(late, "side").has_value());

    queue.document_committed("side");
    const std::uint32_t fresh = *queue.push("side", Bytes{3});
    EXPECT_EQ(std::get<Bytes>(*queue.take(fresh, "side")), Bytes{3});
}

// Each web view's current document has a byte budget; what it refuses is left with the caller,
// and a fetch or a new document gives the budget back.
TEST(ChannelDataQueue, BoundsTheBytesOneDocumentHolds) {
    // With a limit of 10, `main` holds 6; 5 more would make 11 and is refused, while 4 characters
    // of JSON make exactly 10 and fit. Taking the 6 leaves 4, so the refused 5 now fits and makes
    // 9. The commit brings the count to 0, so a body of 10 fits again.
    ChannelDataQueue queue(10);
    const std::uint32_t six = *queue.push("main", Bytes(6, 1));
    // This is a named variable because it is offered twice. std::move only permits a move, so a
    // refused push must leave the bytes in place for the second attempt.
    ChannelData five = Bytes(5, 2);
    EXPECT_FALSE(queue.push("main", std::move(five)).has_value());
    EXPECT_EQ(std::get<Bytes>(five), Bytes(5, 2)) << "a refused body stays with its sender";
    EXPECT_TRUE(queue.push("side", Bytes(10, 3)).has_value()) << "each web view has its own";
    EXPECT_TRUE(queue.push("main", JsonText{"1234"}).has_value()) << "exactly at the bound";
    EXPECT_FALSE(queue.push("main", Bytes{1}).has_value());

    ASSERT_TRUE(queue.take(six, "main").has_value());
    EXPECT_TRUE(queue.push("main", std::move(five)).has_value());
    queue.document_committed("main");
    EXPECT_TRUE(queue.push("main", Bytes(10, 4)).has_value());
}

// Runs the fetch handler for one call and returns what it replied, if it took the call.
struct FetchOutcome {
    bool taken = false;
    std::optional<Reply> reply;
};

// The label is fixed, so a test has to queue its bodies for `main` to have them found. The
// responder writes into a local variable, so the handler must answer before this function returns.
FetchOutcome fetch(ChannelDataQueue& queue, Headers headers,
                   std::string command = "plugin:__SHELL_CHANNEL__|fetch") {
    FetchOutcome outcome;
    Invocation invocation;
    invocation.request.command = std::move(command);
    invocation.request.headers = std::move(headers);
    invocation.request.webview_label = "main";
    invocation.responder = Responder([&](Reply reply) { outcome.reply = std::move(reply); });
    outcome.taken = channel_fetch_handler(queue)(invocation);
    return outcome;
}

TEST(ChannelFetch, ReturnsTheBodyOnceThenDataNotFound) {
    ChannelDataQueue queue;
    const std::uint32_t json_id = *queue.push("main", JsonText{R"({"big":true})"});
    const std::uint32_t raw_id = *queue.push("main", Bytes{1, 2, 3});

    auto first = fetch(queue, {{"Shell-Channel-Id", std::to_string(json_id)}});
    ASSERT_TRUE(first.taken && first.reply);
    EXPECT_EQ(first.reply->kind, Reply::Kind::JsonSuccess);
    EXPECT_EQ(first.reply->json, R"({"big":true})");

    // The identifier is well formed but its body is gone, so the handler still takes the call and
    // answers with a failure. The text is a JSON string, hence the inner quotes.
    auto again = fetch(queue, {{"Shell-Channel-Id", std::to_string(json_id)}});
    ASSERT_TRUE(again.reply);
    EXPECT_EQ(again.reply->kind, Reply::Kind::Failure);
    EXPECT_EQ(again.reply->json, "\"data not found\"");

    // The header name is in lower case and the number has a leading plus, `+1`; both forms must be
    // accepted.
    auto raw = fetch(queue, {{"shell-channel-id", "+" + std::to_string(raw_id)}});
    ASSERT_TRUE(raw.reply);
    EXPECT_EQ(raw.reply->kind, Reply::Kind::RawSuccess);
    EXPECT_EQ(raw.reply->raw, (Bytes{1, 2, 3}));
}

TEST(ChannelFetch, RefusesAMissingOrMalformedIdentifier) {
    ChannelDataQueue queue;
    // This body gets identifier 0, which is what a lax reader would make of several cases below:
    // `-0`, `0` followed by a control character, and 4294967296, which is 2^32 and wraps to 0 in
    // 32 bits. The final take proves that none of them reached it.
    queue.push("main", JsonText{"[]"});
    const std::vector<Headers> cases = {{},
                                        {{"Shell-Channel-Id", "x"}},
                                        {{"Shell-Channel-Id", "-0"}},
                                        {{"Shell-Channel-Id", "4294967296"}},
                                        {{"Shell-Channel-Id", "0\x01"}}};
    for (const Headers& headers : cases) {
        auto outcome = fetch(queue, headers);
        ASSERT_TRUE(outcome.taken && outcome.reply);
        EXPECT_EQ(outcome.reply->json, "\"missing channel id header\"");
    }
    EXPECT_TRUE(queue.take(0, "main").has_value()) << "a refused fetch must not consume the entry";
}

TEST(ChannelFetch, LeavesOtherCommandsToTheRouter) {
    ChannelDataQueue queue;
    auto outcome = fetch(queue, {}, "plugin:__SHELL_CHANNEL__|other");
    EXPECT_FALSE(outcome.taken);
    EXPECT_FALSE(outcome.reply.has_value());
}

// Builds the expected script character for character, as the tests compare whole strings. The
// first number is the callback to run with the response, the second the queued body's identifier.
std::string fetch_script(std::uint32_t callback, std::uint32_t id) {
    return "window.__SHELL_INTERNALS__.invoke('plugin:__SHELL_CHANNEL__|fetch', null, "
           "{headers: {'Shell-Channel-Id': '" +
           std::to_string(id) + "'}}).then((response) => window.__SHELL_INTERNALS__.runCallback(" +
           std::to_string(callback) + ", response)).catch((error) => console.error(error))";
}

// The bounds differ by kind: JSON goes into the queue from 8192 bytes and raw bytes from 1024, so
// 8191 and 1023 are the largest sizes still written inline. The inline bodies use up no
// identifier, which is why the queued ones get 0 and 1.
TEST(ResponseChannel, WritesSmallBodiesIntoTheScriptAndQueuesLargeOnes) {
    ChannelDataQueue queue;
    const std::string below = json_array_of_size(8191);
    EXPECT_EQ(response_channel_script(4, 5, JsonText{below}, queue, "main"),
              callback_script(4, below));

    const Bytes small_raw(1023, 5);
    EXPECT_EQ(response_channel_script(4, 5, small_raw, queue, "main"),
              "window.__SHELL_INTERNALS__.runCallback(4, new Uint8Array(" +
                  byte_array_json(small_raw) + ").buffer)");
    EXPECT_EQ(queue.size(), 0U);

    const std::string at_limit = json_array_of_size(8192);
    EXPECT_EQ(response_channel_script(4, 5, JsonText{at_limit}, queue, "main"), fetch_script(4, 0));
    const Bytes large_raw(1024, 6);
    EXPECT_EQ(response_channel_script(9, 5, large_raw, queue, "main"), fetch_script(9, 1));

    EXPECT_EQ(std::get<JsonText>(*queue.take(0, "main")).text, at_limit);
    EXPECT_EQ(std::get<Bytes>(*queue.take(1, "main")), large_raw);
}

TEST(ResponseChannel, FailsTheCallWhenTheDocumentsQueueIsFull) {
    ChannelDataQueue queue(4096);
    const std::string large = json_array_of_size(8192);
    // The 8192-byte body does not fit the 4096-byte queue, so the script runs the error callback,
    // 5, instead of the success callback, 4. The call thus ends with a failure rather than staying
    // unanswered.
    EXPECT_EQ(response_channel_script(4, 5, JsonText{large}, queue, "main"),
              callback_script(5,
                              "\"the replies this document has not fetched would hold more than "
                              "the limit of 512 MiB\""));
    EXPECT_EQ(queue.size(), 0U);
}

}  // namespace
}  // namespace velmora::bridge
