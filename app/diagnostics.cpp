/*
 * Words the messages of fatal start-up failures and ends the process after printing one. The text
 * builders only return strings, so they can be nested before one of them reaches exit_fatally.
 */
#include "app/diagnostics.hpp"

#include <cstdio>
#include <cstdlib>

#include "manifest/window_record.hpp"

namespace velmora::app {

using manifest::k_shell_name;

std::string thread_failure(std::string_view system_error) {
    return "unable to create thread with 8MiB stack: " + std::string(system_error);
}

std::string run_failure(std::string_view error) {
    return std::string("error while running ") + k_shell_name +
           " application: " + std::string(error);
}

std::string setup_failure(std::string_view error) {
    return "Failed to setup app: " + std::string(error);
}

std::string plugin_failure(std::string_view plugin, std::string_view error) {
    return "failed to initialize plugin `" + std::string(plugin) + "`: " + std::string(error);
}

void exit_fatally(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
    std::exit(k_fatal_status);
}

void abort_manifest_creation() {
    std::fprintf(stderr, "the generated %s `Context` panicked during creation\n", k_shell_name);
    std::fflush(stderr);
    // _Exit runs no exit handlers or static destructors on the worker while the caller waits; it
    // need not flush streams either, hence the explicit flush.
    std::_Exit(k_fatal_status);
}

}  // namespace velmora::app
