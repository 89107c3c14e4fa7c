// The window, webview and app plugins through their command tables, against a window that
// answers from fields the test sets.
#include <gtest/gtest.h>

#include "plugins/app/app_commands.hpp"
#include "plugins/webview/webview_commands.hpp"
#include "plugins/window/window_commands.hpp"
#include "shell/command_table.hpp"
#include "tests/unit/shell/fake_window.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace velmora::shell {
namespace {

using bridge::Json;
using testing::FakeWindow;
using testing::ShellFixture;

// Holds a shell with two windows and sends commands as the web view `main`, the fixture's default
// caller.
struct WindowCommands : ::testing::Test {
    WindowCommands() {
        // The order matters: `window(0)` is `main` and `window(1)` is `second`, and the window and
        // web view lists are expected in this order.
        shell.host.windows.push_back(std::make_unique<FakeWindow>("main"));
        shell.host.windows.push_back(std::make_unique<FakeWindow>("second"));
    }
    // The cast relies on the constructor having filled the list with FakeWindow objects only.
    FakeWindow& window(std::size_t i) { return static_cast<FakeWindow&>(*shell.host.windows[i]); }

    // The reply of one call: the JSON value, or the failure text.
    std::pair<bool, Json> call(const std::string& plugin, CommandTable table,
                               const std::string& command, Json args = Json::object()) {
        // The handler is built anew for each call from the table passed in, so anything that must
        // last between calls cannot live in the handler.
        auto handler = table_handler(plugin, std::move(table), shell.services);
        auto outcome = shell.call(handler, "plugin:" + plugin + "|" + command, std::move(args));
        EXPECT_TRUE(outcome.reply.has_value()) << command;
        // The expectation above doesn't stop the test, so a missing reply is returned as a failure
        // instead of being read.
        if (!outcome.reply) return {false, Json()};
        // Failure texts arrive as JSON too, so both kinds are parsed and the flag alone tells them
        // apart.
        return {outcome.reply->kind == bridge::Reply::Kind::JsonSuccess,
                Json::parse(outcome.reply->json)};
    }

    ShellFixture shell;
};

TEST_F(WindowCommands, GettersAnswerInTheShapesThePageApiReads) {
    const Json monitor_left = Json::parse(
        R"({"name":"Left","size":{"width":1920,"height":1080},"position":{"x":0,"y":0},"scaleFactor":1.0})");
    const Json monitor_right = Json::parse(
        R"({"name":null,"size":{"width":2560,"height":1440},"position":{"x":1920,"y":0},"scaleFactor":2.0})");
    // No arguments are passed, so the getters answer for `main`. Having no primary monitor is a
    // success with the value null, not a failure, and the cursor may lie at negative coordinates.
    const std::pair<const char*, Json> cases[] = {
        {"inner_size", {{"width", 800}, {"height", 600}}},
        {"outer_size", {{"width", 820}, {"height", 640}}},
        {"inner_position", {{"x", 110}, {"y", 130}}},
        {"outer_position", {{"x", 100}, {"y", 100}}},
        {"scale_factor", 2.0},
        {"theme", "dark"},
        {"title", "Velmora"},
        {"is_focused", true},
        {"is_maximized", false},
        {"is_closable", false},
        {"is_maximizable", true},
        {"cursor_position", {{"x", -5}, {"y", 7}}},
        {"current_monitor", monitor_right},
        {"primary_monitor", nullptr},
        {"available_monitors", Json::array({monitor_left, monitor_right})},
        {"get_all_windows", Json::array({"main", "second"})},
    };
    for (const auto& [command, expected] : cases) {
        auto [ok, reply] = call("window", window_commands(), command);
        EXPECT_TRUE(ok) << command << ": " << reply;
        EXPECT_EQ(reply, expected) << command;
    }
}

TEST_F(WindowCommands, MonitorFromPointFindsTheMonitorHoldingIt) {
    // The left monitor covers x from 0 up to but not including 1920: 1919.5 is still on it, and
    // 1920 belongs to the right one.
    const std::tuple<double, double, Json> cases[] = {
        {10, 10, "Left"},     {1919.5, 1079, "Left"},
        {1920, 0, nullptr},  // the unnamed right monitor
        {5000, 10, "absent"}, {-1, 10, "absent"},
    };
    for (const auto& [x, y, name] : cases) {
        auto [ok, reply] =
            call("window", window_commands(), "monitor_from_point", {{"x", x}, {"y", y}});
        ASSERT_TRUE(ok) << reply;
        // `absent` is a marker of this table for a reply that is null as a whole. A null name
        // instead means that a monitor was found which has no name.
        if (name == "absent") {
            EXPECT_TRUE(reply.is_null()) << x;
        } else {
            EXPECT_EQ(reply["name"], name) << x;
        }
    }
    // A number written as text is refused rather than converted.
    auto [ok, reply] =
        call("window", window_commands(), "monitor_from_point", {{"x", "1"}, {"y", 2}});
    EXPECT_FALSE(ok);
    EXPECT_NE(reply.get<std::string>().find("expected a number"), std::string::npos) << reply;
}

TEST_F(WindowCommands, ALabelPicksTheWindowAndAnUnknownOneFails) {
    // Only the second window is maximized, so the two answers differ and show which window was
    // asked.
    window(1).maximized = true;
    EXPECT_EQ(call("window", window_commands(), "is_maximized", {{"label", "second"}}).second,
              true);
    EXPECT_EQ(call("window", window_commands(), "is_maximized").second, false);
    auto [ok, reply] = call("window", window_commands(), "title", {{"label", "gone"}});
    EXPECT_FALSE(ok);
    EXPECT_EQ(reply, "window not found: gone");
}

TEST_F(WindowCommands, ToggleMaximizeLeavesAWindowThatCannotBeMaximized) {
    call("window", window_commands(), "internal_toggle_maximize");
    EXPECT_TRUE(window(0).maximized);
    call("window", window_commands(), "internal_toggle_maximize");
    EXPECT_FALSE(window(0).maximized);
    // The window is not maximized at this point, so a toggle that ignored `resizable` would turn
    // it on.
    window(0).resizable = false;
    call("window", window_commands(), "internal_toggle_maximize");
    EXPECT_FALSE(window(0).maximized);
}

TEST_F(WindowCommands, WebviewsFillTheirWindows) {
    EXPECT_EQ(call("webview", webview_commands(), "get_all_webviews").second,
              Json::parse(R"([{"label":"main","windowLabel":"main"},
                              {"label":"second","windowLabel":"second"}])"));
    // Size and position are those of the window's inner area, 800 by 600 at 110, 130, not of its
    // outer frame at 100, 100.
    EXPECT_EQ(call("webview", webview_commands(), "webview_size").second,
              Json({{"width", 800}, {"height", 600}}));
    EXPECT_EQ(call("webview", webview_commands(), "webview_position").second,
              Json({{"x", 110}, {"y", 130}}));
}

TEST_F(WindowCommands, AppCommandsReportTheManifest) {
    // These texts repeat the manifest built into the test, so they have to change along with it.
    const std::pair<const char*, Json> cases[] = {
        {"identifier", "com.brenk.velmora-app"},
        {"name", "velmora-app"},
        {"version", "0.1.0"},
        {"shell_version", "0.1.0"},
    };
    for (const auto& [command, expected] : cases)
        EXPECT_EQ(call("app", app_plugin().commands, command).second, expected) << command;
}

TEST_F(WindowCommands, AppListenersAreHeldUntilRemovedOnce) {
    // One plugin object serves the whole test. `call` copies its command table each time, and the
    // listener registered through one copy has to be found through the next.
    const Plugin app = app_plugin();
    const Json listener = {{"event", "back"}, {"handler", "__CHANNEL__:12"}};
    EXPECT_TRUE(call("app", app.commands, "register_listener", listener).first);
    // Registration names the channel as `__CHANNEL__:12`, removal by the bare number 12; both mean
    // the same listener.
    const Json removal = {{"event", "back"}, {"channelId", 12}};
    EXPECT_TRUE(call("app", app.commands, "remove_listener", removal).first);
    // The first removal took the listener away, so repeating it is reported as a failure.
    auto [ok, reply] = call("app", app.commands, "remove_listener", removal);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reply, "no listener for `back` with channel 12");
}

TEST_F(WindowCommands, AppListenersGoWithTheirDocument) {
    const Plugin app = app_plugin();
    const Json listener = {{"event", "back"}, {"handler", "__CHANNEL__:12"}};
    ASSERT_TRUE(call("app", app.commands, "register_listener", listener).first);
    // The listener belongs to `main`, the web view that registered it, so forgetting `other` must
    // leave it in place.
    app.forget_webview("other");
    const Json removal = {{"event", "back"}, {"channelId", 12}};
    ASSERT_TRUE(call("app", app.commands, "remove_listener", removal).first)
        << "another web view's document takes nothing with it";
    // The removal that proved the listener was still there also took it, so it is registered again
    // before its own document goes.
    ASSERT_TRUE(call("app", app.commands, "register_listener", listener).first);
    app.forget_webview("main");
    auto [ok, reply] = call("app", app.commands, "remove_listener", removal);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reply, "no listener for `back` with channel 12");
}

}  // namespace
}  // namespace velmora::shell
