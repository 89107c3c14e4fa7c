/*
 * Turns a bridge call into trace text and writes it when the call is answered or refused. For an
 * answered call, traced wraps the responder: it fixes the call's head and start time at once, and
 * when the reply arrives it adds outcome and elapsed time, writes, then passes the reply on. A
 * refused call gets its line from trace_refusal directly. Text from the page is cut by bounded
 * before it is written.
 */
#include "bridge/call_trace.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "bridge/callback_script.hpp"
#include "bridge/input_limits.hpp"
#include "support/url.hpp"

namespace velmora::bridge {
namespace {

// Enough to recognise a payload by; a trace line is read by a person.
constexpr std::size_t k_traced_payload_bytes = 1024;

// Path and query are left out; a port appears only when the parser reports one.
std::string origin_of(const std::string& address) {
    const auto url = Url::parse(address);
    if (!url) return "(no origin)";
    std::string origin = url->scheme() + "://" + url->host();
    if (url->port()) origin += ":" + std::to_string(*url->port());
    return origin;
}

std::string head(const Request& request) {
    return "[trace] " + json_string_literal(bounded(request.command)) + " from " +
           origin_of(request.url);
}

std::string elapsed_since(std::chrono::steady_clock::time_point started) {
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - started;
    // The fixed text and two decimals take 10 characters and the terminator one, leaving 21 for
    // whole milliseconds; snprintf would cut a longer value, not overrun.
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, " in %.2f ms", took.count());
    return elapsed;
}

std::string body_text(const Body& body) {
    return std::visit(
        [](const auto& value) -> std::string {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, Bytes>) {
                return "<" + std::to_string(value.size()) + " bytes>";
            } else if constexpr (std::is_same_v<Value, JsonText>) {
                // Line breaks in checked JSON text are only whitespace between its tokens.
                std::string text = bounded(value.text, k_traced_payload_bytes);
                // The text is already cut here, so the loop's cost is bounded however large the
                // body is.
                for (char& c : text)
                    if (c == '\n' || c == '\r') c = ' ';
                return text;
            } else {
                return bounded(Reply::dump(value), k_traced_payload_bytes);
            }
        },
        body);
}

std::string outcome(const Reply& reply) {
    switch (reply.kind) {
        case Reply::Kind::JsonSuccess:
        case Reply::Kind::RawSuccess:
            return "ok";
        case Reply::Kind::Failure:
            return "failed " + bounded(reply.json);
    }
    // Reached only if kind holds none of the values above.
    return "answered";
}

std::string reply_text(const Reply& reply) {
    if (reply.kind == Reply::Kind::RawSuccess)
        return "<" + std::to_string(reply.raw.size()) + " bytes>";
    return bounded(reply.json, k_traced_payload_bytes);
}

}  // namespace

std::optional<TraceDetail> trace_detail(std::string_view value) {
    if (value == "calls") return TraceDetail::Calls;
    if (value == "payloads") return TraceDetail::Payloads;
    return std::nullopt;
}

Responder traced(Responder responder, const Request& request, const CallTrace& trace) {
    std::string line = head(request);
    // Rendered now because request is only a reference and the answer may come after it is gone.
    // At the Calls detail the body is never formatted.
    std::string arguments =
        trace.detail == TraceDetail::Payloads ? body_text(request.body) : std::string();
    // Copies of the lambda share this one responder, so Responder itself need not be copied.
    auto inner = std::make_shared<Responder>(std::move(responder));
    return Responder([inner, trace, line = std::move(line), arguments = std::move(arguments),
                      started = std::chrono::steady_clock::now()](Reply reply) {
        std::string written = line + ": " + outcome(reply) + elapsed_since(started);
        if (trace.detail == TraceDetail::Payloads)
            written +=
                "\n[trace]   arguments " + arguments + "\n[trace]   reply " + reply_text(reply);
        trace.write(written);
        // Must stay last: outcome and reply_text read the reply that is moved away here.
        inner->reply(std::move(reply));
    });
}

void trace_refusal(const Request& request, std::string_view refusal,
                   std::chrono::steady_clock::time_point started, const CallTrace& trace) {
    // Quoting the refusal as a JSON string escapes line breaks, so it stays on one line.
    trace.write(head(request) + ": refused " + json_string_literal(bounded(refusal)) +
                elapsed_since(started));
}

}  // namespace velmora::bridge
