// The native cost of one `greet` call over the bridge endpoint: decoding the request, the
// invoke-key check, admission, dispatch to the command router and encoding the reply. The floor
// is the copy of the request that every iteration hands over.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "app/command_router.hpp"
#include "bridge/bridge.hpp"
#include "bridge/endpoint.hpp"
#include "manifest/permissions/permission_gate.hpp"

namespace {

using namespace velmora;

// Goes both into the request's header and into the bridge, so the key check passes and the later
// stages are reached.
constexpr const char* k_key = "0123456789abcdefghij";

bridge::HttpRequest greet_request() {
    // The Content-Length below is written by hand: {"name":"Ada"} is 14 bytes, so the header has
    // to change with this text.
    const std::string body = R"({"name":"Ada"})";
    return {"POST",
            "ipc://localhost/greet",
            {{"Host", "localhost"},
             {"Origin", "https://app.velmora.example"},
             {"Content-Type", "application/json"},
             {"Shell-Callback", "3054263162"},
             {"Shell-Error", "1871640398"},
             {"Shell-Invoke-Key", k_key},
             {"Accept", "*/*"},
             {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15"},
             {"Content-Length", "14"}},
            bridge::Bytes(body.begin(), body.end())};
}

// Compiled on the first call and kept for the rest of the process, so later calls pay for the
// check alone. A gate that does not compile aborts the run, as there would be nothing to measure.
manifest::PermissionGate& gate() {
    static const auto instance = [] {
        auto built =
            manifest::PermissionGate::compiled(*Url::parse("https://app.velmora.example/"));
        if (!built) {
            std::cerr << built.error() << '\n';
            std::abort();
        }
        return std::move(built).value();
    }();
    return *instance;
}

// Services without an event loop: a posted task runs at once inside the call, evaluated scripts
// are dropped, and a diagnostic aborts so that a failing call cannot pass as a measurement.
bridge::BridgeServices services(bridge::AdmissionCheck admit) {
    bridge::BridgeServices result;
    result.post = [](std::function<void()> task) { task(); };
    result.evaluate = [](const std::string&, const std::string&) {};
    result.has_webview = [](const std::string&) { return true; };
    result.diagnose = [](std::string_view) { std::abort(); };
    result.admit = std::move(admit);
    return result;
}

// The request is const, so handing it over copies it in each iteration; BM_CopyRequest measures
// that share. Answers are counted because a reply that never came would make the call look cheap,
// and a mismatch marks the benchmark as failed.
void run_greets(benchmark::State& state, bridge::AdmissionCheck admit) {
    bridge::Router router;
    router.set_command_router(app::command_router);
    bridge::Bridge bridge(k_key, router, services(std::move(admit)));
    const bridge::HttpRequest request = greet_request();
    const std::string label = "main";
    std::size_t answered = 0;
    for (auto _ : state) {
        bridge.handle_endpoint(label, request, [&](bridge::HttpResponse response) {
            benchmark::DoNotOptimize(response.body.data());
            ++answered;
        });
    }
    if (answered != static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a greet went unanswered");
}

// The floor: the copy of the request that each iteration passes on.
void BM_CopyRequest(benchmark::State& state) {
    const bridge::HttpRequest request = greet_request();
    for (auto _ : state) {
        bridge::HttpRequest copy = request;
        benchmark::DoNotOptimize(copy.body.data());
    }
}
BENCHMARK(BM_CopyRequest);

void BM_DecodeOnly(benchmark::State& state) {
    const bridge::HttpRequest request = greet_request();
    for (auto _ : state) {
        auto decoded =
            bridge::decode_endpoint_request(request, bridge::WebViewState::Present, "main");
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeOnly);

// Admits every call, so subtracting this time from that of BM_GreetPermissionGate leaves roughly
// the cost of the gate.
void BM_GreetAdmitAll(benchmark::State& state) {
    run_greets(state, bridge::admit_everything);
}
BENCHMARK(BM_GreetAdmitAll);

void BM_GreetPermissionGate(benchmark::State& state) {
    run_greets(state, [](const bridge::Request& request) {
        return gate().check(bridge::gate_call(request), request.webview_label);
    });
}
BENCHMARK(BM_GreetPermissionGate);

}  // namespace
