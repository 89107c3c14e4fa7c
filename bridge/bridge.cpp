#include "bridge/bridge.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <utility>

#include "bridge/callback_script.hpp"
#include "bridge/endpoint.hpp"
#include "bridge/input_limits.hpp"
#include "bridge/post_message.hpp"

namespace velmora::bridge {

// State that replies still need after the call that made them has returned; a reply may
// arrive on a worker thread at any later time.
struct Bridge::Shared {
    explicit Shared(BridgeServices given) : services(std::move(given)) {}

    const BridgeServices services;
    ChannelDataQueue channel_data;
    // Event-loop thread only. A label not in the map is at its first document.
    std::unordered_map<std::string, DocumentGeneration> generations;

    DocumentGeneration generation(const std::string& label) const {
        const auto found = generations.find(label);
        return found == generations.end() ? 0 : found->second;
    }
    // Whether the web view `label` still shows the document of `generation`.
    bool shows(const std::string& label, DocumentGeneration generation) const {
        return services.has_webview(label) && this->generation(label) == generation;
    }
    CallsInFlight in_flight;  // event-loop thread only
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

constexpr std::string_view k_key_mismatch = "invoke key mismatch";
constexpr std::string_view k_page_process_ended = "the page's web process ended";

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

void Bridge::document_committed(const std::string& webview_label) {
    ++m_shared->generations[webview_label];
    m_shared->channel_data.document_committed(webview_label);
}

std::size_t Bridge::page_process_ended(const std::string& webview_label) {
    return m_shared->in_flight.reject(
        webview_label, encode_endpoint_reply(Reply::error(std::string(k_page_process_ended))));
}

template <class Parsed>
void Bridge::parse_off_loop(std::function<Parsed()> parse, std::function<void(Parsed)> then) {
    const BridgeServices& services = m_shared->services;
    if (!services.offload) {
        then(parse());
        return;
    }
    services.offload(
        [post = services.post, parse = std::move(parse), then = std::move(then)]() mutable {
            auto parsed = std::make_shared<Parsed>(parse());
            post([then = std::move(then), parsed]() mutable { then(std::move(*parsed)); });
        });
}

void Bridge::handle_endpoint(const std::string& webview_label, HttpRequest request,
                             Respond respond) {
    const auto webview =
        m_shared->services.has_webview(webview_label) ? WebViewState::Present : WebViewState::Gone;
    const DocumentGeneration generation = m_shared->generation(webview_label);
    auto decoded = decode_endpoint_request(std::move(request), webview, webview_label);
    if (auto* refusal = std::get_if<HttpResponse>(&decoded)) {
        respond(std::move(*refusal));
        return;
    }
    if (auto* deferred = std::get_if<DeferredJsonBody>(&decoded)) {
        // Checked before the body is parsed: a wrong key costs no parsing.
        if (!key_matches(deferred->request)) {
            respond(endpoint_refusal(k_key_mismatch));
            return;
        }
        const bool keep_text = m_router.keeps_json_text(deferred->request.command);
        auto shared_request = std::make_shared<Request>(std::move(deferred->request));
        // The worker has the request to itself until it posts the continuation.
        parse_off_loop<Status>(
            [shared_request, keep_text] {
                return read_deferred_json_body(shared_request->body, keep_text);
            },
            [this, label = webview_label, generation, shared_request,
             respond = std::move(respond)](Status parsed) mutable {
                if (!m_shared->shows(label, generation)) return;
                if (!parsed) {
                    respond(endpoint_refusal(parsed.error()));
                    return;
                }
                continue_endpoint(std::move(label), generation, std::move(*shared_request),
                                  std::move(respond));
            });
        return;
    }
    Request& bridge_request = std::get<Request>(decoded);
    if (!key_matches(bridge_request)) {
        respond(endpoint_refusal(k_key_mismatch));
        return;
    }
    continue_endpoint(webview_label, generation, std::move(bridge_request), std::move(respond));
}

void Bridge::continue_endpoint(std::string webview_label, DocumentGeneration generation,
                               Request request, Respond respond) {
    // `respond` moves into the delivery task, so the host's request handle is released on the
    // event-loop thread even when the reply comes from a worker.
    auto call = m_shared->in_flight.track(std::move(webview_label), std::move(respond));
    Responder responder([shared = m_shared, loop_thread = std::this_thread::get_id(),
                         call = std::move(call), generation](Reply reply) mutable {
        deliver_on_loop(
            shared->services, loop_thread,
            [shared, call = std::move(call), generation, reply = std::move(reply)]() mutable {
                // The engine has cancelled the request of a document that is gone.
                if (call->rejected || !shared->shows(call->webview_label, generation)) return;
                if (shared->services.evaluate_queued) shared->services.evaluate_queued();
                call->respond(encode_endpoint_reply(std::move(reply)));
            });
    });
    admit_and_dispatch(std::move(request), std::move(responder));
}

void Bridge::handle_post_message(const std::string& webview_label, std::string text,
                                 std::string page_url, PostedReply reply) {
    if (!m_shared->services.has_webview(webview_label)) return;
    if (text.size() > k_max_request_bytes) {
        // Refused before any parsing, whatever its size.
        m_shared->services.evaluate(webview_label,
                                    console_error_script(parse_post_message(text, "", "").error()));
        return;
    }
    const bool large = text.size() >= k_loop_parse_bytes;
    const DocumentGeneration generation = m_shared->generation(webview_label);
    // Commands are registered before the first call, so the router is only read here.
    KeepsJsonText keeps_json_text;
    if (large) {
        keeps_json_text = [&router = m_router](std::string_view command) {
            return router.keeps_json_text(command);
        };
    }
    auto parse = [text = std::move(text), url = std::move(page_url), label = webview_label,
                  keeps_json_text = std::move(keeps_json_text)] {
        return parse_post_message(text, url, label, keeps_json_text);
    };
    auto then = [this, label = webview_label, generation,
                 reply = std::move(reply)](Result<PostedCall> parsed) mutable {
        const BridgeServices& services = m_shared->services;
        if (!m_shared->shows(label, generation)) return;
        if (!parsed) {
            services.evaluate(label, console_error_script(parsed.error()));
            return;
        }
        continue_post_message(label, generation, std::move(parsed).value(), std::move(reply));
    };
    if (!large) {
        then(parse());
        return;
    }
    parse_off_loop<Result<PostedCall>>(std::move(parse), std::move(then));
}

void Bridge::continue_post_message(std::string webview_label, DocumentGeneration generation,
                                   PostedCall call, PostedReply reply) {
    // A posted call with a wrong key has nothing to finish: it is only logged.
    if (!key_matches(call.request)) return;

    // `reply` moves into the delivery task, so that the engine's reply is let go of on the
    // event-loop thread even when the call is answered on a worker.
    Responder responder([shared = m_shared, loop_thread = std::this_thread::get_id(),
                         tracked = m_shared->in_flight.track(webview_label), generation,
                         target = call.target, reply = std::move(reply)](Reply answer) mutable {
        deliver_on_loop(shared->services, loop_thread,
                        [shared, tracked, generation, target, reply = std::move(reply),
                         answer = std::move(answer)]() mutable {
                            const std::string& label = tracked->webview_label;
                            // Evaluated now, it would run in whatever document came since.
                            if (tracked->rejected || !shared->shows(label, generation)) return;
                            if (!reply) {
                                shared->services.evaluate(
                                    label, post_message_reply_script(std::move(answer), target,
                                                                     shared->channel_data));
                                return;
                            }
                            std::string text = post_message_reply_text(std::move(answer), target,
                                                                       shared->channel_data);
                            if (text.empty()) return;
                            // Scripts sent while the call ran reach the page first, as they
                            // do when the reply is a script behind them.
                            if (shared->services.evaluate_queued)
                                shared->services.evaluate_queued();
                            reply(std::move(text));
                        });
    });
    if (call.request.url.empty()) {
        // A sandboxed document has no origin to classify it by.
        responder.reject("the calling document has no origin of its own");
        return;
    }
    admit_and_dispatch(std::move(call.request), std::move(responder));
}

bool Bridge::key_matches(const Request& request) const {
    if (request.invoke_key == m_invoke_key) return true;
    // Only a short prefix of the received value is written, and never the process's own key
    // inside it (a page can make the engine join a header of its own with the real one).
    std::string received = request.invoke_key;
    for (auto at = received.find(m_invoke_key); at != std::string::npos;
         at = received.find(m_invoke_key, at)) {
        received.replace(at, m_invoke_key.size(), "<process key>");
    }
    const std::size_t cut = std::min(received.size(), k_logged_key_bytes);
    m_shared->services.diagnose("invoke key mismatch for a bridge request; received value: " +
                                json_string_literal(received.substr(0, cut)) +
                                (cut < received.size()
                                     ? " (first " + std::to_string(cut) + " of " +
                                           std::to_string(request.invoke_key.size()) + " bytes)"
                                     : ""));
    return false;
}

void Bridge::admit_and_dispatch(Request request, Responder responder) {
    if (request.command.size() > k_max_command_bytes) {
        responder.reject("the command name is longer than " + std::to_string(k_max_command_bytes) +
                         " bytes");
        return;
    }
    const BridgeServices& services = m_shared->services;
    const auto admitting = std::chrono::steady_clock::now();
    Admission admission = services.admit(request);
    if (!admission.admitted) {
        if (services.trace) trace_refusal(request, admission.refusal, admitting, *services.trace);
        responder.reject(admission.refusal);
        return;
    }
    if (services.trace) responder = traced(std::move(responder), request, *services.trace);
    m_router.dispatch(
        Invocation{std::move(request), std::move(responder), std::move(admission.granted)});
}

}  // namespace velmora::bridge
