/*
 * Checks how scripts bound for a page are gathered and handed to the host. Joining packs small
 * scripts into one text up to a size limit, and collapsing turns a run of identical repeatable
 * scripts into one with a count. The delivery object queues scripts for each web view and
 * evaluates them at the host's next turn, or sooner when a reply has to go out. In all of this the
 * order within a web view must hold.
 */
#include "shell/page_delivery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tests/unit/shell/fake_host.hpp"

namespace velmora::shell {
namespace {

// The expected form of a script inside a joined text. The catch keeps an exception in one script
// from stopping those after it, and the line break keeps a trailing // comment from swallowing the
// closing brace.
std::string wrapped(const std::string& script) {
    return "try{" + script + "\n}catch(e){}\n";
}

TEST(JoinScripts, JoinsSmallScriptsAndLeavesLargeOnesAlone) {
    const std::string big(100, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> scripts;
        std::vector<std::string> texts;
    };
    // The limit is three wrapped "a()", 3 × 20 = 60 characters. Five such scripts therefore split
    // into three, exactly at the limit, and two, while the 100 characters of `big` go alone. A
    // script with no neighbour to join stays unwrapped.
    const std::vector<Case> cases = {
        {"one", {"a()"}, {"a()"}},
        {"one too large to join", {big}, {big}},
        {"several", {"a()", "b() // note"}, {wrapped("a()") + wrapped("b() // note")}},
        {"a large one between",
         {"a()", "b()", big, "c()", "d()"},
         {wrapped("a()") + wrapped("b()"), big, wrapped("c()") + wrapped("d()")}},
        {"single ones around a large one", {"a()", big, "c()"}, {"a()", big, "c()"}},
        {"more than one join holds",
         {"a()", "b()", "c()", "d()", "e()"},
         {wrapped("a()") + wrapped("b()") + wrapped("c()"), wrapped("d()") + wrapped("e()")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(join_scripts(c.scripts, 3 * wrapped("a()").size()), c.texts) << c.name;
    }
}

TEST(CollapseRepeats, WritesEachRunOfOneRepeatableScriptOnceWithItsCount) {
    using Queued = std::variant<std::string, RepeatableScript>;
    const RepeatableScript a{"f([1", "])"};
    const RepeatableScript b{"f([2", "])"};
    // Differs from `a` only in its tail, which is enough to end a run.
    const RepeatableScript a_closed_otherwise{"f([1", "]);"};
    struct Case {
        const char* name;
        std::vector<Queued> queued;
        std::vector<std::string> scripts;
    };
    // The count goes between the two parts: three times "f([1" and "])" gives "f([1,3])". A single
    // one carries no count.
    const std::vector<Case> cases = {
        {"alone, as it is", {a}, {"f([1])"}},
        {"a run", {a, a, a}, {"f([1,3])"}},
        {"another text ends a run",
         {a, a, b, a_closed_otherwise},
         {"f([1,2])", "f([2])", "f([1]);"}},
        {"a plain script ends a run", {a, "g()", a, a}, {"f([1])", "g()", "f([1,2])"}},
    };
    for (const Case& c : cases) EXPECT_EQ(collapse_repeats(c.queued), c.scripts) << c.name;
}

TEST(PageDelivery, EvaluatesWhatEachWebViewWasSentAtTheNextTurnInOrder) {
    testing::FakeHost host;
    PageDelivery delivery(host);
    delivery.evaluate("main", "m1()");
    delivery.evaluate("side", "s1()");
    std::thread worker([&] { delivery.evaluate("main", "m2()"); });
    // Joining the thread before the next call fixes the order as m1, m2, m3.
    worker.join();
    delivery.evaluate("main", "m3()");
    EXPECT_TRUE(host.evaluated.empty());
    // Four scripts for two web views share a single posted turn.
    EXPECT_EQ(host.posted(), 1u);

    host.run_posted();
    ASSERT_EQ(host.evaluated.size(), 2u);
    EXPECT_EQ(host.evaluated[0].webview, "main");
    EXPECT_EQ(host.evaluated[0].script, wrapped("m1()") + wrapped("m2()") + wrapped("m3()"));
    EXPECT_EQ(host.evaluated[1].webview, "side");
    EXPECT_EQ(host.evaluated[1].script, "s1()");

    // A delivery after the turn waits for the next one.
    delivery.evaluate("main", "m4()");
    EXPECT_EQ(host.posted(), 1u);
    host.run_posted();
    ASSERT_EQ(host.evaluated.size(), 3u);
    EXPECT_EQ(host.evaluated[2].script, "m4()");

    // Before an endpoint reply, what is queued goes at once; the posted turn finds nothing.
    delivery.evaluate("main", "m5()");
    delivery.evaluate_queued();
    ASSERT_EQ(host.evaluated.size(), 4u);
    EXPECT_EQ(host.evaluated[3].script, "m5()");
    host.run_posted();
    EXPECT_EQ(host.evaluated.size(), 4u);

    // A reply goes at once, behind what is queued, with nothing left for the next turn.
    delivery.evaluate("main", "m6()");
    delivery.evaluate_now("main", "reply()");
    ASSERT_EQ(host.evaluated.size(), 5u);
    // The queued script and the reply are joined into one evaluation, with the queued one first.
    EXPECT_EQ(host.evaluated[4].script, wrapped("m6()") + wrapped("reply()"));
    host.run_posted();
    EXPECT_EQ(host.evaluated.size(), 5u);
}

}  // namespace
}  // namespace velmora::shell
