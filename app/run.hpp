#pragma once
// The start-up sequence: assembles the shell and hands the main thread to its event loop.
#include "host/host.hpp"

namespace velmora::app {

struct StartupOptions {
    // Whether the web view engine can run; replaceable so a test can simulate its absence.
    host::RuntimeProbe runtime_probe;
};

StartupOptions shipped_options();

// Never returns: the process ends with the event loop's status, or 101 on a fatal failure.
[[noreturn]] void run(const StartupOptions& options);

}  // namespace velmora::app
