#pragma once
// The native end of the page bridge: requests from either transport are decoded, checked
// against the invoke key, admitted by the permission gate and dispatched; the one reply of
// each is carried back to the page on the event-loop thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/admission.hpp"
#include "bridge/call_trace.hpp"
#include "bridge/calls_in_flight.hpp"
#include "bridge/channel_data.hpp"
#include "bridge/http.hpp"
#include "bridge/post_message.hpp"
#include "bridge/router.hpp"

namespace velmora::bridge {

// What the bridge needs from the window system and the rest of the shell.
struct BridgeServices {
    // Runs a task on the event-loop thread; callable from any thread.
    std::function<void(std::function<void()>)> post;
    // Evaluates script text in a web view's main frame; event-loop thread only.
    std::function<void(const std::string& webview_label, std::string script)> evaluate;
    // Evaluates at once what `evaluate` still holds; event-loop thread only. Called before an
    // endpoint reply is sent, so that scripts sent while a call ran reach the page before its
    // reply, as they would if each were evaluated when sent. Nothing when not set.
    std::function<void()> evaluate_queued;
    std::function<bool(const std::string& webview_label)> has_webview;
    // Receives one diagnostic line for the standard error stream.
    std::function<void(std::string_view line)> diagnose;
    // Runs a task off the event loop (parsing of large bodies); inline when not set.
    std::function<void(std::function<void()>)> offload;
    AdmissionCheck admit = admit_everything;
    // A line per call, in development builds that ask for it; nothing when not set.
    std::optional<CallTrace> trace;
};

class Bridge {
  public:
    using Respond = std::function<void(HttpResponse)>;

    // Registers the channel-data fetch (plugin __SHELL_CHANNEL__) with `router`, which must
    // outlive the bridge.
    Bridge(std::string invoke_key, Router& router, BridgeServices services);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Both entry points run on the event-loop thread, and the bridge must outlive the loop.
    // `respond` is called exactly once, on that thread (not at all if the web view is gone, or
    // shows another document than the one that made the call).
    // Large JSON is parsed on a worker and the call continues on the loop afterwards.
    void handle_endpoint(const std::string& webview_label, HttpRequest request, Respond respond);
    // `page_url` is the posting document's address; empty when it has no origin of its own.
    // The reply goes through `reply` where the engine gives one, otherwise as a script.
    void handle_post_message(const std::string& webview_label, std::string text,
                             std::string page_url, PostedReply reply = {});

    ChannelDataQueue& channel_data();

    // The web view shows a new document: replies to calls the one before made go nowhere, and
    // its unfetched channel data is dropped. Event-loop thread only.
    void document_committed(const std::string& webview_label);

    // The web view's page process died, and its document with it: every call that document had
    // in flight is rejected, and its reply, should one still come, is dropped. Returns how many
    // calls were rejected. Event-loop thread only.
    std::size_t page_process_ended(const std::string& webview_label);

  private:
    struct Shared;
    // Counts the documents a web view has shown; a call belongs to the one current when it came.
    using DocumentGeneration = std::uint64_t;

    bool key_matches(const Request& request) const;
    void continue_endpoint(std::string webview_label, DocumentGeneration generation,
                           Request request, Respond respond);
    void continue_post_message(std::string webview_label, DocumentGeneration generation,
                               PostedCall call, PostedReply reply);
    void admit_and_dispatch(Request request, Responder responder);
    // Runs `parse` off the loop, then `then` with its result back on the loop.
    template <class Parsed>
    void parse_off_loop(std::function<Parsed()> parse, std::function<void(Parsed)> then);

    std::string m_invoke_key;
    Router& m_router;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace velmora::bridge
