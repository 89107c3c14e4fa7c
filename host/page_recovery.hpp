#pragma once
// When a window gives its page another try: after the page's web process crashed, and while
// the page cannot be loaded at all. Plain logic, shared by every backend.
#include <chrono>
#include <cstddef>
#include <deque>

namespace velmora::host {

using RecoveryClock = std::chrono::steady_clock;

// What the window shows, beside a Retry button, when its page keeps crashing or cannot be
// loaded (followed by the engine's reason).
inline constexpr const char* k_crash_loop_text =
    "The page stopped working several times in a row and was not loaded again.";
inline constexpr const char* k_load_failure_text = "The page could not be loaded: ";

// A crashed page is reloaded, unless it has crashed more than `limit` times within `period`:
// then reloading would only crash it again, and the window shows the failure instead.
class CrashLoopGuard {
  public:
    static constexpr std::size_t k_default_limit = 3;
    static constexpr std::chrono::seconds k_default_period{60};

    explicit CrashLoopGuard(std::size_t limit = k_default_limit,
                            RecoveryClock::duration period = k_default_period)
        : m_limit(limit), m_period(period) {}

    // Counts a crash at `now`; true while the page may be reloaded after it.
    bool reload_after_crash(RecoveryClock::time_point now);
    // The user asked for another try: the crashes before it no longer count.
    void forgive() { m_crashes.clear(); }

  private:
    std::size_t m_limit;
    RecoveryClock::duration m_period;
    std::deque<RecoveryClock::time_point> m_crashes;
};

// The waits between automatic retries of a page that cannot be loaded: doubling from `first` up
// to `longest`, so that a front end that comes back is found within `longest`.
class RetryBackoff {
  public:
    static constexpr std::chrono::milliseconds k_default_first{500};
    static constexpr std::chrono::milliseconds k_default_longest{4000};

    explicit RetryBackoff(std::chrono::milliseconds first = k_default_first,
                          std::chrono::milliseconds longest = k_default_longest)
        : m_first(first), m_longest(longest), m_next(first) {}

    // The wait before the next retry.
    std::chrono::milliseconds next();
    // A load succeeded (or the network came back): the next failure starts from `first` again.
    void restart() { m_next = m_first; }

  private:
    std::chrono::milliseconds m_first;
    std::chrono::milliseconds m_longest;
    std::chrono::milliseconds m_next;
};

}  // namespace velmora::host
