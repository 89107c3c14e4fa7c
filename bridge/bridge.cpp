#include "bridge/bridge.hpp"

#include <thread>
#include <utility>

#include "bridge/callback_script.hpp"
#include "bridge/endpoint.hpp"
#include "bridge/post_message.hpp"

namespace velmora::bridge {

// State that replies still need after the call that made them has returned; a reply may
// arrive on a worker thread at any later time.
struct Bridge::Shared {
    explicit Shared(BridgeServices given) : services(std::move(given)) {}

    const BridgeServices services;
    ChannelDataQueue channel_data;
};

namespace {

// Delivers at once on the event-loop thread (a command that answered during dispatch, or a
// task already running there), otherwise posts the delivery to it.
template <class Task>
void deliver_on_loop(const BridgeServices& services, std::thread::id loop_thread, Task task) {
    if (std::this_thread::get_id() == loop_thread) {
        task();
    } else {
        services.post(std::move(task));
    }
}

}  // namespace

Bridge::Bridge(std::string invoke_key, Router& router, BridgeServices services)
    : m_invoke_key(std::move(invoke_key)),
      m_router(router),
      m_shared(std::make_shared<Shared>(std::move(services))) {
    // The handler keeps the queue alive for as long as the router holds it.
    router.register_plugin(
        std::string(k_channel_plugin),
        [shared = m_shared, fetch = channel_fetch_handler(m_shared->channel_data)](
            Invocation& invocation) { return fetch(invocation); });
}

Bridge::~Bridge() = default;

ChannelDataQueue& Bridge::channel_data() {
    return m_shared->channel_data;
}

void Bridge::handle_endpoint(const std::string& webview_label, HttpRequest request,
                             Respond respond) {
    const auto webview =
        m_shared->services.has_webview(webview_label) ? WebViewState::Present : WebViewState::Gone;
    auto decoded = decode_endpoint_request(std::move(request), webview, webview_label);
    if (auto* refusal = std::get_if<HttpResponse>(&decoded)) {
        respond(std::move(*refusal));
        return;
    }
    Request& bridge_request = std::get<Request>(decoded);
    if (!key_matches(bridge_request)) return;

    // `respond` moves into the delivery task, so the host's request handle is released on the
    // event-loop thread even when the reply comes from a worker.
    Responder responder([shared = m_shared, loop_thread = std::this_thread::get_id(),
                         label = webview_label, respond = std::move(respond)](Reply reply) mutable {
        deliver_on_loop(
            shared->services, loop_thread,
            [shared, label, respond = std::move(respond), reply = std::move(reply)]() mutable {
                if (!shared->services.has_webview(label)) return;
                respond(encode_endpoint_reply(std::move(reply)));
            });
    });
    admit_and_dispatch(std::move(bridge_request), std::move(responder));
}

void Bridge::handle_post_message(const std::string& webview_label, const std::string& text,
                                 const std::string& page_url) {
    const BridgeServices& services = m_shared->services;
    if (!services.has_webview(webview_label)) return;
    auto parsed = parse_post_message(text, page_url, webview_label);
    if (!parsed) {
        services.evaluate(webview_label, console_error_script(parsed.error()));
        return;
    }
    PostedCall& call = *parsed;
    if (!key_matches(call.request)) return;

    Responder responder([shared = m_shared, loop_thread = std::this_thread::get_id(),
                         label = webview_label, target = call.target](Reply reply) {
        deliver_on_loop(shared->services, loop_thread,
                        [shared, label, target, reply = std::move(reply)]() mutable {
                            if (!shared->services.has_webview(label)) return;
                            shared->services.evaluate(
                                label, post_message_reply_script(std::move(reply), target,
                                                                 shared->channel_data));
                        });
    });
    admit_and_dispatch(std::move(call.request), std::move(responder));
}

bool Bridge::key_matches(const Request& request) const {
    if (request.invoke_key == m_invoke_key) return true;
    // Only the received value is written, and never the process's own key inside it (a page
    // can make the engine join a header of its own with the real one).
    std::string received = request.invoke_key;
    for (auto at = received.find(m_invoke_key); at != std::string::npos;
         at = received.find(m_invoke_key, at)) {
        received.replace(at, m_invoke_key.size(), "<process key>");
    }
    m_shared->services.diagnose("invoke key mismatch for a bridge request; received value: " +
                                json_string_literal(received));
    return false;
}

void Bridge::admit_and_dispatch(Request request, Responder responder) {
    Admission admission = m_shared->services.admit(request);
    if (!admission.admitted) {
        responder.reject(admission.refusal);
        return;
    }
    m_router.dispatch(
        Invocation{std::move(request), std::move(responder), std::move(admission.granted)});
}

}  // namespace velmora::bridge
