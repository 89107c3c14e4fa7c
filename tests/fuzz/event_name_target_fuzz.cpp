// Event names and targets as the page's event commands read them: a listen, then an emission to
// a target, a plain emission, and the unlisten. Input: the event name, the listener's target and
// the emission's target, one line each (JSON, or plain text when a line is not JSON), then the
// payload's JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/input_limits.hpp"
#include "manifest/app_manifest.hpp"
#include "plugins/event/event_commands.hpp"
#include "plugins/menu/menu_bars.hpp"
#include "plugins/path/base_directories.hpp"
#include "shell/command_table.hpp"
#include "shell/events/event_target.hpp"
#include "shell/events/events.hpp"
#include "shell/page_delivery.hpp"
#include "shell/resource_table.hpp"
#include "tests/fuzz/fuzz_input.hpp"
#include "tests/unit/shell/fake_host.hpp"

namespace {

using namespace velmora;
using bridge::Json;
using bridge::Reply;
using shell::EventTarget;

struct Shell {
    shell::testing::FakeHost host;
    std::unique_ptr<manifest::PermissionGate> gate =
        std::move(manifest::PermissionGate::compiled(*Url::parse("http://127.0.0.1:47800/")))
            .value();
    support::WorkerPool workers{1};
    shell::PageDelivery delivery{host};
    shell::Events events{delivery};
    bridge::ChannelDataQueue channel_data;
    manifest::AppManifest manifest = manifest::build_manifest().value();
    shell::ResourceTable resources;
    shell::MenuBars menu_bars{host};
    shell::paths::DirectoryEnvironment directories = shell::paths::process_environment("fuzz");
    shell::ShellServices services{host,         *gate,    workers,   delivery,  events,
                                  channel_data, manifest, resources, menu_bars, directories};
    bridge::CommandHandler handler =
        shell::table_handler("event", shell::event_commands(), services);
};

Shell& running_shell() {
    static Shell shell;
    return shell;
}

// What a page can send is parsed JSON, so its strings are always valid UTF-8.
Json value_of(std::string_view line) {
    Json parsed = Json::parse(line, nullptr, false);
    if (!parsed.is_discarded()) return parsed;
    return Json::parse(
        Json(std::string(line)).dump(-1, ' ', false, Json::error_handler_t::replace));
}

Reply call(Shell& shell, std::string_view command, Json args) {
    std::optional<Reply> reply;
    bridge::Invocation invocation;
    invocation.request.command = "plugin:event|" + std::string(command);
    invocation.request.body = std::move(args);
    invocation.request.webview_label = "main";
    invocation.responder = bridge::Responder([&reply](Reply given) { reply = std::move(given); });
    // Event commands run on the event loop: every call is answered before it returns.
    if (!shell.handler(invocation) || !reply) __builtin_trap();
    if (reply->kind == Reply::Kind::Failure) {
        // A refusal is a JSON string with a text that quotes the page's input, never whole: at
        // most k_quoted_input_bytes of it, each byte written as up to six characters where the
        // text quotes it as JSON ("\u0000") and one more for the backslash in the reply.
        const Json text = Json::parse(reply->json, nullptr, false);
        if (!text.is_string() || text.get_ref<const std::string&>().empty()) __builtin_trap();
        if (reply->json.size() > bridge::k_quoted_input_bytes * 7 + 300) __builtin_trap();
    }
    return std::move(*reply);
}

void check_targets(const EventTarget& a, const EventTarget& b) {
    if (shell::reaches(a, b) != shell::reaches(b, a)) __builtin_trap();
    if (!shell::reaches(a, a) || !shell::reaches(EventTarget::any(), a)) __builtin_trap();
    const auto again = shell::as_event_target(shell::to_json(a));
    if (!again || !(*again == a)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Shell& shell = running_shell();
    fuzz::Lines lines(data, size);
    const Json event = value_of(lines.next());
    const Json listened = value_of(lines.next());
    const Json emitted = value_of(lines.next());
    Json payload = Json::parse(lines.rest(), nullptr, false);
    if (payload.is_discarded()) payload = nullptr;
    // Nothing an earlier input queued may reach this one's checks.
    shell.host.run_posted();
    shell.host.evaluated.clear();

    const Reply listen =
        call(shell, "listen", {{"event", event}, {"target", listened}, {"handler", 7}});
    shell.host.run_posted();  // scripts reach the page at the loop's next turn
    const auto listened_target = shell::as_event_target(listened);
    const bool good_name = event.is_string() && shell::check_event_name(event.get<std::string>());
    // The rule written a second way: letters, digits and four marks, byte by byte.
    constexpr std::string_view k_name_characters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-/:_";
    if (event.is_string() && good_name != (event.get_ref<const std::string&>().find_first_not_of(
                                               k_name_characters) == std::string::npos))
        __builtin_trap();
    const bool accepted = listen.kind == Reply::Kind::JsonSuccess;
    if (accepted != (good_name && listened_target.ok())) __builtin_trap();
    if (!accepted) return 0;

    const auto id = static_cast<std::uint32_t>(std::stoul(listen.json));
    if (shell.host.evaluated.size() != 1 ||
        shell.host.evaluated[0].script !=
            shell::listen_script(event.get<std::string>(), id, *listened_target, 7))
        __builtin_trap();

    // An emission to a target reaches the listener exactly when the target rule says so.
    shell.host.evaluated.clear();
    const std::string payload_json = Reply::dump(payload);
    const std::string delivery = shell::emit_script(event.get<std::string>(), payload_json, {id});
    const auto emitted_target = shell::as_event_target(emitted);
    const Reply emit_to =
        call(shell, "emit_to", {{"target", emitted}, {"event", event}, {"payload", payload}});
    shell.host.run_posted();
    if ((emit_to.kind == Reply::Kind::JsonSuccess) != emitted_target.ok()) __builtin_trap();
    if (emitted_target) {
        check_targets(*emitted_target, *listened_target);
        const bool reached = shell::reaches(*emitted_target, *listened_target);
        if (shell.host.evaluated.size() != (reached ? 1U : 0U)) __builtin_trap();
        if (reached && shell.host.evaluated[0].script != delivery) __builtin_trap();
    }

    // A plain emission reaches every listener; after the unlisten, none.
    shell.host.evaluated.clear();
    call(shell, "emit", {{"event", event}, {"payload", payload}});
    shell.host.run_posted();
    if (shell.host.evaluated.size() != 1 || shell.host.evaluated[0].script != delivery)
        __builtin_trap();
    if (call(shell, "unlisten", {{"event", event}, {"eventId", id}}).kind == Reply::Kind::Failure)
        __builtin_trap();
    shell.host.evaluated.clear();
    call(shell, "emit", {{"event", event}, {"payload", payload}});
    shell.host.run_posted();
    if (!shell.host.evaluated.empty()) __builtin_trap();
    return 0;
}
