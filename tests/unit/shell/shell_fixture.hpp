#pragma once
// A running shell without a window system: the compiled-in permission set, a fake host, real
// events, channels and workers. ShellOver<Host> puts the same shell over another host.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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
    static constexpr int k_workers = 2;
    support::WorkerPool workers{k_workers};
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
    // The responder writes into a local of this call, so the handler must answer before it
    // returns. Use `call_and_wait` for one that answers from a worker.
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

    // Starts one call; its reply lands in the answer through the event loop, as replies reach
    // a page. Null when nothing took the call.
    using Answer = std::shared_ptr<std::optional<bridge::Reply>>;
    Answer start_call(const bridge::CommandHandler& handler, std::string command, bridge::Json args,
                      std::string webview = "main") {
        auto answered = std::make_shared<std::optional<bridge::Reply>>();
        bridge::Invocation invocation;
        invocation.request.command = std::move(command);
        invocation.request.body = std::move(args);
        invocation.request.webview_label = std::move(webview);
        invocation.responder = bridge::Responder([this, answered](bridge::Reply reply) {
            host.post([answered, reply = std::move(reply)] { *answered = reply; });
        });
        if (!handler(invocation)) return nullptr;
        return answered;
    }
    // Runs the event loop's tasks until the call is answered, bounded.
    std::optional<bridge::Reply> wait_for(const Answer& answer) {
        if (!answer) return std::nullopt;
        host.run_posted_until([&] { return answer->has_value(); }, std::chrono::seconds(30));
        return *answer;
    }
    // Runs one call and waits for its reply, which may come from a worker.
    std::optional<bridge::Reply> call_and_wait(const bridge::CommandHandler& handler,
                                               std::string command, bridge::Json args,
                                               std::string webview = "main") {
        return wait_for(
            start_call(handler, std::move(command), std::move(args), std::move(webview)));
    }
};

using ShellFixture = ShellOver<FakeHost>;

}  // namespace velmora::shell::testing
