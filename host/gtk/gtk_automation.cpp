// WebDriver support: with SHELL_WEBVIEW_AUTOMATION set to "true" when the web view is created,
// WebKitWebDriver may start a session that drives the main window's web view.
#include <cstdlib>
#include <cstring>

#include "host/gtk/gtk_host.hpp"

namespace velmora::host::gtk {
namespace {

constexpr const char* k_automation_variable = "SHELL_WEBVIEW_AUTOMATION";

// The session drives the window the application already shows; it opens no windows of its own.
WebKitWebView* on_session_wants_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<GtkHost*>(data)->automation_web_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    // A WebDriver client asks for this name as the session's browser name.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, k_automation_browser_name);
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_session_wants_web_view), data);
}

}  // namespace

bool automation_requested() {
    const char* value = std::getenv(k_automation_variable);
    return value != nullptr && std::strcmp(value, "true") == 0;
}

void allow_automation(WebKitWebContext* context, GtkHost* host) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), host);
}

}  // namespace velmora::host::gtk
