/*
 * Connects a web view's endpoint requests, body tickets and posted messages to one bridge. A gate
 * decides from the label and request whether the body is refused, read or left unread, and only
 * then does the bridge get the request. The hooks hold the bridge by reference, so it must outlive
 * them.
 */
#include "app/bridge_hooks.hpp"

#include <memory>

#include "bridge/endpoint.hpp"
#include "bridge/endpoint_gate.hpp"
#include "bridge/input_limits.hpp"

namespace velmora::app {

host::WebViewHooks bridge_hooks(bridge::Bridge& bridge, const std::string& invoke_key) {
    host::WebViewHooks hooks;
    // Shared by the request and ticket hooks, so tickets announced through one reach the gate that
    // the other asks.
    auto gate = std::make_shared<bridge::EndpointGate>(invoke_key);
    hooks.bridge_request = [&bridge, gate](const std::string& label, host::HttpRequest request,
                                           host::BodyReader read_body, host::Respond respond) {
        switch (gate->body_of(label, request)) {
            case bridge::EndpointGate::Body::Refused:
                respond(bridge::EndpointGate::body_refusal());
                return;
            case bridge::EndpointGate::Body::Read: {
                // A failed read is answered here, and the bridge never gets that request.
                auto body = read_body(bridge::k_max_request_bytes);
                if (!body) {
                    respond(bridge::endpoint_refusal(body.error()));
                    return;
                }
                request.body = std::move(body).value();
                break;
            }
            case bridge::EndpointGate::Body::Unread:
                break;
        }
        bridge.handle_endpoint(label, std::move(request), std::move(respond));
    };
    hooks.body_tickets = [gate](const std::string& label, std::vector<std::string> fresh) {
        gate->announce(label, std::move(fresh));
    };
    hooks.posted_message = [&bridge](const std::string& label, std::string message,
                                     std::string page_url, bridge::PostedReply reply) {
        bridge.handle_post_message(label, std::move(message), std::move(page_url),
                                   std::move(reply));
    };
    return hooks;
}

}  // namespace velmora::app
