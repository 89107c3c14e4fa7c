/*
 * Decides from recent crash times and a growing wait when a page is tried again.
 */
#include "host/page_recovery.hpp"

#include <algorithm>

namespace velmora::host {

bool CrashLoopGuard::reload_after_crash(RecoveryClock::time_point now) {
    while (!m_crashes.empty() && now - m_crashes.front() >= m_period) m_crashes.pop_front();
    m_crashes.push_back(now);
    // With the default limit of 3, the fourth crash within 60 seconds gives false.
    return m_crashes.size() <= m_limit;
}

std::chrono::milliseconds RetryBackoff::next() {
    const auto wait = m_next;
    m_next = std::min(m_next * 2, m_longest);
    return wait;
}

}  // namespace velmora::host
