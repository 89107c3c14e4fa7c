#pragma once
// The calls each web view's document has made and not yet had answered. When the document dies
// with its web process they are rejected at once: an endpoint request is answered with the
// failure, so the engine lets go of it, and a reply that comes later goes nowhere instead of
// into the document loaded after the crash.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/http.hpp"

namespace velmora::bridge {

class CallsInFlight {
  public:
    struct Call {
        std::string webview_label;
        // Answers the endpoint request; empty for a call posted through the message channel.
        std::function<void(HttpResponse)> respond;
        bool rejected = false;
    };

    // Event-loop thread only, like everything here. The call counts as in flight for as long as
    // anything holds the returned pointer (its reply handle, or the delivery of its reply).
    std::shared_ptr<Call> track(std::string webview_label,
                                std::function<void(HttpResponse)> respond = {});

    // Rejects every call in flight from `webview_label`, answering endpoint requests with
    // `answer`; returns how many there were.
    std::size_t reject(std::string_view webview_label, const HttpResponse& answer);

  private:
    std::vector<std::weak_ptr<Call>> m_calls;
    std::size_t m_prune_at = 64;
};

}  // namespace velmora::bridge
