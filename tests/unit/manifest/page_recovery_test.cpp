/*
 * Checks the two policies that decide when a broken page is loaded again: a guard that refuses
 * reloads once crashes come too close together, and a wait that grows between retries. Times are
 * passed to the guard as arguments, so no test sleeps.
 */
#include "host/page_recovery.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using velmora::host::CrashLoopGuard;
using velmora::host::RecoveryClock;
using velmora::host::RetryBackoff;

TEST(CrashLoopGuard, ReloadsUntilTooManyCrashesFallWithinThePeriod) {
    struct Case {
        const char* name;
        std::vector<RecoveryClock::duration> crashes;  // since the start
        bool last_reloads;
    };
    // Three crashes within 60 seconds still reload and a fourth does not. The edge is exact: with
    // crashes at 0, 10 and 20, one at 59 is refused, but at 60 the first no longer counts.
    const std::vector<Case> cases = {
        {"first crash", {0s}, true},
        {"third within the period", {0s, 10s, 20s}, true},
        {"fourth within the period", {0s, 10s, 20s, 59s}, false},
        {"fourth after the first has aged out", {0s, 10s, 20s, 60s}, true},
        {"spread out", {0s, 61s, 122s, 183s, 244s}, true},
        {"a burst after a quiet spell", {0s, 100s, 101s, 102s, 103s}, false},
    };
    for (const Case& c : cases) {
        CrashLoopGuard guard;
        const RecoveryClock::time_point start{};
        bool reloads = true;
        // The guard keeps state between calls, so each crash is fed in order and only the last
        // answer is compared.
        for (const auto at : c.crashes) reloads = guard.reload_after_crash(start + at);
        EXPECT_EQ(reloads, c.last_reloads) << c.name;
    }
}

TEST(CrashLoopGuard, ARetryByTheUserStartsTheCountAfresh) {
    CrashLoopGuard guard;
    const RecoveryClock::time_point start{};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(guard.reload_after_crash(start + i * 1s));
    ASSERT_FALSE(guard.reload_after_crash(start + 4s));
    // Still refused while the crashes keep coming...
    ASSERT_FALSE(guard.reload_after_crash(start + 5s));
    // The earlier crashes are still less than 60 seconds old at 6s, so only forgive() can make the
    // next reload succeed.
    guard.forgive();
    EXPECT_TRUE(guard.reload_after_crash(start + 6s));
}

TEST(RetryBackoff, DoublesUpToTheLongestWaitAndRestarts) {
    RetryBackoff backoff(500ms, 4000ms);
    std::vector<std::chrono::milliseconds> waits;
    for (int i = 0; i < 6; ++i) waits.push_back(backoff.next());
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{500ms, 1000ms, 2000ms, 4000ms, 4000ms,
                                                             4000ms}));
    // The wait has reached its 4000ms cap by now; restart() brings it back to the first value, not
    // to half.
    backoff.restart();
    EXPECT_EQ(backoff.next(), 500ms);
}

}  // namespace
