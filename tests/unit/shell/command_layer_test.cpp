// The command layer: argument structs read through their key tables, and tables that run each
// command where its line says, with the caller's context.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/command.hpp"
#include "shell/command_table.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace velmora::shell {
namespace {

using bridge::Json;
using testing::ShellFixture;

// One field for each kind of key the layer knows: required, optional, channel and free-form. A
// required key that is absent fails the read, while `count` and `extra` may be left out.
struct SampleArgs {
    std::string name;
    std::optional<std::uint32_t> count;
    std::uint32_t channel = 0;
    Json extra;
    // Keys are read in the order listed here, so this order decides which error is reported when
    // several values are bad.
    static constexpr auto keys =
        std::tuple{field("name", &SampleArgs::name, bridge::as_string),
                   optional_field("count", &SampleArgs::count, bridge::as_u32),
                   field("onEvent", &SampleArgs::channel, bridge::as_channel_id),
                   any_field("extra", &SampleArgs::extra)};
};

TEST(ReadArguments, ReadsEveryKeyOrStopsAtTheFirstThatFails) {
    struct Case {
        const char* args;
        const char* error;  // nullptr: read
    };
    // In the cases that read, an absent `count` and a null one are both accepted. The case with
    // both `name` and `onEvent` wrong expects only the error for `name`, because reading stops at
    // the first key that fails.
    const Case cases[] = {
        {R"({"name":"a","count":3,"onEvent":"__CHANNEL__:7","extra":[1]})", nullptr},
        {R"({"name":"a","onEvent":"__CHANNEL__:7"})", nullptr},
        {R"({"name":"a","count":null,"onEvent":"__CHANNEL__:7"})", nullptr},
        {R"({"count":3})",
         "invalid args `name` for command `sample`: command sample missing "
         "required key name"},
        {R"({"name":1,"onEvent":5})",
         "invalid args `name` for command `sample`: invalid type: "
         "integer `1`, expected a string"},
        {R"({"name":"a","count":"3","onEvent":"__CHANNEL__:7"})",
         "invalid args `count` for command `sample`: invalid type: string \"3\", expected u32"},
        {R"({"name":"a","onEvent":"__CHANNEL__:x"})",
         "invalid args `onEvent` for command `sample`: invalid channel value \"__CHANNEL__:x\", "
         "expected a string in the form __CHANNEL__:<callback id>"},
    };
    for (const Case& c : cases) {
        Result<SampleArgs> read = read_arguments<SampleArgs>(Json::parse(c.args), "sample");
        if (c.error == nullptr) {
            // This has to be an ASSERT, since the next lines look inside the result.
            ASSERT_TRUE(read.ok()) << c.args << ": " << read.error();
            EXPECT_EQ(read->name, "a");
            EXPECT_EQ(read->channel, 7u);
        } else {
            ASSERT_FALSE(read.ok()) << c.args;
            EXPECT_EQ(read.error(), c.error) << c.args;
        }
    }
    // The table checks only `name` and `channel`, so one full set of arguments is read again to
    // check the optional and the free-form value.
    Result<SampleArgs> full = read_arguments<SampleArgs>(
        Json::parse(R"({"name":"a","count":3,"onEvent":"__CHANNEL__:7","extra":[1]})"), "sample");
    EXPECT_EQ(full->count, 3u);
    EXPECT_EQ(full->extra, Json::parse("[1]"));
    // A raw byte body has no keys to look up, so it must be refused and not read as an empty
    // struct.
    EXPECT_FALSE(read_arguments<SampleArgs>(bridge::Bytes{1, 2}, "sample").ok());
}

struct WhoArgs {
    std::string tag;
    static constexpr auto keys = std::tuple{field("tag", &WhoArgs::tag, bridge::as_string)};
};

// Sends back everything the context knows about the call, so a test can compare it in one go.
// `on_worker` is true when the command runs on any thread other than the host's loop thread.
Result<Json> who(CommandContext& context, WhoArgs args) {
    return Json{{"tag", args.tag},
                {"command", std::string(context.command())},
                {"webview", context.webview_label()},
                {"window", context.window_label()},
                {"plugin", context.plugin()},
                {"on_worker", !context.host().on_loop_thread()}};
}

// Returning bytes instead of JSON makes the table answer with a raw reply.
Result<bridge::Bytes> bytes(CommandContext&, NoArgs) {
    return bridge::Bytes{1, 2, 3};
}

// The failure text travels as a JSON string, which is why the test below expects it with quotes
// around it.
Result<Json> refuse(CommandContext&, NoArgs) {
    return fail("no, thanks");
}

TEST(CommandTable, RunsItsCommandsWithTheCallersContextAndLeavesOthersToTheRouter) {
    ShellFixture shell;
    const bridge::CommandHandler handler = table_handler(
        "sample", {command<who>("who"), command<bytes>("bytes"), command<refuse>("refuse")},
        shell.services);

    // The call comes from the web view \"side\" and not the default one, so a label fixed in the
    // code would show. The window label is expected to be the same as the web view's.
    auto answered = shell.call(handler, "plugin:sample|who", Json{{"tag", "t"}}, "side");
    ASSERT_TRUE(answered.taken && answered.reply);
    EXPECT_EQ(Json::parse(answered.reply->json), (Json{{"tag", "t"},
                                                       {"command", "who"},
                                                       {"webview", "side"},
                                                       {"window", "side"},
                                                       {"plugin", "sample"},
                                                       {"on_worker", false}}));

    auto raw = shell.call(handler, "plugin:sample|bytes", Json::object());
    EXPECT_EQ(raw.reply->kind, bridge::Reply::Kind::RawSuccess);
    EXPECT_EQ(raw.reply->raw, (bridge::Bytes{1, 2, 3}));

    auto refused = shell.call(handler, "plugin:sample|refuse", Json::object());
    EXPECT_EQ(refused.reply->kind, bridge::Reply::Kind::Failure);
    EXPECT_EQ(refused.reply->json, "\"no, thanks\"");

    // Arguments are read before the command runs, so a missing `tag` gives a failure reply. The
    // text names the bare command `who`, without the plugin prefix.
    auto bad_args = shell.call(handler, "plugin:sample|who", Json::object());
    EXPECT_EQ(bad_args.reply->json,
              "\"invalid args `tag` for command `who`: command who missing required key tag\"");

    // A name missing from the table is neither taken nor answered. A failure reply here would keep
    // the router from trying another handler.
    auto unknown = shell.call(handler, "plugin:sample|nobody", Json::object());
    EXPECT_FALSE(unknown.taken);
    EXPECT_FALSE(unknown.reply);
}

TEST(CommandTable, RunsWorkerCommandsOffTheCallingThread) {
    ShellFixture shell;
    const bridge::CommandHandler handler =
        table_handler("sample", {command<who>("who", Runs::OnWorker)}, shell.services);

    std::mutex mutex;
    std::condition_variable answered;
    std::optional<bridge::Reply> reply;
    // The invocation is built by hand because the reply arrives on another thread and the test has
    // to wait for it itself.
    bridge::Invocation invocation;
    invocation.request.command = "plugin:sample|who";
    invocation.request.body = Json{{"tag", "w"}};
    invocation.request.webview_label = "main";
    // Runs on the thread that answers, so the reply is stored under the mutex that the waiting
    // test also holds when it looks.
    invocation.responder = bridge::Responder([&](bridge::Reply r) {
        std::lock_guard lock(mutex);
        reply = std::move(r);
        answered.notify_all();
    });
    // The handler reports the command as taken without saying anything yet about its result.
    ASSERT_TRUE(handler(invocation));

    // The predicate covers a reply that came before the wait began, as its notification would
    // otherwise be missed. The time limit turns a lost reply into a failed test instead of a hang.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        answered.wait_for(lock, std::chrono::seconds(10), [&] { return reply.has_value(); }));
    EXPECT_EQ(Json::parse(reply->json)["on_worker"], true);
}

}  // namespace
}  // namespace velmora::shell
