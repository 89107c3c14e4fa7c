/*
 * Checks how a command identifier is split into plugin and command, and how the router turns a
 * call into a single reply. A handler returns true once it has taken the call and false to decline
 * it, in which case the router answers with a failure naming the command. Replies are collected
 * through the responder's callback, so the tests can count them as well as compare them. A handler
 * that took the call may also keep the responder and answer after the dispatch has returned.
 */
#include "bridge/router.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velmora::bridge {
namespace {

struct SplitCase {
    std::string_view identifier;
    bool is_plugin;
    std::string_view plugin;
    std::string_view command;
};

TEST(SplitCommand, FollowsTheSplittingRules) {
    // The prefix is case-sensitive and needs its colon, so "plugin" and "Plugin:a|b" are plain
    // commands. After the prefix the first bar ends the plugin and a second one ends the command:
    // "plugin:a|b|c" gives "a" and "b", and "plugin:a||b" gives "a" and an empty command.
    const SplitCase cases[] = {
        {"greet", false, "", "greet"},
        {"Greet", false, "", "Greet"},
        {"plugin:opener|open_url", true, "opener", "open_url"},
        {"plugin:window", true, "window", ""},
        {"plugin:a|b|c", true, "a", "b"},
        {"plugin:a||b", true, "a", ""},
        {"plugin:|x", true, "", "x"},
        {"plugin:", true, "", ""},
        {"plugin", false, "", "plugin"},
        {"Plugin:a|b", false, "", "Plugin:a|b"},
        {"", false, "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.identifier);
        const CommandName name = split_command(c.identifier);
        EXPECT_EQ(name.is_plugin, c.is_plugin);
        EXPECT_EQ(name.plugin, c.plugin);
        EXPECT_EQ(name.command, c.command);
    }
}

class RouterTest : public ::testing::Test {
  protected:
    // Dispatches one call and returns every reply it produced.
    std::vector<Reply> dispatch(std::string command) {
        std::vector<Reply> replies;
        Invocation invocation;
        invocation.request.command = std::move(command);
        // The callback refers to a local vector, so this helper only suits handlers that answer
        // before dispatch returns.
        invocation.responder = Responder([&replies](Reply reply) { replies.push_back(reply); });
        m_router.dispatch(std::move(invocation));
        return replies;
    }

    Router m_router;
};

TEST_F(RouterTest, AnswersEveryCallExactlyOnce) {
    m_router.register_plugin("opener", [](Invocation& call) {
        if (split_command(call.request.command).command != "open_url") return false;
        call.responder.resolve(Json("opened"));
        return true;
    });
    m_router.set_command_router([](Invocation& call) {
        if (call.request.command != "greet") return false;
        call.responder.resolve(Json("hi"));
        return true;
    });

    struct Case {
        std::string command;
        Reply::Kind kind;
        std::string json;
    };
    // Plugin names are matched by case, so "Opener" is unknown. The failure names the split
    // command, "reveal" without "|extra"; for "plugin:opener" that part is empty, which leaves two
    // spaces in the text.
    const Case cases[] = {
        {"plugin:opener|open_url", Reply::Kind::JsonSuccess, R"("opened")"},
        {"plugin:tray|new", Reply::Kind::Failure, R"("plugin tray not found")"},
        {"plugin:Opener|open_url", Reply::Kind::Failure, R"("plugin Opener not found")"},
        {"plugin:opener|reveal|extra", Reply::Kind::Failure, R"("Command reveal not found")"},
        {"plugin:opener", Reply::Kind::Failure, R"("Command  not found")"},
        {"greet", Reply::Kind::JsonSuccess, R"("hi")"},
        {"Greet", Reply::Kind::Failure, R"("Command Greet not found")"},
        {"plugin", Reply::Kind::Failure, R"("Command plugin not found")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::vector<Reply> replies = dispatch(c.command);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].kind, c.kind);
        EXPECT_EQ(replies[0].json, c.json);
    }
}

TEST_F(RouterTest, NamesTheCommandEvenWhenTheHandlerTookTheRequestApart) {
    // A handler may move the request out before it declines; the reply must still name the call.
    m_router.register_plugin("window", [](Invocation& call) {
        // After this move the command in the call can no longer be relied on, so the router must
        // have its name before it runs the handler.
        Request taken = std::move(call.request);
        return false;
    });
    m_router.set_command_router([](Invocation& call) {
        Request taken = std::move(call.request);
        return false;
    });

    EXPECT_EQ(dispatch("plugin:window|start_dragging").at(0).json,
              R"("Command start_dragging not found")");
    EXPECT_EQ(dispatch("hello").at(0).json, R"("Command hello not found")");
}

TEST_F(RouterTest, WithoutCommandRouterApplicationCommandsAreNotFound) {
    EXPECT_EQ(dispatch("greet").at(0).json, R"("Command greet not found")");
    EXPECT_FALSE(m_router.has_plugin("opener"));
    // Registration alone makes the plugin known, even though this handler declines every call.
    m_router.register_plugin("opener", [](Invocation&) { return false; });
    EXPECT_TRUE(m_router.has_plugin("opener"));
}

TEST_F(RouterTest, LaterAnswerOfAPluginIsTheOnlyReply) {
    std::optional<Responder> kept;
    m_router.register_plugin("opener", [&kept](Invocation& call) {
        kept.emplace(std::move(call.responder));
        return true;
    });
    // Set up by hand instead of through dispatch(), because the vector must still exist when the
    // kept responder is used.
    std::vector<Reply> replies;
    Invocation invocation;
    invocation.request.command = "plugin:opener|open_url";
    invocation.responder = Responder([&replies](Reply reply) { replies.push_back(reply); });
    m_router.dispatch(std::move(invocation));
    // Returning true without an answer must not make the router add a reply of its own.
    EXPECT_TRUE(replies.empty());

    kept->resolve(Json(nullptr));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].json, "null");
}

}  // namespace
}  // namespace velmora::bridge
