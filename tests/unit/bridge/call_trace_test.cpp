// The development build's call trace: one line per call with its command, origin, outcome and
// time, refusals included, the payloads only when asked for, and the reply passed on unchanged.
#include "bridge/call_trace.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace velmora::bridge {
namespace {

// Collects both ends of a traced call: the lines the trace writes and the reply that reaches the
// wrapped responder. Both lambdas capture `this`, so the object must stay where it is and outlive
// each trace and responder made from it.
struct Traced {
    std::vector<std::string> lines;
    std::optional<Reply> delivered;

    CallTrace trace(TraceDetail detail) {
        return {detail, [this](std::string_view line) { lines.emplace_back(line); }};
    }
    Responder responder() {
        return Responder([this](Reply reply) { delivered = std::move(reply); });
    }
};

Request request(std::string command, Body body = Json{{"name", "Ada"}}) {
    Request call;
    call.command = std::move(command);
    call.url = "http://127.0.0.1:47800/some/page?query";
    call.body = std::move(body);
    call.invoke_key = "the-secret-key";
    return call;
}

TEST(CallTrace, WritesOneLinePerAnsweredCallAndPassesTheReplyOn) {
    struct Case {
        const char* name;
        Reply reply;
        std::string outcome;
    };
    const Case cases[] = {
        {"answer", Reply::success(Json("Hello")), "ok"},
        {"bytes", Reply::success_raw(Bytes(3, 1)), "ok"},
        {"failure", Reply::error("no such file"), "failed \"no such file\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Traced seen;
        Responder responder =
            traced(seen.responder(), request("greet"), seen.trace(TraceDetail::Calls));
        EXPECT_TRUE(seen.lines.empty()) << "written when answered, not when called";
        responder.reply(c.reply);
        ASSERT_EQ(seen.lines.size(), 1U);
        // The outcome is plain text placed inside a pattern, so its quotes and backslashes are
        // escaped first: `failed "no such file"` becomes `failed \"no such file\"`. Other special
        // characters are not escaped, so a new case with a dot or bracket in its outcome would
        // have it read as pattern syntax.
        const std::regex line("\\[trace\\] \"greet\" from http://127\\.0\\.0\\.1:47800: " +
                              std::regex_replace(c.outcome, std::regex(R"(["\\])"), R"(\$&)") +
                              " in \\d+\\.\\d\\d ms");
        EXPECT_TRUE(std::regex_match(seen.lines[0], line)) << seen.lines[0];
        ASSERT_TRUE(seen.delivered);
        EXPECT_EQ(seen.delivered->kind, c.reply.kind);
        EXPECT_EQ(seen.delivered->json, c.reply.json);
        EXPECT_EQ(seen.delivered->raw, c.reply.raw);
    }
}

TEST(CallTrace, AddsArgumentsAndReplyOnlyWhenAskedAndNeverTheKey) {
    Traced calls, payloads;
    traced(calls.responder(), request("greet"), calls.trace(TraceDetail::Calls))
        .resolve(Json("Hello, Ada"));
    traced(payloads.responder(), request("greet"), payloads.trace(TraceDetail::Payloads))
        .resolve(Json("Hello, Ada"));
    // The two bodies differ in length, 5 and 7 bytes, so that swapped counts would show. Raw bytes
    // appear in the trace as a count, not as content.
    traced(payloads.responder(), request("echo", Bytes(5, 0)),
           payloads.trace(TraceDetail::Payloads))
        .resolve_raw(Bytes(7, 0));
    ASSERT_EQ(calls.lines.size(), 1U);
    EXPECT_EQ(calls.lines[0].find("Ada"), std::string::npos);
    ASSERT_EQ(payloads.lines.size(), 2U);
    // A call traced with payloads is still one entry: arguments and reply follow inside the same
    // string, each after a newline and its own prefix. That is why two calls give two entries.
    EXPECT_NE(payloads.lines[0].find("\n[trace]   arguments {\"name\":\"Ada\"}\n[trace]   reply "
                                     "\"Hello, Ada\""),
              std::string::npos)
        << payloads.lines[0];
    EXPECT_NE(payloads.lines[1].find("arguments <5 bytes>\n[trace]   reply <7 bytes>"),
              std::string::npos)
        << payloads.lines[1];
    for (const auto* lines : {&calls.lines, &payloads.lines})
        for (const std::string& line : *lines)
            EXPECT_EQ(line.find("the-secret-key"), std::string::npos);
}

TEST(CallTrace, RefusalsAndHostileNamesStayOnOneLine) {
    Traced seen;
    // The command holds a real newline followed by text that looks like a trace line. Written raw
    // it would start a second, forged line; the pattern below expects a backslash and an `n`
    // instead.
    trace_refusal(request("plugin:window|close\n[trace] forged"),
                  "Command plugin:window|close not allowed by ACL",
                  std::chrono::steady_clock::now() - std::chrono::milliseconds(5),
                  seen.trace(TraceDetail::Calls));
    Request no_origin = request("greet");
    no_origin.url.clear();
    traced(seen.responder(), no_origin, seen.trace(TraceDetail::Calls)).resolve(Json(1));
    ASSERT_EQ(seen.lines.size(), 2U);
    // Timed from when the bridge began to admit the call, 5 ms before it was refused here.
    const std::regex refused(
        R"(\[trace\] "plugin:window\|close\\n\[trace\] forged" from http://127\.0\.0\.1:47800: )"
        R"(refused "Command plugin:window\|close not allowed by ACL" in ([5-9]|\d\d+)\.\d\d ms)");
    // The digits accept 5 to 9, or two or more digits, so 4.99 ms fails while 12.30 ms on a slow
    // machine passes.
    EXPECT_TRUE(std::regex_match(seen.lines[0], refused)) << seen.lines[0];
    EXPECT_TRUE(seen.lines[1].starts_with("[trace] \"greet\" from (no origin): ok in "));
}

// The match is exact: a capital letter or a trailing space gives no detail at all rather than a
// default one.
TEST(CallTrace, IsOnlyForTheNamedDetails) {
    EXPECT_EQ(trace_detail("calls"), TraceDetail::Calls);
    EXPECT_EQ(trace_detail("payloads"), TraceDetail::Payloads);
    for (const char* other : {"", "1", "true", "Calls", "payloads "})
        EXPECT_EQ(trace_detail(other), std::nullopt) << other;
}

}  // namespace
}  // namespace velmora::bridge
