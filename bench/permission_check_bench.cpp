// The cost of the permission check that every bridge request pays, admitted and refused.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "manifest/permissions/permission_gate.hpp"

namespace {

using velmora::manifest::PermissionGate;

// Built on the first call and kept for the rest of the process, so both check benchmarks measure
// the same gate. A build error is printed and ends the run, because without a gate there is
// nothing to measure.
PermissionGate& gate() {
    static const auto instance = [] {
        auto built = PermissionGate::compiled(*velmora::Url::parse("https://app.velmora.example/"));
        if (!built) {
            std::cerr << built.error() << '\n';
            std::abort();
        }
        return std::move(built).value();
    }();
    return *instance;
}

velmora::manifest::GateCall request(const char* command) {
    return {command, "https://app.velmora.example", "main"};
}

// Compares every decision with the expected one, so a gate that admits or refuses the wrong
// command is reported as an error instead of as a time.
void run_check(benchmark::State& state, const char* command, bool expect_admitted) {
    const velmora::manifest::GateCall call = request(command);
    for (auto _ : state) {
        auto admission = gate().check(call, "main");
        if (admission.admitted != expect_admitted) state.SkipWithError("unexpected decision");
        // Without this the compiler could drop the unused result and the work behind it.
        benchmark::DoNotOptimize(admission);
    }
}

// The floor: parsing the page address, which every check does first.
void BM_ParsePageUrl(benchmark::State& state) {
    for (auto _ : state) {
        auto url = velmora::Url::parse("https://app.velmora.example");
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BM_ParsePageUrl);

void BM_CheckAdmitted(benchmark::State& state) {
    run_check(state, "plugin:window|title", true);
}
BENCHMARK(BM_CheckAdmitted);

void BM_CheckRefused(benchmark::State& state) {
    run_check(state, "plugin:window|start_dragging", false);
}
BENCHMARK(BM_CheckRefused);

}  // namespace
