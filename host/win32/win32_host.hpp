#pragma once
// The Win32 + WebView2 backend: owns the windows and web views, all on the main thread.
#include <windows.h>
// after windows.h
#include <dwmapi.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "host/host.hpp"
#include "host/win32/network_monitor.hpp"
#include "host/win32/webview2_binding.hpp"
#include "host/win32/win32_desktop.hpp"
#include "host/win32/win32_menus.hpp"

namespace velmora::host::win32 {

struct WindowState;

// The host::Window operations of one window (window_ops.cpp).
class NativeWindow final : public host::Window {
  public:
    explicit NativeWindow(WindowState& state) : m_state(state) {}

    const std::string& label() const override;
    WindowSnapshot snapshot() const override;

    // What a snapshot holds, one by one.
    PhysicalSize inner_size() const;
    PhysicalSize outer_size() const;
    PhysicalPosition inner_position() const;
    PhysicalPosition outer_position() const;
    double scale_factor() const;
    bool is_focused() const;
    Theme theme() const;
    std::string title() const;
    bool is_maximized() const;
    bool is_minimized() const;
    bool is_fullscreen() const;
    bool is_visible() const;
    bool is_decorated() const;
    bool is_resizable() const;
    bool is_maximizable() const;
    bool is_minimizable() const;
    bool is_closable() const;
    bool is_enabled() const;
    bool is_always_on_top() const;
    std::vector<Monitor> monitors() const override;
    std::optional<Monitor> current_monitor() const override;
    std::optional<Monitor> primary_monitor() const override;
    PhysicalPosition cursor_position() const override;
    void toggle_maximize() override;
    // Resizes the content area; for the tests of the window's scale.
    void set_inner_size(PhysicalSize size);
    void close() override;

    // Covers the window's monitor without a frame, or restores the frame and the size it had.
    void set_fullscreen(bool on);

  private:
    WindowState& m_state;
};

// The window manager's calls that set how a frame looks, replaceable so that tests can see
// what was asked: wine accepts them and shows nothing of them.
struct FrameCalls {
    HRESULT(WINAPI* set_attribute)(HWND, DWORD, LPCVOID, DWORD) = &DwmSetWindowAttribute;
    HRESULT(WINAPI* extend_frame)(HWND, const MARGINS*) = &DwmExtendFrameIntoClientArea;
};

struct WindowState {
    WindowState() = default;
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;
    ~WindowState();

    void report(const WindowEvent& event) const {
        if (hooks.window_event) hooks.window_event(label, event);
    }

    class Win32Host* host = nullptr;
    std::string label;
    HWND hwnd = nullptr;
    HICON icon = nullptr;         // owned; the window shows it as its small and large icon
    HBRUSH background = nullptr;  // owned; the record's background colour, if it gives one
    bool closable = true;
    // The content area's size limits from the window record, in logical pixels.
    struct Limits {
        std::optional<LONG> min_width, min_height, max_width, max_height;
    } limits;
    // Fullscreen: the style and placement to return to.
    bool fullscreen = false;
    LONG_PTR windowed_style = 0;
    RECT windowed_rect{};
    // The frame's theme: the record's, or the system's (followed as it changes) when it has none.
    std::optional<Theme> fixed_theme;
    // The record's `transparent`: behind the web view the window paints only black, which the
    // window manager leaves clear.
    bool transparent = false;
    FrameCalls frame_calls;
    WebViewHooks hooks;
    NativeWindow native{*this};
    std::unique_ptr<WebViewBinding> webview;
    std::unique_ptr<NativeMenu> menu_bar;
    // The failure bar above the web view (failure_bar.cpp); child windows of `hwnd`, and their
    // font at the DPI it was made for.
    struct Failure {
        struct DeleteFont {
            void operator()(HFONT font) const { DeleteObject(font); }
        };
        HWND text = nullptr;
        HWND retry = nullptr;
        std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteFont> font;
        UINT font_dpi = 0;
        bool showing = false;
    } failure;

    // What was last reported, so that only changes reach the page.
    PhysicalSize reported_size;
    PhysicalPosition reported_position;
    Theme reported_theme = Theme::Light;
};

class Win32Host final : public Host {
  public:
    Win32Host(bool runtime_available, HWND task_window);
    ~Win32Host() override;

    void post(std::function<void()> task) override;
    Status create_window(const WindowSetup& setup, WebViewHooks hooks) override;
    void evaluate_script(const std::string& webview_label, const std::string& script) override;
    bool has_webview(const std::string& webview_label) const override;
    Window* window(const std::string& label) override;
    std::vector<std::string> window_labels() const override;
    bool on_loop_thread() const override;
    Desktop& desktop() override { return m_desktop; }
    Menus* menus() override { return &m_menus; }
    bool hand_over_to_running_instance(const std::string& instance_name) override;
    int run(std::function<void()> ready) override;

    // The message a later launch broadcasts to bring this process's windows to the front; 0
    // until this process has claimed its instance name.
    UINT present_message() const { return m_present_message; }

    // Called by the window procedure when a window has been destroyed.
    void forget_window(HWND hwnd);
    // Runs the tasks posted so far (the task window's message).
    void run_posted_tasks();

  private:
    void network_came_back();

    bool m_runtime_available;
    HWND m_task_window;
    std::thread::id m_loop_thread = std::this_thread::get_id();
    std::mutex m_tasks_lock;
    std::deque<std::function<void()>> m_tasks;
    std::map<std::string, std::unique_ptr<WindowState>> m_windows;
    Win32Desktop m_desktop;
    Win32Menus m_menus{[this](const std::string& label) -> WindowState* {
        auto found = m_windows.find(label);
        return found == m_windows.end() ? nullptr : found->second.get();
    }};
    // Held for the life of the process: its existence tells later launches that one runs.
    struct HandleClose {
        void operator()(HANDLE handle) const { CloseHandle(handle); }
    };
    std::unique_ptr<void, HandleClose> m_instance_mutex;
    UINT m_present_message = 0;
    // Last, so that it goes first: no connectivity event arrives once the windows are going.
    std::unique_ptr<NetworkMonitor> m_network;
};

// Parts of window creation, one file each.
Result<HWND> create_native_window(const manifest::WindowRecord& record, WindowState& state,
                                  const std::vector<std::uint8_t>& icon_rgba, int icon_size);
// Shows a created window as its record asks (visible, focused, maximized, fullscreen).
void show_native_window(WindowState& state, const manifest::WindowRecord& record);
void show_missing_runtime_dialog();
// The record of one of the backend's own windows; nullptr for any other window.
WindowState* window_state_of(HWND hwnd);
// Fits the web view, and the failure bar while it shows, to the window's client area.
void layout_window(WindowState& state);
RECT webview_bounds(const WindowState& state);
// The failure bar of the window, for its web view binding.
FailureDisplay failure_display(WindowState& state);
// The system's light or dark preference for applications.
Theme system_theme();

// The message posted to the task window when tasks are queued.
inline constexpr UINT k_run_tasks_message = WM_APP + 1;
// The failure bar's Retry button, and the timer of an automatic retry.
inline constexpr int k_retry_button_id = 1001;
inline constexpr UINT_PTR k_retry_timer_id = 1;

}  // namespace velmora::host::win32
