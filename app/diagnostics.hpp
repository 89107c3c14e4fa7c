#pragma once
// The process's diagnostic lines, and those of fatal start-up failures, which end the process
// with status 101.
#include <string>
#include <string_view>

namespace velmora::app {

inline constexpr int k_fatal_status = 101;

std::string thread_failure(std::string_view system_error);
std::string run_failure(std::string_view error);
std::string setup_failure(std::string_view error);
std::string plugin_failure(std::string_view plugin, std::string_view error);

// Writes `line` and a line feed to the standard error stream and, on Windows, to the log file
// in the application's log folder (bounded, with one older file kept). Callable from any thread.
void write_diagnostic(std::string_view line);

// Writes the diagnostic `line` and exits with status 101.
[[noreturn]] void exit_fatally(std::string_view line);

// The manifest worker's own end: no unwinding, the process stops at once.
[[noreturn]] void abort_manifest_creation();

}  // namespace velmora::app
