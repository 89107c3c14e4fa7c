// The web view's engine side: its profile folder, proxy and settings.
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>

#include "host/gtk/gtk_host.hpp"
#include "manifest/permissions/content_origin.hpp"
#include "support/url.hpp"

namespace velmora::host::gtk {
namespace {

// Only http and socks5 URLs take effect. With no URL, one that does not parse, or another scheme
// such as https, the manager keeps its default proxy settings and the caller is told nothing.
void set_proxy(WebKitWebsiteDataManager* manager, const std::optional<std::string>& proxy_url) {
    if (!proxy_url) return;
    const auto url = Url::parse(*proxy_url);
    if (!url || (url->scheme() != "http" && url->scheme() != "socks5")) return;
    // The null list means no host bypasses the proxy.
    WebKitNetworkProxySettings* settings =
        webkit_network_proxy_settings_new(url->str().c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(
        manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
}

// The shell's own content origin serves no page of the application: its asset table is empty.
void answer_content_request(WebKitURISchemeRequest* request, gpointer) {
    // WebKit does not take the error over, so it is freed here once the request is finished.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

}  // namespace

Result<GObjectPtr<WebKitWebContext>> create_web_context(
    const std::string& data_folder, const std::optional<std::string>& proxy_url) {
    // Without its folder the engine would run on with nothing persisted and the page would lose
    // its stored data on every start, silently: refuse to start instead.
    if (g_mkdir_with_parents(data_folder.c_str(), 0700) != 0) {
        const int reason = errno;
        return fail("failed to create webview: cannot create the data folder " + data_folder +
                    ": " + g_strerror(reason));
    }
    const std::string cache_folder = data_folder + "/cache";
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
        webkit_website_data_manager_new("base-data-directory", data_folder.c_str(),
                                        "base-cache-directory", cache_folder.c_str(), nullptr));
    set_proxy(manager.get(), proxy_url);
    // Without a file of their own the page's cookies live only as long as the process.
    const std::string cookie_file = data_folder + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookie_file.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    auto context = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
    webkit_web_context_register_uri_scheme(context.get(), manifest::k_content_scheme,
                                           answer_content_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, manifest::k_content_scheme);
    return context;
}

// The settings object belongs to the web view, so changes apply directly and nothing is released
// here.
void apply_webview_settings(WebKitWebView* webview, const manifest::WindowRecord& record) {
    WebKitSettings* settings = webkit_web_view_get_settings(webview);
    webkit_settings_set_enable_javascript(settings, !record.javascript_disabled);
    webkit_settings_set_enable_developer_extras(settings, record.devtools.value_or(false));
    if (record.user_agent) webkit_settings_set_user_agent(settings, record.user_agent->c_str());
    if (record.background_color) {
        const auto& color = *record.background_color;
        // GdkRGBA channels run from 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
        const GdkRGBA rgba{color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                           color.alpha / 255.0};
        webkit_web_view_set_background_color(webview, &rgba);
    } else if (record.transparent) {
        // Reached only without a background colour, which wins when both are set.
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(webview, &clear);
    }
}

void write_console_to_stderr(WebKitWebView* webview) {
    // The engine writes console messages to the standard output of the web process, which
    // inherits this process's. The application writes nothing there itself, so pointing it at
    // standard error, once and before any page loads, puts them beside its own diagnostics.
    static const bool redirected = dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
    if (!redirected) return;
    webkit_settings_set_enable_write_console_messages_to_stdout(
        webkit_web_view_get_settings(webview), TRUE);
}

}  // namespace velmora::host::gtk
