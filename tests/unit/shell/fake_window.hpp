/*
 * Code under test reads the window through the host interface, and most answers are fixed values
 * that tests can compare against. State changes through the two public flags: toggle_maximize()
 * flips one, and snapshot() reports both.
 */
#pragma once
// A window that answers from fields the test sets.
#include <optional>
#include <string>
#include <vector>

#include "host/window.hpp"

namespace velmora::shell::testing {

class FakeWindow final : public host::Window {
  public:
    explicit FakeWindow(std::string label) : m_label(std::move(label)) {}
    const std::string& label() const override { return m_label; }
    // The numbers describe a consistent frame: the content starts 10 right and 30 below the outer
    // corner, and 10 more on the right and bottom make 800 x 600 into 820 x 640. `resizable` also
    // decides `maximizable`.
    host::WindowSnapshot snapshot() const override {
        host::WindowSnapshot s;
        s.inner_size = {800, 600};
        s.outer_size = {820, 640};
        s.inner_position = {110, 130};
        s.outer_position = {100, 100};
        s.scale_factor = 2.0;
        s.focused = true;
        s.theme = host::Theme::Dark;
        s.title = "Velmora";
        s.maximized = maximized;
        s.visible = true;
        s.decorated = true;
        s.resizable = resizable;
        s.maximizable = resizable;
        s.minimizable = true;
        s.enabled = true;
        return s;
    }
    std::vector<host::Monitor> monitors() const override { return k_monitors; }
    std::optional<host::Monitor> current_monitor() const override { return k_monitors[1]; }
    // Lets a test see how a caller handles a system that names no primary monitor.
    std::optional<host::Monitor> primary_monitor() const override { return std::nullopt; }
    host::PhysicalPosition cursor_position() const override { return {-5, 7}; }
    void toggle_maximize() override { maximized = !maximized; }
    void close() override {}

    bool maximized = false;
    bool resizable = true;
    inline static const std::vector<host::Monitor> k_monitors = {
        {"Left", {1920, 1080}, {0, 0}, 1.0},
        {"", {2560, 1440}, {1920, 0}, 2.0},
    };

  private:
    std::string m_label;
};

}  // namespace velmora::shell::testing
