#include "host/gtk/gtk_host.hpp"

#include <utility>

#include "host/platform.hpp"

namespace velmora::host::gtk {
namespace {

constexpr const char* k_missing_runtime =
    "Could not find the webview runtime, make sure it is installed";

gboolean run_task(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (!state->hooks.posted_message) return;
    GCharPtr text(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
    state->hooks.posted_message(state->label, text ? text.get() : "", state->committed_url);
}

void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(webview);
    static_cast<WindowState*>(data)->committed_url = uri ? uri : "";
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // TRUE keeps the window: the page listens for the close request and decides.
    return state->hooks.hold_close && state->hooks.hold_close(state->label) ? TRUE : FALSE;
}

void on_destroy(GtkWidget* widget, gpointer data) {
    static_cast<GtkHost*>(data)->forget_window(GTK_WINDOW(widget));
}

// Links opened by the page in a new browsing context are not followed inside the application.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

}  // namespace

GtkHost::~GtkHost() {
    // Destroying a window calls back into forget_window: take the records out first.
    auto windows = std::move(m_windows);
    m_windows.clear();
    for (auto& [label, state] : windows) {
        if (state->window) gtk_widget_destroy(GTK_WIDGET(state->window));
    }
}

void GtkHost::post(std::function<void()> task) {
    // Always queued, never run inline: the task runs on the event-loop thread once the loop
    // turns, whichever thread posts it.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                    delete_task);
}

Result<WebKitWebContext*> GtkHost::context_for(const WindowSetup& setup) {
    if (!m_context) {
        auto created = create_web_context(setup.data_folder, setup.record.proxy_url);
        if (!created) return fail(created.error());
        m_context = std::move(created).value();
        m_context_folder = setup.data_folder;
        register_bridge_scheme(m_context.get(), this);
    }
    return m_context.get();
}

Status GtkHost::create_window(const WindowSetup& setup, WebViewHooks hooks) {
    if (m_windows.count(setup.record.label) != 0)
        return fail("failed to create window: a window labelled " + setup.record.label +
                    " already exists");
    auto created = create_native_window(setup.record, setup.icon_rgba, setup.icon_size);
    if (!created) return fail(created.error());
    GtkWindow* window = *created;

    if (!m_runtime_available) {
        show_missing_runtime_dialog();
        gtk_widget_destroy(GTK_WIDGET(window));
        return fail(k_missing_runtime);
    }
    auto context = context_for(setup);
    if (!context) {
        gtk_widget_destroy(GTK_WIDGET(window));
        return fail(context.error());
    }

    auto state = std::make_unique<WindowState>();
    state->label = setup.record.label;
    state->window = window;
    state->hooks = std::move(hooks);
    state->content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    for (const std::string& source : setup.document_start_scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(state->content.get(), script);
        webkit_user_script_unref(script);
    }
    g_signal_connect(state->content.get(),
                     (std::string("script-message-received::") + k_message_handler_name).c_str(),
                     G_CALLBACK(on_script_message), state.get());
    webkit_user_content_manager_register_script_message_handler(state->content.get(),
                                                                k_message_handler_name);

    GtkWidget* webview =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", *context,
                                "user-content-manager", state->content.get(), nullptr));
    if (webview == nullptr) {
        gtk_widget_destroy(GTK_WIDGET(window));
        return fail("failed to create webview: WebKitGTK error: no web view");
    }
    state->webview = WEBKIT_WEB_VIEW(webview);
    apply_webview_settings(state->webview, setup.record);
    g_signal_connect(webview, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), state.get());
    gtk_container_add(GTK_CONTAINER(window), webview);

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), state.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);

    webkit_web_view_load_uri(state->webview, setup.first_url.c_str());
    gtk_widget_show(webview);
    if (setup.record.visible) gtk_widget_show(GTK_WIDGET(window));
    if (setup.record.focus) gtk_widget_grab_focus(webview);

    m_windows[state->label] = std::move(state);
    return Ok{};
}

void GtkHost::evaluate_script(const std::string& webview_label, const std::string& script) {
    auto found = m_windows.find(webview_label);
    if (found == m_windows.end() || found->second->webview == nullptr) return;
    webkit_web_view_evaluate_javascript(found->second->webview, script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

bool GtkHost::has_webview(const std::string& webview_label) const {
    auto found = m_windows.find(webview_label);
    return found != m_windows.end() && found->second->webview != nullptr;
}

WindowState* GtkHost::find_by_webview(WebKitWebView* webview) {
    for (auto& [label, state] : m_windows) {
        if (state->webview == webview) return state.get();
    }
    return nullptr;
}

void GtkHost::forget_window(GtkWindow* window) {
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->second->window == window) {
            m_windows.erase(it);
            break;
        }
    }
    // The last window is gone: nothing holds the exit back.
    if (m_windows.empty()) gtk_main_quit();
}

int GtkHost::run(std::function<void()> ready) {
    post(std::move(ready));
    gtk_main();
    return 0;
}

}  // namespace velmora::host::gtk
