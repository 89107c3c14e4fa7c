#pragma once
// A request that the web view handed to the bridge endpoint instead of the network, and the
// response that answers it.
#include <string>

#include "bridge/message.hpp"

namespace velmora::bridge {

struct HttpRequest {
    std::string method;
    std::string uri;  // as the page addressed it, for example ipc://localhost/greet
    Headers headers;
    Bytes body;
};

struct HttpResponse {
    int status = 200;
    Headers headers;
    Bytes body;
};

}  // namespace velmora::bridge
