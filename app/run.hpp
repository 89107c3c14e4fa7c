#pragma once
// The start-up sequence: assembles the shell and hands the main thread to its event loop.
#include <optional>
#include <string>
#include <vector>

#include "bridge/call_trace.hpp"
#include "bridge/router.hpp"
#include "host/host.hpp"
#include "shell/command.hpp"

namespace velmora::app {

// What a development build (velmora-app-dev) changes: developer tools on in every window whose
// record leaves them unset, the page's console written to stderr, and the bridge's call trace
// when it is asked for. Shipped and test builds leave all of it off.
struct Development {
    bool enabled = false;
    std::optional<bridge::TraceDetail> trace;
};

struct StartupOptions {
    // Whether the web view engine can run; replaceable so a test can simulate its absence.
    host::RuntimeProbe runtime_probe;
    // The application's own commands (application_commands()); test builds add theirs.
    shell::CommandTable app_commands;
    Development development;
};

StartupOptions shipped_options();

// Never returns: the process ends with the event loop's status, or 101 on a fatal failure.
[[noreturn]] void run(const StartupOptions& options);

}  // namespace velmora::app
