// The real shell with a few extra application commands that only the tests need: echoes in both
// body forms, a reply of a chosen size, and replies held back until the page releases them.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command_router.hpp"
#include "app/run.hpp"

namespace {

using velmora::bridge::Bytes;
using velmora::bridge::Invocation;
using velmora::bridge::Json;

std::mutex held_mutex;
std::vector<velmora::bridge::Responder> held;

bool test_commands(Invocation& call) {
    const std::string& command = call.request.command;
    if (command == "echo") {
        if (const auto* bytes = std::get_if<Bytes>(&call.request.body))
            call.responder.resolve_raw(*bytes);
        else
            call.responder.resolve(std::get<Json>(call.request.body));
        return true;
    }
    if (command == "sized") {
        // {"size": n, "raw": bool}: a JSON array text or a byte string of exactly n bytes.
        const Json& args = std::get<Json>(call.request.body);
        const auto size = args.value("size", std::size_t{0});
        if (args.value("raw", false)) {
            call.responder.resolve_raw(Bytes(size, 7));
        } else {
            std::string text = "[\"" + std::string(size > 4 ? size - 4 : 0, 'x') + "\"]";
            call.responder.reply(velmora::bridge::Reply::success_json_text(text));
        }
        return true;
    }
    if (command == "held") {
        const std::lock_guard lock(held_mutex);
        held.push_back(std::move(call.responder));
        return true;
    }
    if (command == "release_held") {
        std::vector<velmora::bridge::Responder> released;
        {
            const std::lock_guard lock(held_mutex);
            released.swap(held);
        }
        const std::size_t count = released.size();
        // Answered from another thread, as a real worker would.
        std::thread([released = std::move(released)]() mutable {
            for (auto& responder : released) responder.resolve("late");
        }).join();
        call.responder.resolve(count);
        return true;
    }
    return velmora::app::command_router(call);
}

}  // namespace

int main() {
    auto options = velmora::app::shipped_options();
    options.command_router = test_commands;
    velmora::app::run(options);
}
