// The bridge endpoint's transport: WebKitGTK cannot intercept http://ipc.localhost, so the
// page reaches the endpoint through the custom scheme "ipc" (ipc://localhost/<command>).
#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/endpoint.hpp"
#include "host/gtk/gtk_host.hpp"

namespace velmora::host::gtk {
namespace {

constexpr const char* k_bridge_scheme = bridge::k_endpoint_scheme;

bridge::Headers read_headers(WebKitURISchemeRequest* request) {
    bridge::Headers headers;
    SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
    if (soup_headers == nullptr) return headers;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) headers.push_back({name, value});
    return headers;
}

// Stops reading as soon as the body is larger than `limit`, so an oversized body never sits
// in memory whole.
Result<bridge::Bytes> read_body(WebKitURISchemeRequest* request, std::size_t limit) {
    bridge::Bytes body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) return body;
    auto owned = GObjectPtr<GInputStream>::adopt(stream);
    std::uint8_t chunk[64 * 1024];
    while (true) {
        const gssize got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
        if (got < 0) return fail("the request body cannot be read");
        if (got == 0) return body;
        if (body.size() + static_cast<std::size_t>(got) > limit) {
            return fail("the request body is larger than the limit of " + std::to_string(limit) +
                        " bytes");
        }
        body.insert(body.end(), chunk, chunk + got);
    }
}

// Holds the request for a reply that may be made, or given up, on a worker thread: WebKit's
// objects may only be released on the event-loop thread.
struct RequestHandle {
    explicit RequestHandle(WebKitURISchemeRequest* raw)
        : request(GObjectPtr<WebKitURISchemeRequest>::ref(raw)) {}
    RequestHandle(const RequestHandle&) = delete;
    RequestHandle& operator=(const RequestHandle&) = delete;
    ~RequestHandle() {
        if (g_main_context_is_owner(g_main_context_default())) return;
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer object) {
                g_object_unref(object);
                return G_SOURCE_REMOVE;
            },
            request.release(), nullptr);
    }
    GObjectPtr<WebKitURISchemeRequest> request;
};

// The stream takes the reply's body over as it is, so a large reply is not copied once more.
GBytes* take_body(bridge::Bytes body) {
    auto owned = std::make_unique<bridge::Bytes>(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer data) { std::unique_ptr<bridge::Bytes>(static_cast<bridge::Bytes*>(data)); },
        owned.get());
    owned.release();
    return bytes;
}

void finish(const GObjectPtr<WebKitURISchemeRequest>& request, HttpResponse response) {
    const auto size = static_cast<gint64>(response.body.size());
    GBytes* bytes = take_body(std::move(response.body));
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto reply = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                          response.status == 400 ? "Bad Request" : nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& header : response.headers) {
        // The content type reaches the page only when it is also in the header list.
        if (g_ascii_strcasecmp(header.name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(reply.get(), header.value.c_str());
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request.get(), reply.get());
}

// A request this layer cannot read reaches no bridge code.
HttpResponse bad_request() {
    return HttpResponse{400, {}, {}};
}

void on_bridge_request(WebKitURISchemeRequest* raw_request, gpointer data) {
    auto* host = static_cast<GtkHost*>(data);
    auto handle = std::make_shared<RequestHandle>(raw_request);
    WindowState* state = host->find_by_webview(webkit_uri_scheme_request_get_web_view(raw_request));

    Respond respond = [handle](HttpResponse response) {
        finish(handle->request, std::move(response));
    };
    HttpRequest http;
    const char* method = webkit_uri_scheme_request_get_http_method(raw_request);
    if (method == nullptr) {
        respond(bad_request());
        return;
    }
    http.method = method;
    http.uri = webkit_uri_scheme_request_get_uri(raw_request);
    http.headers = read_headers(raw_request);

    if (state == nullptr || !state->hooks.bridge_request) {
        // Not a web view of ours: answer as the endpoint does for a web view that is gone.
        respond(bridge::webview_gone_refusal());
        return;
    }
    BodyReader body = [handle](std::size_t limit) {
        return read_body(handle->request.get(), limit);
    };
    state->hooks.bridge_request(state->label, std::move(http), std::move(body), std::move(respond));
}

}  // namespace

void register_bridge_scheme(WebKitWebContext* context, GtkHost* host) {
    webkit_web_context_register_uri_scheme(context, k_bridge_scheme, on_bridge_request, host,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, k_bridge_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, k_bridge_scheme);
}

}  // namespace velmora::host::gtk
