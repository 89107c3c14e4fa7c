#pragma once
// The tasks a test host's event loop has been posted, from any thread, run when the test says.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace velmora::shell::testing {

class PostedTasks {
  public:
    void post(std::function<void()> task) {
        const std::scoped_lock lock(m_mutex);
        m_posted.push_back(std::move(task));
        m_woken.notify_all();
    }
    void run_posted() {
        while (auto task = next()) (*task)();
    }
    // Runs tasks as they are posted, as the event loop would, until `done()` holds after one of
    // them; false when `timeout` passed first.
    bool run_posted_until(const std::function<bool()>& done, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            std::unique_lock lock(m_mutex);
            if (!m_woken.wait_until(lock, deadline, [&] { return !m_posted.empty(); }))
                return false;
            lock.unlock();
            run_posted();
        }
        return true;
    }
    std::size_t posted() const {
        const std::scoped_lock lock(m_mutex);
        return m_posted.size();
    }

  private:
    std::optional<std::function<void()>> next() {
        const std::scoped_lock lock(m_mutex);
        if (m_posted.empty()) return std::nullopt;
        auto task = std::move(m_posted.front());
        m_posted.pop_front();
        return task;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_woken;
    std::deque<std::function<void()>> m_posted;
};

}  // namespace velmora::shell::testing
