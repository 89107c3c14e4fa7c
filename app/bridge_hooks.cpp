#include "app/bridge_hooks.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

#include "bridge/body_tickets.hpp"
#include "bridge/endpoint.hpp"
#include "bridge/header_fields.hpp"
#include "bridge/input_limits.hpp"

namespace velmora::app {
namespace {

bool same_header_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// A request without the process's key is refused before its body matters, so its body is never
// read; one with the key has its body read only when it also presents a body ticket.
bool presents_key(const bridge::Headers& headers, const std::string& invoke_key) {
    return std::any_of(headers.begin(), headers.end(), [&](const bridge::Header& header) {
        return same_header_name(header.name, "Shell-Invoke-Key") && header.value == invoke_key;
    });
}

}  // namespace

host::WebViewHooks bridge_hooks(bridge::Bridge& bridge, const std::string& invoke_key) {
    host::WebViewHooks hooks;
    auto tickets = std::make_shared<bridge::BodyTickets>();
    hooks.bridge_request = [&bridge, invoke_key, tickets](
                               const std::string& label, host::HttpRequest request,
                               host::BodyReader read_body, host::Respond respond) {
        if (request.method == "POST" && presents_key(request.headers, invoke_key)) {
            const bridge::Header* ticket =
                bridge::find_header(request.headers, bridge::k_body_ticket_header);
            if (!ticket || !tickets->consume(label, ticket->value)) {
                // Not sent by the bridge's own world: the body may be one the engine cannot
                // hand over, so it is never touched.
                respond(bridge::endpoint_refusal("the request body cannot be read"));
                return;
            }
            auto body = read_body(bridge::k_max_request_bytes);
            if (!body) {
                respond(bridge::endpoint_refusal(body.error()));
                return;
            }
            request.body = std::move(body).value();
        }
        bridge.handle_endpoint(label, std::move(request), std::move(respond));
    };
    hooks.body_tickets = [tickets](const std::string& label, std::vector<std::string> fresh) {
        tickets->announce(label, std::move(fresh));
    };
    hooks.posted_message = [&bridge](const std::string& label, std::string message,
                                     std::string page_url) {
        bridge.handle_post_message(label, std::move(message), std::move(page_url));
    };
    return hooks;
}

}  // namespace velmora::app
