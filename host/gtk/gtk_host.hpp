#pragma once
// The GTK 3 + WebKitGTK backend: owns the windows and web views, all on the main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "host/gtk/gobject_ptr.hpp"
#include "host/host.hpp"

namespace velmora::host::gtk {

struct WindowState {
    WindowState() = default;
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;
    // The content manager may outlive this record inside the web view: stop its signals first.
    ~WindowState() {
        if (content) g_signal_handlers_disconnect_by_data(content.get(), this);
    }

    std::string label;
    GtkWindow* window = nullptr;       // owned by GTK's list of toplevels until destroyed
    WebKitWebView* webview = nullptr;  // a child of `window`
    // The address of the document the web view shows. The engine's own URI changes as soon as
    // a navigation starts, while the old document still runs and can still post.
    std::string committed_url;
    GObjectPtr<WebKitUserContentManager> content;
    WebViewHooks hooks;
};

class GtkHost final : public Host {
  public:
    explicit GtkHost(bool runtime_available) : m_runtime_available(runtime_available) {}
    ~GtkHost() override;

    void post(std::function<void()> task) override;
    Status create_window(const WindowSetup& setup, WebViewHooks hooks) override;
    void evaluate_script(const std::string& webview_label, const std::string& script) override;
    bool has_webview(const std::string& webview_label) const override;
    int run(std::function<void()> ready) override;

    // Signal handlers reach the host through these.
    WindowState* find_by_webview(WebKitWebView* webview);
    void forget_window(GtkWindow* window);

  private:
    Result<WebKitWebContext*> context_for(const WindowSetup& setup);

    bool m_runtime_available;
    std::map<std::string, std::unique_ptr<WindowState>> m_windows;
    GObjectPtr<WebKitWebContext> m_context;
    std::string m_context_folder;
};

// Parts of window creation, one file each.
Result<GtkWindow*> create_native_window(const manifest::WindowRecord& record,
                                        const std::vector<std::uint8_t>& icon_rgba, int icon_size);
Result<GObjectPtr<WebKitWebContext>> create_web_context(
    const std::string& data_folder, const std::optional<std::string>& proxy_url);
void register_bridge_scheme(WebKitWebContext* context, GtkHost* host);
void apply_webview_settings(WebKitWebView* webview, const manifest::WindowRecord& record);
void show_missing_runtime_dialog();

}  // namespace velmora::host::gtk
