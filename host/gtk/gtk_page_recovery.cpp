// A page that fails: its web process crashes, or it cannot be loaded. The window reloads a
// crashed page, retries a page that could not be loaded, and shows either failure in a bar of
// its own above the web view, never as a page: the application serves no page of its own.
#include <string>
#include <utility>

#include "host/gtk/gtk_host.hpp"

namespace velmora::host::gtk {
namespace {

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "was ended by the application";
        case WEBKIT_WEB_PROCESS_CRASHED:
        default:
            return "crashed";
    }
}

void hide_failure(WindowState& state) {
    auto& recovery = state.recovery;
    if (recovery.retry_source != 0) g_source_remove(std::exchange(recovery.retry_source, 0));
    recovery.failed_address.clear();
    recovery.showing = false;
    if (recovery.bar) gtk_widget_hide(recovery.bar);
}

void try_again(WindowState& state) {
    auto& recovery = state.recovery;
    if (recovery.failed_address.empty()) {
        hide_failure(state);
        webkit_web_view_reload(state.webview);
        return;
    }
    // A page that could not be loaded keeps its bar until a page commits, so a failure that
    // persists is reported once.
    if (recovery.retry_source != 0) g_source_remove(std::exchange(recovery.retry_source, 0));
    const std::string address = recovery.failed_address;
    webkit_web_view_load_uri(state.webview, address.c_str());
}

void on_retry_clicked(GtkButton*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    state->recovery.crashes.forgive();
    state->recovery.backoff.restart();
    try_again(*state);
}

void show_failure(WindowState& state, const std::string& text) {
    auto& recovery = state.recovery;
    if (!recovery.bar) {
        recovery.bar = gtk_info_bar_new();
        gtk_info_bar_set_message_type(GTK_INFO_BAR(recovery.bar), GTK_MESSAGE_ERROR);
        recovery.text = gtk_label_new(nullptr);
        gtk_label_set_line_wrap(GTK_LABEL(recovery.text), TRUE);
        gtk_label_set_xalign(GTK_LABEL(recovery.text), 0);
        gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(recovery.bar))),
                          recovery.text);
        recovery.retry = gtk_info_bar_add_button(GTK_INFO_BAR(recovery.bar), "_Retry", 0);
        g_signal_connect(recovery.retry, "clicked", G_CALLBACK(on_retry_clicked), &state);
        // Packed from the end after the web view, so it sits right above it, below a menu bar.
        gtk_box_pack_end(GTK_BOX(state.layout), recovery.bar, FALSE, FALSE, 0);
        gtk_widget_show_all(recovery.bar);
    }
    gtk_label_set_text(GTK_LABEL(recovery.text), text.c_str());
    gtk_widget_show(recovery.bar);
    // Enter retries at once.
    gtk_widget_grab_focus(recovery.retry);
    recovery.showing = true;
}

gboolean on_retry_due(gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    state->recovery.retry_source = 0;
    try_again(*state);
    return G_SOURCE_REMOVE;
}

void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    auto& recovery = state->recovery;
    const bool reload = recovery.crashes.reload_after_crash(RecoveryClock::now());
    if (state->hooks.page_process_ended)
        state->hooks.page_process_ended(state->label, termination_reason(reason), reload);
    hide_failure(*state);
    if (reload)
        webkit_web_view_reload(webview);
    else
        show_failure(*state, k_crash_loop_text);
}

// Failures that are no failure of the page: a load that another one replaced, or one that a
// navigation policy or a download took over.
bool page_failed(const GError* error) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return false;
    return error->domain != WEBKIT_POLICY_ERROR && error->domain != WEBKIT_PLUGIN_ERROR &&
           error->domain != WEBKIT_DOWNLOAD_ERROR;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* address, GError* error,
                        gpointer data) {
    if (!page_failed(error)) return FALSE;
    auto* state = static_cast<WindowState*>(data);
    auto& recovery = state->recovery;
    if (!recovery.showing || recovery.failed_address.empty()) {
        if (state->hooks.load_failed)
            state->hooks.load_failed(state->label, address, error->message);
        hide_failure(*state);
        show_failure(*state, k_load_failure_text + std::string(error->message));
    }
    recovery.failed_address = address;
    if (recovery.retry_source != 0) g_source_remove(recovery.retry_source);
    const auto wait = recovery.backoff.next();
    recovery.retry_source = g_timeout_add(static_cast<guint>(wait.count()), on_retry_due, state);
    // TRUE: the engine shows no error page of its own.
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* state = static_cast<WindowState*>(data);
    state->recovery.backoff.restart();
    hide_failure(*state);
}

// The network came back: a page that could not be loaded is tried again at once.
void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (!available || !state->recovery.showing || state->recovery.failed_address.empty()) return;
    state->recovery.backoff.restart();
    try_again(*state);
}

}  // namespace

void connect_page_recovery(WindowState& state) {
    g_signal_connect(state.webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     &state);
    g_signal_connect(state.webview, "load-failed", G_CALLBACK(on_load_failed), &state);
    g_signal_connect(state.webview, "load-changed", G_CALLBACK(on_load_changed), &state);
    state.recovery.network_handler = g_signal_connect(
        g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), &state);
}

}  // namespace velmora::host::gtk
