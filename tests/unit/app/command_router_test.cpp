/*
 * Checks the greeting text and the command router that serves it. Calls go in through the route
 * helper, which builds an Invocation by hand, passes it to command_router and hands back the
 * returned flag with the replies received. A taken call must answer once; a call left alone must
 * answer nothing, so that the caller can still reply. The last test puts the same function behind
 * a bridge::Router to check that a call left alone ends as a "not found" reply.
 */
#include "app/command_router.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/greet.hpp"

namespace velmora::app {
namespace {

using bridge::Body;
using bridge::Bytes;
using bridge::Invocation;
using bridge::Json;
using bridge::Reply;

// Replies are kept in a list, so a missing or doubled answer shows in its size.
struct Routed {
    bool taken = false;
    std::vector<Reply> replies;
};

// The responder writes into a local by reference, so it must be used before command_router
// returns; a responder kept for later would refer to a dead object.
Routed route(std::string command, Body body) {
    Routed routed;
    Invocation invocation;
    invocation.request.command = std::move(command);
    invocation.request.body = std::move(body);
    invocation.responder =
        bridge::Responder([&routed](Reply reply) { routed.replies.push_back(reply); });
    routed.taken = command_router(invocation);
    return routed;
}

TEST(Greet, InsertsTheNameUnchanged) {
    EXPECT_EQ(greet("Mira"), "Hello, Mira! You've been greeted from C++!");
    EXPECT_EQ(greet(""), "Hello, ! You've been greeted from C++!");
    EXPECT_EQ(greet("  <b>\"x\"</b>\n"), "Hello,   <b>\"x\"</b>\n! You've been greeted from C++!");
}

TEST(CommandRouter, AnswersGreetAtOnce) {
    struct Case {
        Body body;
        Reply::Kind kind;
        std::string text;
    };
    const std::string wrap = "invalid args `name` for command `greet`: ";
    const Case cases[] = {
        {Json::parse(R"({"name": "Mira"})"), Reply::Kind::JsonSuccess,
         "Hello, Mira! You've been greeted from C++!"},
        {Json::parse(R"({"name": ""})"), Reply::Kind::JsonSuccess,
         "Hello, ! You've been greeted from C++!"},
        {Json::parse(R"({"name": "Mira", "name2": 1, "extra": [1]})"), Reply::Kind::JsonSuccess,
         "Hello, Mira! You've been greeted from C++!"},
        {Json::object(), Reply::Kind::Failure, wrap + "command greet missing required key name"},
        {Json::parse(R"({"name": 5})"), Reply::Kind::Failure,
         wrap + "invalid type: integer `5`, expected a string"},
        {Bytes{'M', 'i', 'r', 'a'}, Reply::Kind::Failure,
         wrap + "command greet expected a value for key name but the IPC call used a bytes "
                "payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Routed routed = route("greet", c.body);
        EXPECT_TRUE(routed.taken);
        ASSERT_EQ(routed.replies.size(), 1u);
        EXPECT_EQ(routed.replies[0].kind, c.kind);
        // Both success and failure carry their text as a JSON string, so one comparison after
        // parsing serves all cases.
        EXPECT_EQ(Json::parse(routed.replies[0].json), Json(c.text));
    }
}

TEST(CommandRouter, LeavesOtherCommandsUntouched) {
    // Near misses: other case, trailing space, a prefix, a plugin command and no name. Matching
    // has to be exact.
    for (const char* command : {"Greet", "greet ", "gree", "plugin:app|greet", ""}) {
        const Routed routed = route(command, Json::parse(R"({"name": "Mira"})"));
        EXPECT_FALSE(routed.taken) << command;
        EXPECT_TRUE(routed.replies.empty()) << command;
    }
}

TEST(CommandRouter, UnknownApplicationCommandIsNotFoundThroughTheRouter) {
    bridge::Router router;
    router.set_command_router(command_router);
    std::vector<Reply> replies;
    Invocation invocation;
    invocation.request.command = "Greet";
    invocation.responder = bridge::Responder([&replies](Reply reply) { replies.push_back(reply); });
    router.dispatch(std::move(invocation));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].json, R"("Command Greet not found")");
}

}  // namespace
}  // namespace velmora::app
