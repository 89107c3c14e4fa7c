#pragma once
// The bridge endpoint: POST requests that the web view hands over instead of the network.
// Decoding turns one into a bridge request (or into the answer that refuses it at once);
// encoding turns a bridge reply into the HTTP response.
#include <string>
#include <variant>

#include "bridge/http.hpp"
#include "bridge/message.hpp"

namespace velmora::bridge {

enum class WebViewState { Present, Gone };

// Either the bridge request to pass on, or the response to send back now.
using EndpointDecoding = std::variant<Request, HttpResponse>;

// Takes the request by value so that its headers and body move into the bridge request.
EndpointDecoding decode_endpoint_request(HttpRequest request, WebViewState webview,
                                         std::string webview_label);

HttpResponse encode_endpoint_reply(Reply reply);

}  // namespace velmora::bridge
