#pragma once
// A host without a window system: records the scripts it is asked to evaluate and runs posted
// tasks when the test says so.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host.hpp"
#include "tests/unit/shell/recording_desktop.hpp"

namespace velmora::shell::testing {

struct Evaluated {
    std::string webview;
    std::string script;
};

class FakeHost final : public host::Host {
  public:
    void post(std::function<void()> task) override { m_posted.push_back(std::move(task)); }
    Status create_window(const host::WindowSetup&, host::WebViewHooks) override { return Ok{}; }
    void evaluate_script(const std::string& webview, const std::string& script) override {
        evaluated.push_back({webview, script});
    }
    bool has_webview(const std::string&) const override { return true; }
    host::Window* window(const std::string& label) override {
        for (auto& window : windows)
            if (window->label() == label) return window.get();
        return nullptr;
    }
    std::vector<std::string> window_labels() const override {
        std::vector<std::string> labels;
        for (const auto& window : windows) labels.push_back(window->label());
        return labels;
    }
    bool on_loop_thread() const override { return std::this_thread::get_id() == loop_thread; }
    host::Desktop& desktop() override { return desktop_double; }
    int run(std::function<void()> ready) override {
        ready();
        return 0;
    }

    void run_posted() {
        while (!m_posted.empty()) {
            auto task = std::move(m_posted.front());
            m_posted.pop_front();
            task();
        }
    }
    std::size_t posted() const { return m_posted.size(); }

    std::thread::id loop_thread = std::this_thread::get_id();
    std::vector<Evaluated> evaluated;
    RecordingDesktop desktop_double;
    // Windows the commands can reach; none unless a test adds one.
    std::vector<std::unique_ptr<host::Window>> windows;

  private:
    std::deque<std::function<void()>> m_posted;
};

}  // namespace velmora::shell::testing
