#pragma once
// The GTK 3 + WebKitGTK backend: owns the windows and web views, all on the main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/world_messages.hpp"
#include "host/gtk/gobject_ptr.hpp"
#include "host/gtk/gtk_desktop.hpp"
#include "host/host.hpp"
#include "host/page_recovery.hpp"

namespace velmora::host::gtk {

struct WindowState;

struct GdkEventFree {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
using GdkEventPtr = std::unique_ptr<GdkEvent, GdkEventFree>;

// The host::Window operations of one window (gtk_window_ops.cpp).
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
    void close() override;

  private:
    WindowState& m_state;
};

struct WindowState {
    WindowState() = default;
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;
    // The content manager may outlive this record inside the web view: stop its signals first.
    ~WindowState();

    // Reports a window event to the core.
    void report(const WindowEvent& event) const {
        if (hooks.window_event) hooks.window_event(label, event);
    }

    std::string label;
    GtkWindow* window = nullptr;             // owned by GTK's list of toplevels until destroyed
    GtkWidget* layout = nullptr;             // the window's child: the menu bar above the web view
    WebKitWebView* webview = nullptr;        // a child of `layout`
    GtkWidget* menu_bar = nullptr;           // a child of `layout` while the window has a menu
    GObjectPtr<GtkAccelGroup> accelerators;  // the menu bar's keyboard shortcuts
    GObjectPtr<WebKitUserContentManager> content;
    WebViewHooks hooks;
    NativeWindow native{*this};
    bool drag_drop_enabled = true;
    // The bridge's script world's messages, which count only from the current document: told of
    // each commit, until the new document names itself.
    bridge::WorldMessages messages;
    // The web view's last button press until its button goes up: a menu the page asks for while
    // the button is still held is popped up as that press's menu.
    GdkEventPtr button_press;

    // What was last reported, so that only changes reach the page.
    PhysicalSize reported_size;
    PhysicalPosition reported_position;
    int reported_scale = 0;
    Theme reported_theme = Theme::Light;
    // A file drag over the web view, which the shell takes instead of the page.
    struct FileDrag {
        bool active = false;
        bool entered = false;  // drag-enter went out; it waits for the drag source's paths
        bool dropping = false;
        std::vector<std::string> paths;
        PhysicalPosition position;
        unsigned leave_source = 0;  // the deferred drag-leave, see gtk_window_events.cpp
    } drag;
    // What the window does when its page fails (gtk_page_recovery.cpp).
    struct Recovery {
        CrashLoopGuard crashes;
        RetryBackoff backoff;
        GtkWidget* bar = nullptr;  // the failure and its Retry button, above the web view
        GtkWidget* text = nullptr;
        GtkWidget* retry = nullptr;
        // The address that could not be loaded, while the failure shows; empty after a crash.
        std::string failed_address;
        bool showing = false;
        unsigned retry_source = 0;          // the next automatic retry of a failed load
        unsigned long network_handler = 0;  // on the network monitor, which outlives the window
    } recovery;
};

class GtkHost;

// Menu bars and popups (gtk_menus.cpp).
class GtkMenus final : public Menus {
  public:
    explicit GtkMenus(GtkHost& host) : m_host(host) {}
    Status set_menu_bar(const std::string& window_label,
                        std::optional<std::vector<MenuNode>> items) override;
    Status popup(const std::string& window_label, std::vector<MenuNode> items,
                 std::optional<PhysicalPosition> at) override;

  private:
    GtkHost& m_host;
};

class GtkHost final : public Host {
  public:
    explicit GtkHost(bool runtime_available) : m_runtime_available(runtime_available) {}
    ~GtkHost() override;

    void post(std::function<void()> task) override;
    Status create_window(const WindowSetup& setup, WebViewHooks hooks) override;
    void evaluate_script(const std::string& webview_label, const std::string& script) override;
    bool has_webview(const std::string& webview_label) const override;
    Window* window(const std::string& label) override;
    bool on_loop_thread() const override;
    Desktop& desktop() override { return m_desktop; }
    Menus* menus() override { return &m_menus; }
    Status toggle_devtools(const std::string& webview_label) override;
    bool hand_over_to_running_instance(const std::string& instance_name) override;
    int run(std::function<void()> ready) override;
    // Brings every window to the front (a second launch asks for it).
    void present_windows();

    WindowState* find_window(const std::string& label);

    // Signal handlers reach the host through these.
    WindowState* find_by_webview(WebKitWebView* webview);
    std::vector<std::string> window_labels() const override;
    // The web view an automation session drives: the main window's, or none.
    WebKitWebView* automation_web_view();
    void forget_window(GtkWindow* window);

  private:
    Result<WebKitWebContext*> context_for(const WindowSetup& setup);

    bool m_runtime_available;
    std::thread::id m_loop_thread = std::this_thread::get_id();
    std::map<std::string, std::unique_ptr<WindowState>> m_windows;
    GObjectPtr<WebKitWebContext> m_context;
    bool m_automation = false;
    std::string m_context_folder;
    GtkDesktop m_desktop;
    GtkMenus m_menus{*this};
    // The session bus connection that holds this process's instance name, and the object that
    // answers later launches (gtk_single_instance.cpp).
    GObjectPtr<GDBusConnection> m_instance_bus;
    unsigned m_instance_object = 0;
};

// Parts of window creation, one file each.
Result<GtkWindow*> create_native_window(const manifest::WindowRecord& record,
                                        const std::vector<std::uint8_t>& icon_rgba, int icon_size);
Result<GObjectPtr<WebKitWebContext>> create_web_context(
    const std::string& data_folder, const std::optional<std::string>& proxy_url);
void register_bridge_scheme(WebKitWebContext* context, GtkHost* host);
void apply_webview_settings(WebKitWebView* webview, const manifest::WindowRecord& record);
void write_console_to_stderr(WebKitWebView* webview);
void show_missing_runtime_dialog();
// Connects the signals that become window events, and the shell's handling of file drops.
void connect_window_events(WindowState& state);
// Keeps the web view's last button press for the menus popped up while it is held.
void track_button_presses(WindowState& state);
// Reloads a page whose web process crashed, shows a page that failed or could not be loaded
// natively above the web view with a Retry button, and retries a failed load by itself.
void connect_page_recovery(WindowState& state);
// Ctrl with +, - and 0, and Ctrl with the wheel, zoom the page when `enabled`.
void connect_zoom_hotkeys(WebKitWebView* webview, bool enabled);
// The desktop's light or dark preference.
Theme desktop_theme();

// The name under which the application presents itself to WebDriver sessions.
inline constexpr const char* k_automation_browser_name = "velmora-app";
bool automation_requested();
void allow_automation(WebKitWebContext* context, GtkHost* host);

}  // namespace velmora::host::gtk
