/*
 * Checks how the gate decides, from the method, the key header and a ticket announced for the web
 * view, whether a request's body is read, left unread or refused. Tickets are state kept in the
 * gate and are spent by use, so the order of calls matters. A second test pins the response that a
 * refused body gets.
 */
#include "bridge/endpoint_gate.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora::bridge {
namespace {

using Body = EndpointGate::Body;

// The key has 20 characters, so substr(0, 19) in the prefix case is one short of it.
const std::string k_key = "0123456789abcdefABCD";

HttpRequest request(std::string method, Headers headers) {
    return HttpRequest{std::move(method), "ipc://localhost/greet", std::move(headers), {}};
}

TEST(EndpointGate, ReadsABodyOnlyWithTheKeyAndAnAnnouncedTicket) {
    EndpointGate gate(k_key);
    gate.announce("main", {"t1", "t2"});
    struct Case {
        const char* what;
        std::string label;
        HttpRequest request;
        Body expected;
    };
    // The rows run in order against one gate and cannot be rearranged. `t1` survives the unread
    // and refused rows, including the one from another web view, and is spent by the row with
    // header names in mixed case. The same ticket is therefore refused in the next row, while `t2`
    // still works. Without a valid key the answer is Unread, whatever the ticket.
    const Case cases[] = {
        {"no key: the endpoint refuses it unread", "main",
         request("POST", {{"Shell-Body-Ticket", "t1"}}), Body::Unread},
        {"a wrong key", "main",
         request("POST", {{"Shell-Invoke-Key", "wrong"}, {"Shell-Body-Ticket", "t1"}}),
         Body::Unread},
        {"a true prefix of the key", "main",
         request("POST", {{"Shell-Invoke-Key", k_key.substr(0, 19)}, {"Shell-Body-Ticket", "t1"}}),
         Body::Unread},
        {"the key with a suffix", "main",
         request("POST", {{"Shell-Invoke-Key", k_key + "x"}, {"Shell-Body-Ticket", "t1"}}),
         Body::Unread},
        {"not a POST", "main",
         request("OPTIONS", {{"Shell-Invoke-Key", k_key}, {"Shell-Body-Ticket", "t1"}}),
         Body::Unread},
        {"the key without a ticket", "main", request("POST", {{"Shell-Invoke-Key", k_key}}),
         Body::Refused},
        {"a ticket never announced", "main",
         request("POST", {{"Shell-Invoke-Key", k_key}, {"Shell-Body-Ticket", "t9"}}),
         Body::Refused},
        {"another web view's ticket", "other",
         request("POST", {{"Shell-Invoke-Key", k_key}, {"Shell-Body-Ticket", "t1"}}),
         Body::Refused},
        {"header names in any case", "main",
         request("POST", {{"shell-invoke-key", k_key}, {"SHELL-BODY-TICKET", "t1"}}), Body::Read},
        {"a ticket is used once", "main",
         request("POST", {{"Shell-Invoke-Key", k_key}, {"Shell-Body-Ticket", "t1"}}),
         Body::Refused},
        {"the next ticket", "main",
         request("POST", {{"Shell-Invoke-Key", k_key}, {"Shell-Body-Ticket", "t2"}}), Body::Read},
    };
    for (const Case& c : cases) EXPECT_EQ(gate.body_of(c.label, c.request), c.expected) << c.what;
}

TEST(EndpointGate, ARefusedBodyIsAnsweredWithTheEndpointsText) {
    const HttpResponse refusal = EndpointGate::body_refusal();
    EXPECT_EQ(refusal.status, 500);
    const std::string text(refusal.body.begin(), refusal.body.end());
    EXPECT_EQ(text, "the request body cannot be read");
}

}  // namespace
}  // namespace velmora::bridge
