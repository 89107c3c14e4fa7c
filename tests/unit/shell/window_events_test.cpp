// Window events as the page receives them, and when a close request is held back.
#include <gtest/gtest.h>

#include "shell/window_events.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace velmora::shell {
namespace {

using bridge::Json;
using Kind = host::WindowEvent::Kind;

TEST(WindowEvents, HaveTheirNamesAndPayloadsInPhysicalPixels) {
    // One event with all these fields filled serves every case, so the table also shows that a
    // payload takes only the fields of its kind: `Focused` gives null although size, position and
    // paths are set.
    host::WindowEvent event;
    event.size = {1600, 1200};
    event.position = {30, -40};
    event.scale_factor = 2;
    event.theme = host::Theme::Dark;
    event.paths = {"/tmp/a b.txt", "/tmp/c"};
    const Json paths = Json::array({"/tmp/a b.txt", "/tmp/c"});
    const Json size = {{"width", 1600}, {"height", 1200}};
    const Json position = {{"x", 30}, {"y", -40}};
    struct Case {
        Kind kind;
        const char* name;
        Json payload;
    };
    const Case cases[] = {
        {Kind::Resized, "shell://resize", size},
        {Kind::Moved, "shell://move", position},
        {Kind::Destroyed, "shell://destroyed", nullptr},
        {Kind::Focused, "shell://focus", nullptr},
        {Kind::Blurred, "shell://blur", nullptr},
        {Kind::ScaleChanged, "shell://scale-change", {{"scaleFactor", 2.0}, {"size", size}}},
        {Kind::ThemeChanged, "shell://theme-changed", "dark"},
        {Kind::DragEntered, "shell://drag-enter", {{"paths", paths}, {"position", position}}},
        {Kind::DragMoved, "shell://drag-over", {{"position", position}}},
        {Kind::DragDropped, "shell://drag-drop", {{"paths", paths}, {"position", position}}},
        {Kind::DragLeft, "shell://drag-leave", nullptr},
    };
    for (const Case& c : cases) {
        event.kind = c.kind;
        const PageEvent page = page_event(event);
        EXPECT_EQ(page.name, c.name);
        EXPECT_EQ(page.payload, c.payload) << c.name;
    }
    // The table covers only the dark theme, so the other name is checked here.
    event.kind = Kind::ThemeChanged;
    event.theme = host::Theme::Light;
    EXPECT_EQ(page_event(event).payload, "light");
}

TEST(WindowEvents, GoToTheListenersOfTheirWindow) {
    testing::ShellFixture shell;
    shell.events.listen("main", "shell://focus", EventTarget::any(), 1);
    shell.events.listen("main", "shell://focus", EventTarget::window("other"), 2);
    // Whatever listening itself posted is run and thrown away, so the count below covers the focus
    // event alone.
    shell.host.run_posted();
    shell.host.evaluated.clear();
    host::WindowEvent focus;
    focus.kind = Kind::Focused;
    emit_window_event(shell.events, "main", focus);
    shell.host.run_posted();
    ASSERT_EQ(shell.host.evaluated.size(), 1u);
    // The list at the end has a single entry although "main" registered twice: the listener aimed
    // at window "other" is left out.
    EXPECT_NE(shell.host.evaluated[0].script.find("},[0]])"), std::string::npos);
}

// True from `hold` means the window stays open and the page is told. The two refusals at the start
// do not use up the one hold, which is still granted once a matching listener exists.
TEST(CloseRequests, AreHeldOnlyOnceAndOnlyWhileThePageListens) {
    testing::ShellFixture shell;
    CloseRequests requests(shell.events);
    EXPECT_FALSE(requests.hold("main"));  // nobody listens: the window goes

    shell.events.listen("main", std::string(k_close_requested), EventTarget::window("other"), 1);
    EXPECT_FALSE(requests.hold("main"));  // a listener for another window does not count

    shell.events.listen("main", std::string(k_close_requested), EventTarget::any(), 2);
    shell.host.run_posted();
    shell.host.evaluated.clear();
    EXPECT_TRUE(requests.hold("main"));
    shell.host.run_posted();
    ASSERT_EQ(shell.host.evaluated.size(), 1u);
    EXPECT_NE(shell.host.evaluated[0].script.find("shell://close-requested"), std::string::npos);
    // The page cannot close its window; the user's second request does.
    EXPECT_FALSE(requests.hold("main"));

    // A new document starts afresh.
    requests.reset("main");
    // The listener is still registered, so clearing the earlier hold is enough for a new one.
    EXPECT_TRUE(requests.hold("main"));
    // The listeners go first and the hold is cleared after them, so the refusal below can only
    // come from nobody listening.
    shell.events.forget_webview("main");
    requests.reset("main");
    EXPECT_FALSE(requests.hold("main"));
}

}  // namespace
}  // namespace velmora::shell
