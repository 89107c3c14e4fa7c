// Page channels: one index per message whatever thread sends it, the inline limits, the queue
// for larger messages, and the end marker when the native side lets go.
#include <gtest/gtest.h>

#include <latch>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "bridge/response_channel.hpp"
#include "shell/channel.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace velmora::shell {
namespace {

using bridge::Bytes;
using bridge::ChannelData;
using bridge::JsonText;

// The two quotes count towards the size, so json_of_size(8191) holds 8189 letters. The size must
// be at least 2, as the subtraction is unsigned.
std::string json_of_size(std::size_t size) {
    return "\"" + std::string(size - 2, 'x') + "\"";
}

TEST(PageChannelScripts, WriteSmallMessagesInlineAndQueueTheRest) {
    struct Case {
        ChannelData message;
        bool queued;
    };
    const Case cases[] = {
        {JsonText{json_of_size(8191)}, false},
        {JsonText{json_of_size(8192)}, true},
        {Bytes(1023, 1), false},
        {Bytes(1024, 1), true},
    };
    for (const Case& c : cases) {
        bridge::ChannelDataQueue queue;
        const std::string script = bridge::page_channel_script(9, 3, c.message, queue, "main");
        const bool json = std::holds_alternative<JsonText>(c.message);
        const std::size_t size =
            json ? std::get<JsonText>(c.message).text.size() : std::get<Bytes>(c.message).size();
        SCOPED_TRACE((json ? "json " : "raw ") + std::to_string(size));
        if (c.queued) {
            EXPECT_NE(script.find("'Shell-Channel-Id': '0'"), std::string::npos);
            EXPECT_NE(script.find("runCallback(9, { message: response, index: 3 })"),
                      std::string::npos);
            EXPECT_LT(script.size(), 1024u);
            auto stored = queue.take(0, "main");
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->index(), c.message.index());
        } else {
            EXPECT_TRUE(
                script.starts_with("window.__SHELL_INTERNALS__.runCallback(9, { message: "));
            EXPECT_TRUE(script.ends_with(", index: 3 })"));
            EXPECT_EQ(queue.size(), 0u);
        }
    }
    // A message the document's full queue refuses goes inline, in its place in the order.
    bridge::ChannelDataQueue full(1);
    const std::string inline_script =
        bridge::page_channel_script(9, 5, Bytes(1024, 7), full, "main");
    EXPECT_TRUE(inline_script.starts_with(
        "window.__SHELL_INTERNALS__.runCallback(9, { message: new Uint8Array([7,7,"));
    EXPECT_TRUE(inline_script.ends_with(", index: 5 })"));
    EXPECT_EQ(full.size(), 0u);

    EXPECT_EQ(bridge::page_channel_end_script(9, 4),
              "window.__SHELL_INTERNALS__.runCallback(9, { end: true, index: 4 })");
}

TEST(Channel, NumbersMessagesFromAnyThreadAndEndsWhenDropped) {
    testing::ShellFixture shell;
    auto channel = std::make_shared<Channel>(21, "main", shell.delivery, shell.channel_data);
    channel->send(bridge::Json{{"n", 0}});
    // The lambda holds its own reference to the channel, so the channel cannot end while the
    // worker is sending.
    std::thread worker([channel] {
        for (int i = 0; i < 50; ++i) channel->send(i);
    });
    worker.join();
    // After the join this is the last reference, so dropping it ends the channel. Indices 0 to 50
    // went to the 51 messages, which leaves 51 for the end marker.
    channel.reset();

    // All of it reaches the page at the next turn of the loop, in the order it was sent.
    EXPECT_TRUE(shell.host.evaluated.empty());
    shell.host.run_posted();
    std::vector<std::string> expected = {
        "window.__SHELL_INTERNALS__.runCallback(21, { message: {\"n\":0}, index: 0 })"};
    for (int i = 0; i < 50; ++i)
        expected.push_back("window.__SHELL_INTERNALS__.runCallback(21, { message: " +
                           std::to_string(i) + ", index: " + std::to_string(i + 1) + " })");
    expected.push_back("window.__SHELL_INTERNALS__.runCallback(21, { end: true, index: 51 })");
    // Joins the evaluated scripts so that the test does not depend on how messages are split among
    // them. Each search starts after the previous hit, so a message out of order is not found.
    std::string delivered;
    for (const auto& evaluated : shell.host.evaluated) delivered += evaluated.script;
    std::size_t from = 0;
    for (const std::string& script : expected) {
        const std::size_t at = delivered.find(script, from);
        ASSERT_NE(at, std::string::npos) << script;
        from = at + script.size();
    }
}

// Threads sending at once each get indices of their own: every index from 0 is given once, each
// thread's messages keep their order, and the end marker comes after the last.
TEST(Channel, ConcurrentSendersNeverShareAnIndex) {
    testing::ShellFixture shell;
    auto channel = std::make_shared<Channel>(5, "main", shell.delivery, shell.channel_data);
    constexpr int k_threads = 4;
    constexpr int k_per_thread = 500;
    // Every sender waits for the others to be ready, so that their sends overlap rather than
    // each thread finishing before the next has started.
    std::latch start(k_threads);
    std::vector<std::thread> senders;
    for (int t = 0; t < k_threads; ++t)
        senders.emplace_back([channel, t, &start] {
            start.arrive_and_wait();
            for (int i = 0; i < k_per_thread; ++i) channel->send(t * k_per_thread + i);
        });
    for (std::thread& sender : senders) sender.join();
    channel.reset();
    shell.host.run_posted();

    std::string delivered;
    for (const auto& evaluated : shell.host.evaluated) delivered += evaluated.script;
    const std::regex message(R"(runCallback\(5, \{ message: (\d+), index: (\d+) \}\))");
    std::set<int> indices;
    std::vector<int> last_index_of(k_threads, -1);
    for (auto it = std::sregex_iterator(delivered.begin(), delivered.end(), message);
         it != std::sregex_iterator(); ++it) {
        const int value = std::stoi((*it)[1]);
        const int index = std::stoi((*it)[2]);
        EXPECT_TRUE(indices.insert(index).second) << "index " << index << " given twice";
        int& last = last_index_of[static_cast<std::size_t>(value / k_per_thread)];
        EXPECT_GT(index, last) << "message " << value << " overtook one sent before it";
        last = index;
    }
    constexpr int k_total = k_threads * k_per_thread;
    ASSERT_EQ(indices.size(), static_cast<std::size_t>(k_total));
    EXPECT_EQ(*indices.begin(), 0);
    EXPECT_EQ(*indices.rbegin(), k_total - 1);
    EXPECT_NE(
        delivered.find("runCallback(5, { end: true, index: " + std::to_string(k_total) + " })"),
        std::string::npos);
}

}  // namespace
}  // namespace velmora::shell
