#include "app/bridge_hooks.hpp"

#include <algorithm>
#include <cctype>

#include "bridge/endpoint.hpp"
#include "bridge/input_limits.hpp"

namespace velmora::app {
namespace {

bool same_header_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Only a request that presents the process's key can be one of our own page scripts' calls,
// whose bodies are always plain bytes; any other request is dropped or refused before its body
// matters, so its body is never read.
bool presents_key(const bridge::Headers& headers, const std::string& invoke_key) {
    return std::any_of(headers.begin(), headers.end(), [&](const bridge::Header& header) {
        return same_header_name(header.name, "Shell-Invoke-Key") && header.value == invoke_key;
    });
}

}  // namespace

host::WebViewHooks bridge_hooks(bridge::Bridge& bridge, const std::string& invoke_key) {
    host::WebViewHooks hooks;
    hooks.bridge_request = [&bridge, invoke_key](
                               const std::string& label, host::HttpRequest request,
                               host::BodyReader read_body, host::Respond respond) {
        if (request.method == "POST" && presents_key(request.headers, invoke_key)) {
            auto body = read_body(bridge::k_max_request_bytes);
            if (!body) {
                respond(bridge::endpoint_refusal(body.error()));
                return;
            }
            request.body = std::move(body).value();
        }
        bridge.handle_endpoint(label, std::move(request), std::move(respond));
    };
    hooks.posted_message = [&bridge](const std::string& label, std::string message,
                                     std::string page_url) {
        bridge.handle_post_message(label, std::move(message), std::move(page_url));
    };
    return hooks;
}

}  // namespace velmora::app
