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
// The two-world floors: a script in a world of its own takes the page's calls, each an event
// whose detail is id + a line break + a JSON body, and hands every answer back in a
// "__FLOOR_REPLY__" event (detail: id + a line break + the text). That is the least any design
// pays that keeps a secret out of the page's world: two event crossings around the same call.
// - "__FLOOR_CALL__": the echo fetched from that world.
// - "__FLOOR_HEADER_CALL__": the same fetch with the request headers the bridge's key holder
//   sends to its endpoint: the same names, in the same order, with values of the same lengths.
// - "__FLOOR_POST__": the detail posted as it is to "floorworld", a message handler that exists
//   in that world alone, and answered with one call of that world's window.__floorReply(<the
//   detail as a JSON string>), evaluated in that world.
// - "__FLOOR_REPLY_POST__": the same post to "floorworldreply", answered with the same text
//   through the engine's reply channel for script messages, as the bridge answers its posts.
//
// Usage: floor_scheme <url>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/protocol.hpp"

namespace {

constexpr const char* k_scheme = "floor";

constexpr const char* k_world = "floor-world";
constexpr const char* k_world_handler = "floorworld";
constexpr const char* k_world_reply_handler = "floorworldreply";

// The endpoint's request headers in the header floor, as the key holder writes them (lower-case
// names): a callback and an error id (random 32-bit numbers, ten digits for most), the invoke key
// (20 characters) and a body ticket (32 hex digits), made per call as the key holder makes them.
constexpr const char* k_world_script = R"js('use strict'
;(function () {
  const reply = (detail) =>
    window.dispatchEvent(new CustomEvent('__FLOOR_REPLY__', { detail }))
  const fetchEcho = (id, body, headers) =>
    fetch('floor://localhost/greet', { method: 'POST', headers, body })
      .then((response) => response.text())
      .then((text) => reply(id + '\n' + text))
  const take = (type, send) =>
    window.addEventListener(type, (event) => {
      const call = event.detail
      const cut = call.indexOf('\n')
      send(call.slice(0, cut), call.slice(cut + 1))
    })
  take('__FLOOR_CALL__', (id, body) =>
    fetchEcho(id, body, { 'Content-Type': 'application/json' })
  )
  take('__FLOOR_HEADER_CALL__', (id, body) => {
    const callback = 4000000000 + 2 * id
    fetchEcho(id, body, {
      'content-type': 'application/json',
      '__CALLBACK_HEADER__': '' + callback,
      '__ERROR_HEADER__': '' + (callback + 1),
      '__INVOKE_KEY_HEADER__': 'k3Y.of-Twenty+Chars!',
      '__BODY_TICKET_HEADER__': '0123456789abcdef01234567' + callback.toString(16)
    })
  })
  const handler = window.webkit.messageHandlers.__WORLD_HANDLER__
  window.__floorReply = reply
  window.addEventListener('__FLOOR_POST__', (event) => handler.postMessage(event.detail))
  const replyHandler = window.webkit.messageHandlers.__WORLD_REPLY_HANDLER__
  window.addEventListener('__FLOOR_REPLY_POST__', (event) =>
    replyHandler.postMessage(event.detail).then(reply)
  )
})()
)js";

std::string lower_case(std::string_view name) {
    std::string lowered(name);
    for (char& c : lowered) c = g_ascii_tolower(c);
    return lowered;
}

// The world script with the bridge's header names and the world's handler filled in.
std::string world_script_text() {
    std::string script = k_world_script;
    const std::pair<std::string_view, std::string> names[] = {
        {"__CALLBACK_HEADER__", lower_case(velmora::bridge::k_callback_header)},
        {"__ERROR_HEADER__", lower_case(velmora::bridge::k_error_header)},
        {"__INVOKE_KEY_HEADER__", lower_case(velmora::bridge::k_invoke_key_header)},
        {"__BODY_TICKET_HEADER__", lower_case(velmora::bridge::k_body_ticket_header)},
        {"__WORLD_HANDLER__", k_world_handler},
        {"__WORLD_REPLY_HANDLER__", k_world_reply_handler},
    };
    for (const auto& [placeholder, value] : names)
        script.replace(script.find(placeholder), placeholder.size(), value);
    return script;
}

// `text` as a JSON string.
std::string json_quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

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

// A message from the floor's own world, answered in that world: the least reply through script
// evaluation that keeps the page's world out of the message channel.
void on_world_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                      gpointer web_view) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    const std::string script = "window.__floorReply(" + json_quoted(text) + ')';
    g_free(text);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(web_view), script.data(),
                                        static_cast<gssize>(script.size()), k_world, nullptr,
                                        nullptr, nullptr, nullptr);
}

// The same message answered through the reply channel: the text goes back as it came.
gboolean on_world_reply_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer) {
    if (!jsc_value_is_string(value)) return FALSE;
    char* text = jsc_value_to_string(value);
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
    g_free(text);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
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
        world_script_text().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, k_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, world_script);
    webkit_user_script_unref(world_script);
    GtkWidget* web_view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                  "user-content-manager", content, nullptr));
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_message), web_view);
    webkit_user_content_manager_register_script_message_handler(content, "floor");
    g_signal_connect(content, "script-message-received::floorsized", G_CALLBACK(on_sized_message),
                     web_view);
    webkit_user_content_manager_register_script_message_handler(content, "floorsized");
    g_signal_connect(content, (std::string("script-message-received::") + k_world_handler).c_str(),
                     G_CALLBACK(on_world_message), web_view);
    webkit_user_content_manager_register_script_message_handler_in_world(content, k_world_handler,
                                                                         k_world);
    g_signal_connect(
        content,
        (std::string("script-message-with-reply-received::") + k_world_reply_handler).c_str(),
        G_CALLBACK(on_world_reply_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, k_world_reply_handler, k_world);
    g_object_unref(content);  // the web view holds it
    gtk_container_add(GTK_CONTAINER(window), web_view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), argv[1]);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
