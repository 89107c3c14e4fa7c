#pragma once
// The bridge endpoint: POST requests that the web view hands over instead of the network.
// Decoding turns one into a bridge request (or into the answer that refuses it at once);
// encoding turns a bridge reply into the HTTP response.
#include <string>
#include <string_view>
#include <variant>

#include "bridge/http.hpp"
#include "bridge/message.hpp"
#include "support/result.hpp"

namespace velmora::bridge {

enum class WebViewState { Present, Gone };

// A request whose JSON body is too large to parse on the event loop: `request.body` holds the
// unparsed bytes, for read_deferred_json_body on a worker thread.
struct DeferredJsonBody {
    Request request;
};

// The bridge request to pass on, one still to be parsed, or the response to send back now.
using EndpointDecoding = std::variant<Request, HttpResponse, DeferredJsonBody>;

// Takes the request by value so that its headers and body move into the bridge request.
EndpointDecoding decode_endpoint_request(HttpRequest request, WebViewState webview,
                                         std::string webview_label);

HttpResponse encode_endpoint_reply(Reply reply);

// The endpoint's answer to a request it refuses: status 500 with `text` as plain text.
HttpResponse endpoint_refusal(std::string_view text);

// The answer for a web view that is gone, or that the bridge does not know.
HttpResponse webview_gone_refusal();

// An empty body is an empty object; a parse failure carries a bounded text for the page.
Result<Json> parse_json_body(const Bytes& body);
// Replaces the unparsed bytes in `body` with the arguments they hold: with `keep_text`, JsonText
// when they are JSON (without a byte order mark); otherwise, or when they are not, what
// parse_json_body makes of them, so that a refusal has the same text either way. On a refusal
// `body` is left as it was.
Status read_deferred_json_body(Body& body, bool keep_text);

}  // namespace velmora::bridge
