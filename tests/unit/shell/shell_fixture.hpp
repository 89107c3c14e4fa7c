#pragma once
// A running shell without a window system: the compiled-in permission set, a fake host, real
// events, channels and workers. ShellOver<Host> puts the same shell over another host.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "bridge/channel_data.hpp"
#include "manifest/permissions/permission_gate.hpp"
#include "plugins/menu/menu_bars.hpp"
#include "plugins/path/base_directories.hpp"
#include "shell/command_table.hpp"
#include "shell/events/events.hpp"
#include "shell/page_delivery.hpp"
#include "shell/resource_table.hpp"
#include "support/worker_pool.hpp"
#include "tests/unit/shell/fake_host.hpp"

namespace velmora::shell::testing {

inline std::unique_ptr<manifest::PermissionGate> compiled_gate() {
    auto gate = manifest::PermissionGate::compiled(*Url::parse("http://127.0.0.1:47800/"));
    EXPECT_TRUE(gate.ok());
    return std::move(gate).value();
}

template <class HostType>
struct ShellOver {
    HostType host;
    std::unique_ptr<manifest::PermissionGate> gate = compiled_gate();
    support::WorkerPool workers{2};
    PageDelivery delivery{host};
    Events events{delivery};
    bridge::ChannelDataQueue channel_data;
    manifest::AppManifest manifest = manifest::build_manifest().value();
    ResourceTable resources;
    MenuBars menu_bars{host};
    paths::DirectoryEnvironment directories = paths::process_environment("com.example.app");
    ShellServices services{host,         *gate,    workers,   delivery,  events,
                           channel_data, manifest, resources, menu_bars, directories};

    // Runs one call through `handler` and returns its reply; nullopt when nothing answered.
    struct Outcome {
        bool taken = false;
        std::optional<bridge::Reply> reply;
    };
    Outcome call(const bridge::CommandHandler& handler, std::string command, bridge::Json args,
                 std::string webview = "main") {
        Outcome outcome;
        bridge::Invocation invocation;
        invocation.request.command = std::move(command);
        invocation.request.body = std::move(args);
        invocation.request.webview_label = std::move(webview);
        invocation.responder = bridge::Responder(
            [&outcome](bridge::Reply reply) { outcome.reply = std::move(reply); });
        outcome.taken = handler(invocation);
        return outcome;
    }

    // Runs one call and waits, bounded, for its reply, which may come from a worker.
    std::optional<bridge::Reply> call_and_wait(const bridge::CommandHandler& handler,
                                               std::string command, bridge::Json args,
                                               std::string webview = "main") {
        auto state = std::make_shared<Waiting>();
        bridge::Invocation invocation;
        invocation.request.command = std::move(command);
        invocation.request.body = std::move(args);
        invocation.request.webview_label = std::move(webview);
        invocation.responder = bridge::Responder([state](bridge::Reply reply) {
            const std::scoped_lock lock(state->mutex);
            state->reply = std::move(reply);
            state->answered.notify_all();
        });
        if (!handler(invocation)) return std::nullopt;
        std::unique_lock lock(state->mutex);
        state->answered.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return state->reply.has_value(); });
        return state->reply;
    }

  private:
    struct Waiting {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<bridge::Reply> reply;
    };

  public:
};

using ShellFixture = ShellOver<FakeHost>;

}  // namespace velmora::shell::testing
