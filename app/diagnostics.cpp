#include "app/diagnostics.hpp"

#include <velmora/build_config.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>

#include "host/platform.hpp"
#include "manifest/app_manifest.hpp"
#include "manifest/window_record.hpp"
#include "plugins/path/base_directories.hpp"
#include "support/rotating_log.hpp"

namespace velmora::app {

using manifest::k_shell_name;

namespace {

constexpr const char* k_log_file_name = "velmora-app.log";
constexpr std::uintmax_t k_log_file_bytes = 1024 * 1024;

// Windows gives a graphical program no console, so its lines also go to a file in the
// application's log folder (the path plugin's AppLog). Linux keeps the standard error stream
// alone: the desktop session's journal collects it.
std::optional<support::RotatingLog> open_log_file() {
    if constexpr (!build_config::windows_paths) return std::nullopt;
    auto environment = shell::paths::process_environment(manifest::k_app_identifier);
    environment.known_folder = host::known_folder;
    auto folder =
        shell::paths::base_directory(shell::paths::PathStyle::Windows, "AppLog", environment);
    if (!folder) return std::nullopt;
    const std::filesystem::path path(std::u8string(folder->begin(), folder->end()));
    return support::RotatingLog(path / k_log_file_name, k_log_file_bytes);
}

std::string utc_time_now() {
    const std::time_t now = std::time(nullptr);
    // Only called under the diagnostics' lock; the C runtime's gmtime is not reentrant.
    const std::tm* parts = std::gmtime(&now);
    if (parts == nullptr) return "-";
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", parts));
}

}  // namespace

void write_diagnostic(std::string_view line) {
    static std::mutex mutex;
    static std::optional<support::RotatingLog> log_file = open_log_file();
    const std::lock_guard lock(mutex);
    // Without a console the stream has nowhere to go and the write fails quietly.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
    if (log_file) log_file->append(utc_time_now() + " " + std::string(line));
}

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
    write_diagnostic(line);
    std::exit(k_fatal_status);
}

void abort_manifest_creation() {
    write_diagnostic(std::string("the generated ") + k_shell_name +
                     " `Context` panicked during creation");
    std::_Exit(k_fatal_status);
}

}  // namespace velmora::app
