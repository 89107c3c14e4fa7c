/*
 * Code under test calls these doubles through the host interfaces, and the test then reads what
 * they recorded from their public fields. A posted task is only queued: it runs when the test
 * calls run_posted() or run_posted_until(), so a test has to do that before it looks for the
 * task's effects. The records grow until the test clears them. Calls with nothing to record, such
 * as create_window(), simply report success.
 */
#pragma once
// A host without a window system: records the scripts it is asked to evaluate and runs posted
// tasks on the test's thread when the test says so.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host.hpp"
#include "tests/unit/shell/posted_tasks.hpp"
#include "tests/unit/shell/recording_desktop.hpp"

namespace velmora::shell::testing {

// Records what the core asks the backend to show.
class RecordingMenus final : public host::Menus {
  public:
    // Without a value the window's entry is erased, so `bars` holds just the windows that have a
    // menu bar. An empty list is a value and is stored.
    Status set_menu_bar(const std::string& window_label,
                        std::optional<std::vector<host::MenuNode>> items) override {
        if (items)
            bars[window_label] = std::move(*items);
        else
            bars.erase(window_label);
        // Counts removals as well as settings, so a test can tell a repeated update from none.
        ++bar_updates;
        return Ok{};
    }
    Status popup(const std::string& window_label, std::vector<host::MenuNode> items,
                 std::optional<host::PhysicalPosition> at) override {
        popups.push_back({window_label, std::move(items), at});
        return Ok{};
    }

    struct Popup {
        std::string window;
        std::vector<host::MenuNode> items;
        std::optional<host::PhysicalPosition> at;
    };
    std::map<std::string, std::vector<host::MenuNode>> bars;
    int bar_updates = 0;
    std::vector<Popup> popups;
};

struct Evaluated {
    std::string webview;
    std::string script;
};

class FakeHost final : public host::Host {
  public:
    void post(std::function<void()> task) override { tasks.post(std::move(task)); }
    Status create_window(const host::WindowSetup&, host::WebViewHooks) override { return Ok{}; }
    void evaluate_script(const std::string& webview, const std::string& script) override {
        evaluated.push_back({webview, script});
    }
    // Every label counts as present, so code that asks first goes on to send its script.
    bool has_webview(const std::string&) const override { return true; }
    // The pointer stays owned by `windows` and is valid while the window is in there; an unknown
    // label gives null.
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
    // Starts as the thread that creates the host; a test can store another id to play a caller off
    // the loop.
    bool on_loop_thread() const override { return std::this_thread::get_id() == loop_thread; }
    host::Desktop& desktop() override { return desktop_double; }
    host::Menus* menus() override { return has_menus ? &menus_double : nullptr; }
    Status toggle_devtools(const std::string& webview) override {
        devtools_toggled.push_back(webview);
        return Ok{};
    }
    // There is no loop: it calls `ready` once and returns, and posted tasks go on waiting.
    int run(std::function<void()> ready) override {
        ready();
        return 0;
    }

    void run_posted() { tasks.run_posted(); }
    bool run_posted_until(const std::function<bool()>& done, std::chrono::seconds timeout) {
        return tasks.run_posted_until(done, timeout);
    }
    std::size_t posted() const { return tasks.posted(); }

    std::thread::id loop_thread = std::this_thread::get_id();
    std::vector<Evaluated> evaluated;
    RecordingDesktop desktop_double;
    RecordingMenus menus_double;
    bool has_menus = true;  // false: a backend without native menus
    std::vector<std::string> devtools_toggled;
    // Windows the commands can reach; none unless a test adds one.
    std::vector<std::unique_ptr<host::Window>> windows;

  private:
    PostedTasks tasks;
};

}  // namespace velmora::shell::testing
