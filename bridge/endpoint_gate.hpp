#pragma once
// Decides, before anything touches an endpoint request's body, whether it may be read. A request
// without the process's key is refused by the endpoint before its body matters, so its body is
// never read. One with the key has its body read only when it also presents a body ticket that
// the bridge's own script world announced for that web view (see body_tickets.hpp).
#include <string>
#include <vector>

#include "bridge/body_tickets.hpp"
#include "bridge/http.hpp"

namespace velmora::bridge {

class EndpointGate {
  public:
    enum class Body {
        Unread,   // the endpoint refuses or answers the request without it
        Read,     // read it, at most k_max_request_bytes
        Refused,  // answer with body_refusal() and touch nothing
    };

    explicit EndpointGate(std::string invoke_key) : m_invoke_key(std::move(invoke_key)) {}

    void announce(const std::string& webview_label, std::vector<std::string> tickets) {
        m_tickets.announce(webview_label, std::move(tickets));
    }
    // Uses up the request's ticket when it presents one with the key.
    Body body_of(const std::string& webview_label, const HttpRequest& request);

    // The endpoint's answer to a request whose body is refused.
    static HttpResponse body_refusal();

  private:
    std::string m_invoke_key;
    BodyTickets m_tickets;
};

}  // namespace velmora::bridge
