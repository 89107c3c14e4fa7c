#pragma once
// Operating-system services the start-up sequence needs, implemented by the backend.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/host.hpp"
#include "host/known_folder.hpp"
#include "support/result.hpp"

namespace velmora::host {

// Runs `work` on a new thread with the given name and stack size and waits for it to end.
// Fails with the system's description of the error when the thread cannot be created.
Status run_on_thread(const std::string& name, std::size_t stack_size,
                     const std::function<void()>& work);

// 16 bytes from the kernel's cryptographic random source.
std::array<std::uint8_t, 16> random_key_bytes();

// The probe used by the shipped executable.
RuntimeProbe default_runtime_probe();

// Creates the event loop on the calling thread. `probe` is asked once, now; its answer decides
// later whether web views can be created.
Result<std::unique_ptr<Host>> create_event_loop(const RuntimeProbe& probe);

// The per-user folder in which the web view keeps its profile, named after `identifier`.
std::optional<std::string> resolve_webview_data_folder(const std::string& identifier);

// The path of a Windows known folder; nullopt where the system has none (every system but
// Windows). Callable from any thread.
std::optional<std::string> known_folder(KnownFolder folder);

// The folder that holds the running executable, when it can be determined.
std::optional<std::string> executable_folder();

void set_environment_variable(const std::string& name, const std::string& value);

// What the page scripts tell the page about the operating system, and how the web view keeps
// the bridge's scripts apart from the page's.
struct PagePlatform {
    const char* os_name;
    const char* path_separator;
    const char* path_delimiter;
    // WebKitGTK runs the bridge's scripts in a script world of their own; WebView2 has none, and
    // they run in the page's world before any script of the page.
    bool bridge_script_world;
};
PagePlatform page_platform();

}  // namespace velmora::host
