// Operating-system services on Linux: threads, the kernel random source, the environment.
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/data_folder.hpp"
#include "host/platform.hpp"

namespace velmora::host {
namespace {

// Supplies the Linux side of the portable platform interface through pthreads, getrandom, the
// process environment and /proc. This struct carries the arguments of run_on_thread into the new
// thread, where run_work names the thread and runs the task. It points to the caller's function
// instead of copying it, which holds because the caller waits for the thread to end.
struct ThreadStart {
    std::string name;
    const std::function<void()>* work;
};

void* run_work(void* argument) {
    const auto* start = static_cast<const ThreadStart*>(argument);
    // Linux keeps 15 bytes of a thread name; the longest prefix that fits is set.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    (*start->work)();
    return nullptr;
}

// Tells an unset variable (no value) from one set to nothing (an empty string). The text is copied
// because a later setenv may invalidate getenv's pointer.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

Status run_on_thread(const std::string& name, std::size_t stack_size,
                     const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The pthread functions return their error code and do not set errno. A stack size below the
    // system minimum fails here, and then no thread is created and the work does not run.
    int error = pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread{};
    ThreadStart start{name, &work};
    if (error == 0) error = pthread_create(&thread, &attributes, run_work, &start);
    pthread_attr_destroy(&attributes);
    if (error != 0) return fail(std::strerror(error));
    // Blocks until the work is done; start lives on this stack, so returning earlier would leave
    // the thread with a dangling pointer.
    pthread_join(thread, nullptr);
    return Ok{};
}

std::array<std::uint8_t, 16> random_key_bytes() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may deliver fewer bytes than asked, so each round requests the rest: after 10
        // of 16 bytes, the next call asks for 6. A call interrupted by a signal is simply
        // repeated.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Without a random source the key could be guessed; no page may be prepared.
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

std::optional<std::string> resolve_webview_data_folder(const std::string& identifier) {
    return webview_data_folder(environment("XDG_DATA_HOME"), environment("HOME"), identifier);
}

std::optional<std::string> known_folder(KnownFolder) {
    return std::nullopt;
}

std::optional<std::string> executable_folder() {
    std::error_code error;
    // The kernel's link names the running binary whatever the working directory is:
    // /opt/app/bin/tool gives /opt/app/bin. The error_code form reports failure without throwing.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return path.parent_path().string();
}

void set_environment_variable(const std::string& name, const std::string& value) {
    // The final 1 replaces an existing value. setenv must not run while another thread reads the
    // environment.
    setenv(name.c_str(), value.c_str(), 1);
}

PagePlatform page_platform() {
    return PagePlatform{"linux", "/", ":", true};
}

}  // namespace velmora::host
