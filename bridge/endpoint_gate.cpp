#include "bridge/endpoint_gate.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "bridge/endpoint.hpp"
#include "bridge/header_fields.hpp"

namespace velmora::bridge {
namespace {

bool same_header_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool presents_key(const Headers& headers, const std::string& invoke_key) {
    return std::any_of(headers.begin(), headers.end(), [&](const Header& header) {
        return same_header_name(header.name, k_invoke_key_header) && header.value == invoke_key;
    });
}

}  // namespace

EndpointGate::Body EndpointGate::body_of(const std::string& webview_label,
                                         const HttpRequest& request) {
    if (request.method != "POST" || !presents_key(request.headers, m_invoke_key))
        return Body::Unread;
    const Header* ticket = find_header(request.headers, k_body_ticket_header);
    // Without a ticket the body was not sent by the bridge's own world: it may be one the engine
    // cannot hand over, so it is never touched.
    if (!ticket || !m_tickets.consume(webview_label, ticket->value)) return Body::Refused;
    return Body::Read;
}

HttpResponse EndpointGate::body_refusal() {
    return endpoint_refusal("the request body cannot be read");
}

}  // namespace velmora::bridge
