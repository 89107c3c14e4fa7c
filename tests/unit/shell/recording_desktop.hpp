/*
 * Records requests to open or show something and performs none of them. The overrides append their
 * arguments under one mutex and then answer with `open_result` or `outcome`, which the test
 * chooses. The readers return copies made under the same mutex, so a test can look while a worker
 * is still calling.
 */
#pragma once
// A desktop that records what it was asked to open or show, and answers as the test says.
#include <mutex>
#include <string>
#include <vector>

#include "host/desktop.hpp"

namespace velmora::shell::testing {

class RecordingDesktop final : public host::Desktop {
  public:
    // The mutex guards the records on the test's side, not these two answers, so set them before
    // another thread can make a call.
    Result<ShowOutcome> outcome = ShowOutcome::Shown;
    Status open_result = Ok{};

    struct Opened {
        std::string program;  // empty for the default handler
        std::string target;
        bool operator==(const Opened&) const = default;
    };

    Status open_default(const std::string& target) override {
        std::lock_guard lock(m_mutex);
        m_opened.push_back({"", target});
        return open_result;
    }
    Status open_with(const std::string& program, const std::string& target) override {
        std::lock_guard lock(m_mutex);
        m_opened.push_back({program, target});
        return open_result;
    }
    Result<ShowOutcome> show_items(const std::vector<std::string>& paths) override {
        std::lock_guard lock(m_mutex);
        m_shown.push_back(paths);
        return outcome;
    }

    std::vector<Opened> opened() const {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }
    std::vector<std::vector<std::string>> shown() const {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<Opened> m_opened;
    std::vector<std::vector<std::string>> m_shown;
};

}  // namespace velmora::shell::testing
