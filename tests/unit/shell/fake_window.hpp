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
    host::PhysicalSize inner_size() const override { return {800, 600}; }
    host::PhysicalSize outer_size() const override { return {820, 640}; }
    host::PhysicalPosition inner_position() const override { return {110, 130}; }
    host::PhysicalPosition outer_position() const override { return {100, 100}; }
    double scale_factor() const override { return 2.0; }
    bool is_focused() const override { return true; }
    host::Theme theme() const override { return host::Theme::Dark; }
    std::string title() const override { return "Velmora"; }
    bool is_maximized() const override { return maximized; }
    bool is_minimized() const override { return false; }
    bool is_fullscreen() const override { return false; }
    bool is_visible() const override { return true; }
    bool is_decorated() const override { return true; }
    bool is_resizable() const override { return resizable; }
    bool is_maximizable() const override { return resizable; }
    bool is_minimizable() const override { return true; }
    bool is_closable() const override { return false; }
    bool is_enabled() const override { return true; }
    bool is_always_on_top() const override { return false; }
    std::vector<host::Monitor> monitors() const override { return k_monitors; }
    std::optional<host::Monitor> current_monitor() const override { return k_monitors[1]; }
    std::optional<host::Monitor> primary_monitor() const override { return std::nullopt; }
    host::PhysicalPosition cursor_position() const override { return {-5, 7}; }
    void set_inner_size(host::PhysicalSize) override {}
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
