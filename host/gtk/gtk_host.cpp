#include "host/gtk/gtk_host.hpp"

#include <glib-unix.h>

#include <csignal>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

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

// The engine's way back to one posted message. The page's world waits on nothing: a reply that
// never comes (the call's document went) is answered by the engine itself, without a value, once
// the last reference goes. Released on the event-loop thread whichever thread lets go last.
class ScriptMessageReply {
  public:
    ScriptMessageReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)),
          m_context(GObjectPtr<JSCContext>::ref(context)),
          m_loop_thread(std::this_thread::get_id()) {}
    ScriptMessageReply(const ScriptMessageReply&) = delete;
    ScriptMessageReply& operator=(const ScriptMessageReply&) = delete;
    ~ScriptMessageReply() {
        if (std::this_thread::get_id() == m_loop_thread) {
            webkit_script_message_reply_unref(m_reply);
            return;
        }
        // The context's reference goes with the reply, both on the loop.
        struct Held {
            WebKitScriptMessageReply* reply;
            JSCContext* context;
        };
        auto held = std::make_unique<Held>(Held{m_reply, m_context.release()});
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) {
                std::unique_ptr<Held> released(static_cast<Held*>(data));
                webkit_script_message_reply_unref(released->reply);
                g_object_unref(released->context);
                return G_SOURCE_REMOVE;
            },
            held.release(), nullptr);
    }

    // Event-loop thread only.
    void send(const std::string& text) const {
        GBytes* bytes = g_bytes_new(text.data(), text.size());
        JSCValue* value = jsc_value_new_string_from_bytes(m_context.get(), bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(m_reply, value);
        g_object_unref(value);
    }

  private:
    WebKitScriptMessageReply* m_reply;
    GObjectPtr<JSCContext> m_context;
    std::thread::id m_loop_thread;
};

// Only the bridge's script world can post here, and always a string, which
// bridge/world_messages.hpp reads. Only a message is answered through `reply`; the engine answers
// the others, and a message that does not count, without a value.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (!jsc_value_is_string(value)) return TRUE;
    GCharPtr owned(jsc_value_to_string(value));
    bridge::WorldMessage message = state->messages.read(owned ? owned.get() : "");
    if (auto* tickets = std::get_if<bridge::AnnouncedTickets>(&message)) {
        if (state->hooks.body_tickets)
            state->hooks.body_tickets(state->label, std::move(tickets->tickets));
    } else if (auto* posted = std::get_if<bridge::PostedMessage>(&message)) {
        if (state->hooks.posted_message) {
            auto answer =
                std::make_shared<const ScriptMessageReply>(reply, jsc_value_get_context(value));
            state->hooks.posted_message(
                state->label, std::move(posted->message), std::move(posted->page_url),
                [answer](std::string reply_text) { answer->send(reply_text); });
        }
    }
    return TRUE;
}

void add_scripts(WebKitUserContentManager* content, const std::vector<std::string>& sources,
                 const char* world, WebKitUserContentInjectedFrames frames) {
    for (const std::string& source : sources) {
        // The page's own world has no name, and the function for named worlds refuses none.
        WebKitUserScript* script =
            world ? webkit_user_script_new_for_world(source.c_str(), frames,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                     world, nullptr, nullptr)
                  : webkit_user_script_new(source.c_str(), frames,
                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                           nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* state = static_cast<WindowState*>(data);
    state->messages.forget_document();
    if (state->hooks.document_committed) state->hooks.document_committed(state->label);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // TRUE keeps the window: the page listens for the close request and decides.
    return state->hooks.hold_close && state->hooks.hold_close(state->label) ? TRUE : FALSE;
}

void on_destroyed(GtkWidget*, gpointer data) {
    WindowEvent event;
    event.kind = WindowEvent::Kind::Destroyed;
    static_cast<WindowState*>(data)->report(event);
}

void on_destroy(GtkWidget* widget, gpointer data) {
    static_cast<GtkHost*>(data)->forget_window(GTK_WINDOW(widget));
}

// The end of the session (SIGTERM from the session manager or the system's shutdown, SIGHUP when
// the session's terminal goes) is a close request to every window, like the close button.
gboolean on_end_of_session(gpointer data) {
    auto* host = static_cast<GtkHost*>(data);
    std::vector<std::string> labels = host->window_labels();
    // Before the first window exists there is nothing to ask: the session ends the loop.
    if (labels.empty() && gtk_main_level() > 0) gtk_main_quit();
    for (const std::string& label : labels) {
        if (Window* window = host->window(label)) window->close();
    }
    return G_SOURCE_CONTINUE;
}

// The engine asks to close the web view (an automation session ends, for one): its window goes.
void on_webview_close(WebKitWebView*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (state->window) gtk_widget_destroy(GTK_WIDGET(state->window));
}

// Links opened by the page in a new browsing context are not followed inside the application.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

}  // namespace

GtkHost::~GtkHost() {
    if (m_instance_object != 0)
        g_dbus_connection_unregister_object(m_instance_bus.get(), m_instance_object);
    // Destroying a window calls back into forget_window: take the records out first.
    auto windows = std::move(m_windows);
    m_windows.clear();
    for (auto& [label, state] : windows) {
        if (state->window) gtk_widget_destroy(GTK_WIDGET(state->window));
    }
}

WebKitWebView* GtkHost::automation_web_view() {
    const auto main = m_windows.find("main");
    return main == m_windows.end() ? nullptr : main->second->webview;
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
        m_automation = automation_requested();
        if (m_automation) allow_automation(m_context.get(), this);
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
    state->drag_drop_enabled = setup.record.drag_drop_enabled;
    state->hooks = std::move(hooks);
    state->content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    add_scripts(state->content.get(), setup.every_frame_scripts, nullptr,
                WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    add_scripts(state->content.get(), setup.document_start_scripts, nullptr,
                WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    add_scripts(state->content.get(), setup.bridge_world_scripts, k_bridge_script_world,
                WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    g_signal_connect(
        state->content.get(),
        (std::string("script-message-with-reply-received::") + k_message_handler_name).c_str(),
        G_CALLBACK(on_script_message), state.get());
    // Registered in the bridge's world alone: no script of the page, and no frame, can post. The
    // replies to calls go back the way each message came, to the document that posted it.
    webkit_user_content_manager_register_script_message_handler_with_reply(
        state->content.get(), k_message_handler_name, k_bridge_script_world);

    // The context (made above) decides whether this web view may be automated.
    GtkWidget* webview = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", *context, "user-content-manager",
                     state->content.get(), "is-controlled-by-automation", m_automation, nullptr));
    if (webview == nullptr) {
        gtk_widget_destroy(GTK_WIDGET(window));
        return fail("failed to create webview: WebKitGTK error: no web view");
    }
    state->webview = WEBKIT_WEB_VIEW(webview);
    apply_webview_settings(state->webview, setup.record);
    if (setup.console_to_stderr) write_console_to_stderr(state->webview);
    connect_zoom_hotkeys(state->webview, setup.record.zoom_hotkeys_enabled);
    g_signal_connect(webview, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), state.get());
    g_signal_connect(webview, "close", G_CALLBACK(on_webview_close), state.get());
    // A box from the start, so that a menu bar can come and go above the web view later.
    state->layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(state->layout), webview, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), state->layout);

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), state.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), state.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
    connect_window_events(*state);
    track_button_presses(*state);
    connect_page_recovery(*state);

    webkit_web_view_load_uri(state->webview, setup.first_url.c_str());
    gtk_widget_show(webview);
    gtk_widget_show(state->layout);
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

WindowState* GtkHost::find_window(const std::string& label) {
    auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : found->second.get();
}

Status GtkHost::toggle_devtools(const std::string& webview_label) {
    WindowState* state = find_window(webview_label);
    if (!state || !state->webview) return fail("webview not found: " + webview_label);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(state->webview);
    // The inspector has a web view of its own only while it is open.
    if (webkit_web_inspector_get_web_view(inspector) != nullptr)
        webkit_web_inspector_close(inspector);
    else
        webkit_web_inspector_show(inspector);
    return Ok{};
}

Window* GtkHost::window(const std::string& label) {
    auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : &found->second->native;
}

bool GtkHost::on_loop_thread() const {
    return std::this_thread::get_id() == m_loop_thread;
}

std::vector<std::string> GtkHost::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& entry : m_windows) labels.push_back(entry.first);
    return labels;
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
            const auto state = std::move(it->second);
            m_windows.erase(it);
            if (state->hooks.webview_closed) state->hooks.webview_closed(state->label);
            break;
        }
    }
    // The last window is gone: nothing holds the exit back.
    if (m_windows.empty()) gtk_main_quit();
}

int GtkHost::run(std::function<void()> ready) {
    post(std::move(ready));
    const guint term = g_unix_signal_add(SIGTERM, on_end_of_session, this);
    const guint hangup = g_unix_signal_add(SIGHUP, on_end_of_session, this);
    gtk_main();
    g_source_remove(term);
    g_source_remove(hangup);
    return 0;
}

}  // namespace velmora::host::gtk
