// The bridge floors: the least a GTK 3 + WebKitGTK program must do to answer page requests, on
// a custom scheme and through the web view's message channel. The bridge benchmark compares the
// app's two transports against these, so they stay bare on purpose: one window, one web view,
// no script in the page's world, a handler for "floor" that echoes every POST body back as it
// came (with the one header the page's fetch needs to read it), and a message handler "floor"
// that answers each posted text with one evaluated call of the page's window.__floorReply(<text>).
//
// For large replies to small requests, GET floor://localhost/sized/<n> answers a JSON string of
// n bytes, and the message handler "floorsized" answers {"id":i,"size":n} with
// window.__floorReply({"id":i,"body":<the same string>}).
//
// The two-world floor: a script in a world of its own takes each "__FLOOR_CALL__" event of the
// page (detail: id + a line break + a JSON body), fetches the echo with it from its own world
// and hands the text back in a "__FLOOR_REPLY__" event (detail: id + a line break + the text).
// That is the least any design pays that keeps a secret out of the page's world: two event
// crossings around the same fetch.
//
// Usage: floor_scheme <url>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* k_scheme = "floor";

constexpr const char* k_world_script = R"js('use strict'
;(function () {
  const reply = (detail) =>
    window.dispatchEvent(new CustomEvent('__FLOOR_REPLY__', { detail }))
  window.addEventListener('__FLOOR_CALL__', (event) => {
    const call = event.detail
    const cut = call.indexOf('\n')
    const id = call.slice(0, cut)
    fetch('floor://localhost/greet', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: call.slice(cut + 1)
    })
      .then((response) => response.text())
      .then((text) => reply(id + '\n' + text))
  })
})()
)js";

// A JSON string of exactly `size` bytes (at least two).
std::string json_string_of(long size) {
    return '"' + std::string(size > 2 ? static_cast<std::size_t>(size - 2) : 0, 'x') + '"';
}

GBytes* read_body(WebKitURISchemeRequest* request) {
    GByteArray* body = g_byte_array_new();
    if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
        guint8 chunk[64 * 1024];
        gssize got = 0;
        while ((got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr)) > 0)
            g_byte_array_append(body, chunk, static_cast<guint>(got));
        g_object_unref(stream);
    }
    return g_byte_array_free_to_bytes(body);
}

void answer(WebKitURISchemeRequest* request, GBytes* body, const char* content_type) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    soup_message_headers_append(headers, "Content-Type", content_type);
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // The echo's POSTs, which the bridge is measured against, never look at the path.
    const char* path =
        g_strcmp0(method, "GET") == 0 ? webkit_uri_scheme_request_get_path(request) : nullptr;
    if (path != nullptr && g_str_has_prefix(path, "/sized/")) {
        const std::string text = json_string_of(std::atol(path + 7));
        GBytes* body = g_bytes_new(text.data(), text.size());
        answer(request, body, "application/json");
        g_bytes_unref(body);
        return;
    }
    if (method == nullptr || g_strcmp0(method, "POST") != 0) {
        GBytes* empty = g_bytes_new_static("", 0);
        answer(request, empty, "text/plain");
        g_bytes_unref(empty);
        return;
    }
    const char* content_type = nullptr;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
        content_type = soup_message_headers_get_one(headers, "Content-Type");
    GBytes* body = read_body(request);
    answer(request, body, content_type != nullptr ? content_type : "application/octet-stream");
    g_bytes_unref(body);
}

// The page posts JSON text; the answer is that text evaluated as the argument of the page's
// reply function, the least a reply through script evaluation can be.
void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer web_view) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    std::string script = "window.__floorReply(";
    script += text;
    script += ')';
    g_free(text);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(web_view), script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void on_sized_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                      gpointer web_view) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    long id = 0;
    long size = 0;
    const bool read = std::sscanf(text, "{\"id\":%ld,\"size\":%ld}", &id, &size) == 2;
    g_free(text);
    if (!read) return;
    const std::string script = "window.__floorReply({\"id\":" + std::to_string(id) +
                               ",\"body\":" + json_string_of(size) + "})";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(web_view), script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <url>\n", argc > 0 ? argv[0] : "floor_scheme");
        return 2;
    }
    gtk_init(&argc, &argv);

    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, k_scheme, on_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, k_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, k_scheme);

    // GTK owns the toplevel and the window owns its child, so destroying the window frees both.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* world_script = webkit_user_script_new_for_world(
        k_world_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, "floor-world", nullptr, nullptr);
    webkit_user_content_manager_add_script(content, world_script);
    webkit_user_script_unref(world_script);
    GtkWidget* web_view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                  "user-content-manager", content, nullptr));
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_message), web_view);
    webkit_user_content_manager_register_script_message_handler(content, "floor");
    g_signal_connect(content, "script-message-received::floorsized", G_CALLBACK(on_sized_message),
                     web_view);
    webkit_user_content_manager_register_script_message_handler(content, "floorsized");
    g_object_unref(content);  // the web view holds it
    gtk_container_add(GTK_CONTAINER(window), web_view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), argv[1]);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
