// Events: the name rule, target forms and which listeners a target reaches, the registry per
// web view, and the event plugin's commands as the page calls them.
#include <gtest/gtest.h>

#include "plugins/event/event_commands.hpp"
#include "shell/events/event_target.hpp"
#include "shell/events/listener_registry.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace velmora::shell {
namespace {

using bridge::Json;
using Kind = EventTarget::Kind;
using testing::ShellFixture;

// Letters means ASCII letters here, as the refused "ümlaut" shows. A refusal returns the fixed
// text followed by the name.
TEST(EventNames, AllowLettersDigitsAndFourMarksOnly) {
    // The empty name passes: the rule is about which characters occur and sets no minimum length.
    for (const char* name : {"shell://resize", "a-b/c:d_e", "Z9", ""})
        EXPECT_TRUE(check_event_name(name).ok()) << name;
    // One forbidden character is enough, wherever it stands in the name.
    for (const char* name : {"has space", "dot.ted", "ümlaut", "semi;", "quote'"}) {
        Status checked = check_event_name(name);
        ASSERT_FALSE(checked.ok()) << name;
        EXPECT_EQ(checked.error(),
                  std::string("only alphanumeric, '-', '/', ':', '_' permitted for event names: ") +
                      name);
    }
}

// Names and kinds come from the page and may be of any length, so an error text must not grow with
// them.
TEST(EventNames, QuoteOnlyTheStartOfALongNameOrKind) {
    const std::string long_text(100000, ' ');
    // For 100000 spaces the text quotes the first 256 and then gives the full length in bytes.
    const std::string cut = long_text.substr(0, 256) + "... (100000 bytes)";
    EXPECT_EQ(check_event_name(long_text).error(),
              "only alphanumeric, '-', '/', ':', '_' permitted for event names: " + cut);
    // Compared by its start only, because this text goes on after the quoted kind.
    EXPECT_TRUE(as_event_target(Json{{"kind", long_text}})
                    .error()
                    .starts_with("unknown event target kind `" + cut + "`"));
}

// Each case is read from JSON and, if accepted, written back and read again. An empty `read` means
// that the form must be refused.
TEST(EventTargets, ReadEveryFormAndRefuseTheRest) {
    struct Case {
        const char* json;
        std::optional<EventTarget> read;
    };
    // App drops a label it is given, a bare string stands for AnyLabel, and Window without a label
    // is refused. Kinds are case-sensitive, so "window" is not "Window".
    const Case cases[] = {
        {R"({"kind":"Any"})", EventTarget{Kind::Any, ""}},
        {R"({"kind":"App","label":"ignored"})", EventTarget{Kind::App, ""}},
        {R"({"kind":"AnyLabel","label":"main"})", EventTarget{Kind::AnyLabel, "main"}},
        {R"({"kind":"Window","label":"main"})", EventTarget{Kind::Window, "main"}},
        {R"({"kind":"Webview","label":"w"})", EventTarget{Kind::Webview, "w"}},
        {R"({"kind":"WebviewWindow","label":"w"})", EventTarget{Kind::WebviewWindow, "w"}},
        {R"("main")", EventTarget{Kind::AnyLabel, "main"}},
        {R"({"kind":"Window"})", std::nullopt},
        {R"({"kind":"window","label":"main"})", std::nullopt},
        {R"({"label":"main"})", std::nullopt},
        {R"(5)", std::nullopt},
    };
    for (const Case& c : cases) {
        Result<EventTarget> read = as_event_target(Json::parse(c.json));
        // Comparing the two flags catches a wrong refusal as well as a wrong acceptance, and stops
        // before a result without a value is read.
        ASSERT_EQ(read.ok(), c.read.has_value()) << c.json;
        if (!c.read) continue;
        EXPECT_EQ(*read, *c.read) << c.json;
        // What to_json() writes has to be a form that as_event_target() accepts, with the same
        // kind and label.
        EXPECT_EQ(*as_event_target(to_json(*read)), *read) << c.json;
    }
}

// Any on either side matches everything, and App otherwise meets only App. Labelled kinds need
// equal labels; then AnyLabel and WebviewWindow match both Window and Webview, while Window and
// Webview do not match each other.
TEST(EventTargets, DecideWhichListenersAnEmissionReaches) {
    const EventTarget any{Kind::Any, ""};
    const EventTarget app{Kind::App, ""};
    const EventTarget label{Kind::AnyLabel, "main"};
    const EventTarget window{Kind::Window, "main"};
    const EventTarget webview{Kind::Webview, "main"};
    const EventTarget both{Kind::WebviewWindow, "main"};
    const EventTarget other{Kind::Window, "other"};
    struct Case {
        EventTarget emitted, listened;
        bool reaches;
    };
    // Each row is the emitted target, the target listened for, and whether the listener is
    // reached. {window, webview, false} has the label "main" on both sides, so there the kinds
    // alone decide.
    const Case cases[] = {
        {any, other, true},     {window, any, true},
        {app, app, true},       {app, window, false},
        {window, app, false},   {window, window, true},
        {window, other, false}, {label, window, true},
        {webview, label, true}, {window, webview, false},
        {both, window, true},   {webview, both, true},
        {label, other, false},  {EventTarget{Kind::AnyLabel, "other"}, other, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reaches(c.emitted, c.listened), c.reaches)
            << to_json(c.emitted) << " -> " << to_json(c.listened);
}

// The web view a listener lives in and the target it listens for are separate: `c` lives in "side"
// but listens for the window "main".
TEST(ListenerRegistry, KeepsListenersPerWebViewUntilRemovedOrForgotten) {
    ListenerRegistry registry;
    const auto a = registry.add("main", "e", EventTarget::any(), 10);
    const auto b = registry.add("main", "e", EventTarget::window("other"), 11);
    const auto c = registry.add("side", "e", EventTarget::window("main"), 12);
    registry.add("side", "f", EventTarget::any(), 13);
    EXPECT_NE(a, b);

    // `a` is reached through Any and `c` through the window "main"; `b` listens for "other" and
    // stays out. The result has one entry for each web view, holding the identifiers to call
    // there.
    auto reached = registry.reached("e", EventTarget::window("main"));
    ASSERT_EQ(reached.size(), 2u);
    EXPECT_EQ(reached[0].webview_label, "main");
    EXPECT_EQ(reached[0].ids, std::vector<std::uint32_t>{a});
    EXPECT_EQ(reached[1].ids, std::vector<std::uint32_t>{c});
    // An emission to Any also reaches `b`, and the identifiers come in the order they were added.
    EXPECT_EQ(registry.reached("e", EventTarget::any())[0].ids, (std::vector<std::uint32_t>{a, b}));

    registry.remove("main", "f", a);  // another event's name leaves it in place
    EXPECT_EQ(registry.size(), 4u);
    registry.remove("main", "e", a);
    // `c` still listens for this target, so listens() may well be true. What must not happen is
    // that the first entry is still that of "main"; the && reads the entry only if there is one.
    EXPECT_FALSE(registry.listens("e", EventTarget::window("main")) &&
                 registry.reached("e", EventTarget::window("main"))[0].webview_label == "main");
    // Both listeners of "side" go, whatever their event: of the three left after removing `a`,
    // only `b` remains.
    registry.forget_webview("side");
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_FALSE(registry.listens("e", EventTarget::window("main")));
    // `b` lives in "main" and was not touched by forgetting "side".
    EXPECT_TRUE(registry.listens("e", EventTarget::window("other")));
}

// 4294967295 is the largest 32-bit identifier and must be written unsigned, not as -1. The payload
// is JSON text already and goes in as it is, while the name is escaped here, even one that
// check_event_name() would refuse.
TEST(EmitScript, ListsEveryIdentifierAndWritesAnyNameAsJson) {
    const std::string call = "window.__internal_unstable_listeners_function_id__(";
    EXPECT_EQ(emit_script("a-b", "[1]", {0, 4294967295u, 7}),
              call + R"([{"event":"a-b","payload":[1]},[0,4294967295,7]]))");
    // Without identifiers the script still has its list, written as [].
    EXPECT_EQ(emit_script("say \"hi\"\n", "null", {}),
              call + R"([{"event":"say \"hi\"\n","payload":null},[]]))");
    // Run once, the repeatable form is the same script.
    const RepeatableScript repeatable = repeatable_emit_script("a-b", "[1]", {0, 7});
    EXPECT_EQ(repeatable.before + repeatable.after, emit_script("a-b", "[1]", {0, 7}));
}

// Runs the event plugin's command table against the fake host, so a test sees both the reply and
// the scripts sent to each web view.
class EventCommands : public ::testing::Test {
  protected:
    ShellFixture shell;
    // Built from shell.services, so `shell` has to be declared before it: members are initialised
    // in declaration order.
    bridge::CommandHandler handler = table_handler("event", event_commands(), shell.services);

    // For commands that answer at once: a call that is not taken or leaves no reply fails the
    // test. The empty reply returned then lets the rest of the test run on.
    bridge::Reply call(const char* command, Json args, const char* webview = "main") {
        auto outcome =
            shell.call(handler, std::string("plugin:event|") + command, std::move(args), webview);
        EXPECT_TRUE(outcome.taken && outcome.reply) << command;
        return outcome.reply.value_or(bridge::Reply{});
    }
    // Scripts may still wait in posted tasks, so these run first. Nothing is cleared: a second
    // call returns the earlier scripts again unless the test empties `evaluated` in between.
    std::vector<std::string> scripts_for(const std::string& webview) {
        shell.host.run_posted();
        std::vector<std::string> scripts;
        for (const auto& e : shell.host.evaluated)
            if (e.webview == webview) scripts.push_back(e.script);
        return scripts;
    }
};

TEST_F(EventCommands, ListenCreatesThePageEntryAndEmitsReachTheListenersOfEachWebView) {
    const bridge::Reply listened =
        call("listen", {{"event", "ping"}, {"target", {{"kind", "Any"}}}, {"handler", 77}});
    ASSERT_EQ(listened.kind, bridge::Reply::Kind::JsonSuccess);
    // The reply to listen is the bare listener identifier, which unlisten later takes as eventId.
    const auto id = static_cast<std::uint32_t>(std::stoul(listened.json));
    ASSERT_EQ(scripts_for("main").size(), 1u);
    // The script that creates the page's entry goes to the web view that called, and joins the new
    // identifier to the page's handler 77.
    EXPECT_EQ(scripts_for("main")[0], listen_script("ping", id, EventTarget::any(), 77));

    // Listens for the window "side" only, so the emission to "main" below must pass it by.
    const auto side_id = static_cast<std::uint32_t>(
        std::stoul(call("listen",
                        {{"event", "ping"},
                         {"target", {{"kind", "Window"}, {"label", "side"}}},
                         {"handler", 78}},
                        "side")
                       .json));
    // Drops the scripts of the two listen calls, so that the counts below are those of emissions
    // alone.
    shell.host.run_posted();
    shell.host.evaluated.clear();

    // The bare string is read as AnyLabel "main". The Any listener in "main" matches it and the
    // one for the window "side" does not, hence exactly one script.
    EXPECT_EQ(call("emit_to", {{"target", "main"}, {"event", "ping"}, {"payload", {1, 2}}}).json,
              "null");
    shell.host.run_posted();
    ASSERT_EQ(shell.host.evaluated.size(), 1u);
    EXPECT_EQ(shell.host.evaluated[0].script, emit_script("ping", "[1,2]", {id}));

    shell.host.evaluated.clear();
    call("emit", {{"event", "ping"}});  // everyone; no payload is null
    EXPECT_EQ(scripts_for("main"), std::vector<std::string>{emit_script("ping", "null", {id})});
    EXPECT_EQ(scripts_for("side"),
              std::vector<std::string>{emit_script("ping", "null", {side_id})});

    // Whatever unlisten itself sends is run and cleared before the next emission is counted.
    call("unlisten", {{"event", "ping"}, {"eventId", id}});
    shell.host.run_posted();
    shell.host.evaluated.clear();
    call("emit", {{"event", "ping"}, {"payload", "x"}});
    EXPECT_TRUE(scripts_for("main").empty());
    EXPECT_EQ(scripts_for("side").size(), 1u);
}

// A burst of one large payload reaches each web view as one script that holds the payload once
// and says how many emissions it stands for; another payload starts a script of its own.
TEST_F(EventCommands, ABurstOfOneLargePayloadGoesAsOneScriptWithItsCount) {
    // Registers a listener for Any in the given web view and returns its identifier, which the
    // expected scripts need.
    const auto listen = [&](const char* webview, std::uint32_t handler_id) {
        return static_cast<std::uint32_t>(std::stoul(
            call("listen",
                 {{"event", "big"}, {"target", {{"kind", "Any"}}}, {"handler", handler_id}},
                 webview)
                .json));
    };
    const std::uint32_t main_id = listen("main", 77);
    const std::uint32_t side_id = listen("side", 78);
    shell.host.run_posted();
    shell.host.evaluated.clear();

    // Larger than a join of scripts, so that each script is evaluated as it is.
    const std::string text(300 * 1024, 'x');
    // No posted task runs between these calls, so all the emissions are still waiting together and
    // equal ones can be folded. The fourth payload differs only in its last character, which must
    // be enough to keep it apart.
    for (int i = 0; i < 3; ++i) call("emit", {{"event", "big"}, {"payload", text}});
    call("emit", {{"event", "big"}, {"payload", text + "y"}});
    for (const auto& [webview, id] : {std::pair{"main", main_id}, std::pair{"side", side_id}}) {
        // The payload is the JSON string of `text`; a run of x needs no escaping, so adding the
        // quotes is enough.
        const RepeatableScript burst = repeatable_emit_script("big", '"' + text + '"', {id});
        // The count goes between the two halves, here ",3". The single emission that follows keeps
        // the plain form without a count, and the order of emissions is kept.
        EXPECT_EQ(scripts_for(webview),
                  (std::vector<std::string>{burst.before + ",3" + burst.after,
                                            emit_script("big", '"' + text + "y\"", {id})}))
            << webview;
    }
}

TEST_F(EventCommands, RefuseBadNamesAndTargetsWithTheirTexts) {
    // A failure text reaches the page as a JSON string, so the quotes belong to the expected
    // value.
    const std::string name_text =
        "\"only alphanumeric, '-', '/', ':', '_' permitted for event names: has space\"";
    EXPECT_EQ(
        call("listen", {{"event", "has space"}, {"target", {{"kind", "Any"}}}, {"handler", 1}})
            .json,
        name_text);
    EXPECT_EQ(call("emit", {{"event", "has space"}}).json, name_text);
    EXPECT_EQ(call("emit_to", {{"target", "main"}, {"event", "has space"}}).json, name_text);
    EXPECT_EQ(call("unlisten", {{"event", "has space"}, {"eventId", 1}}).json, name_text);
    EXPECT_EQ(call("emit_to", {{"target", {{"kind", "Nope"}}}, {"event", "ok"}}).kind,
              bridge::Reply::Kind::Failure);
    // The refused listen must not leave a listener behind.
    EXPECT_EQ(shell.events.listeners().size(), 0u);
}

}  // namespace
}  // namespace velmora::shell
