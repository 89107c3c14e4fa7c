#pragma once
// The development build's trace of bridge calls: one line per call, written when it is answered
// or refused, with the command, the calling page's origin, the outcome and the time it took; the
// arguments and the reply only when asked for. The invoke key is never part of a request's body
// or of a reply, so no line can carry it.
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "bridge/message.hpp"

namespace velmora::bridge {

enum class TraceDetail { Calls, Payloads };

struct CallTrace {
    TraceDetail detail = TraceDetail::Calls;
    // Receives each line; called from whichever thread answers the call.
    std::function<void(std::string_view line)> write;
};

// The detail named by the trace variable's value: "calls" or "payloads"; nothing for anything
// else, which leaves the trace off.
std::optional<TraceDetail> trace_detail(std::string_view value);

// The same responder, writing the call's line when it answers.
Responder traced(Responder responder, const Request& request, const CallTrace& trace);

// Writes the line of a call refused before it reached its command, timed from `started`, when
// the bridge began to admit it.
void trace_refusal(const Request& request, std::string_view refusal,
                   std::chrono::steady_clock::time_point started, const CallTrace& trace);

}  // namespace velmora::bridge
