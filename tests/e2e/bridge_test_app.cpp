// The real shell with a few extra application commands that only the tests and benchmarks need:
// echoes in both body forms, a reply of a chosen size, replies held back until the page releases
// them, and commands that drive page channels, native events and the window.
#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/run.hpp"
#include "bridge/response_channel.hpp"
#include "shell/channel.hpp"
#include "shell/command.hpp"
#include "shell/events/events.hpp"

namespace {

using velmora::Result;
using velmora::bridge::Bytes;
using velmora::bridge::Json;
using namespace velmora::shell;

std::mutex held_mutex;
std::vector<velmora::bridge::Responder> held;

// The body goes back as it came, without a copy; large JSON as the page's own text.
void echo(std::shared_ptr<CommandContext> context, NoArgs) {
    velmora::bridge::Body& body = context->request().body;
    auto& responder = context->responder();
    if (auto* bytes = std::get_if<Bytes>(&body))
        responder.resolve_raw(std::move(*bytes));
    else if (auto* text = std::get_if<velmora::bridge::JsonText>(&body))
        responder.reply(velmora::bridge::Reply::success_json_text(std::move(text->text)));
    else
        responder.resolve(std::get<Json>(body));
}

// {"size": n, "raw": bool}: a JSON array text or a byte string of exactly n bytes.
void sized(std::shared_ptr<CommandContext> context, NoArgs) {
    const auto* args = std::get_if<Json>(&context->request().body);
    const auto size = args != nullptr ? args->value("size", std::size_t{0}) : 0;
    if (args != nullptr && args->value("raw", false)) {
        context->responder().resolve_raw(Bytes(size, 7));
    } else {
        std::string text = "[\"" + std::string(size > 4 ? size - 4 : 0, 'x') + "\"]";
        context->responder().reply(velmora::bridge::Reply::success_json_text(text));
    }
}

void hold(std::shared_ptr<CommandContext> context, NoArgs) {
    const std::lock_guard lock(held_mutex);
    held.push_back(std::move(context->responder()));
}

Result<Json> release_held(CommandContext&, NoArgs) {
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
    return Json(count);
}

// {onEvent, sizes: [n...], raw}: one message of each size on a page channel, sent from a worker
// (as channel_sizes_on_loop, from the event loop), then the channel is dropped. JSON messages are
// strings of exactly n bytes of JSON text.
struct ChannelSizesArgs {
    std::uint32_t channel = 0;
    Json sizes;
    std::optional<std::uint32_t> raw;
    static constexpr auto keys =
        std::tuple{field("onEvent", &ChannelSizesArgs::channel, velmora::bridge::as_channel_id),
                   field("sizes", &ChannelSizesArgs::sizes, velmora::bridge::as_any),
                   optional_field("raw", &ChannelSizesArgs::raw, velmora::bridge::as_u32)};
};

Result<Json> channel_sizes(CommandContext& context, ChannelSizesArgs args) {
    auto channel = context.channel(args.channel);
    for (const Json& size : args.sizes) {
        const auto n = size.get<std::size_t>();
        if (args.raw.value_or(0) != 0) {
            channel->send_raw(Bytes(n, 7));
        } else {
            channel->send_json_text("\"" + std::string(n - 2, 'x') + "\"");
        }
    }
    return Json();
}

// {onEvent}: messages 1 and 0 and then the end marker 2, in that order.
struct ChannelArgs {
    std::uint32_t channel = 0;
    static constexpr auto keys =
        std::tuple{field("onEvent", &ChannelArgs::channel, velmora::bridge::as_channel_id)};
};

Result<Json> channel_out_of_order(CommandContext& context, ChannelArgs args) {
    auto& queue = context.channel_data();
    using velmora::bridge::JsonText;
    context.delivery().evaluate(
        context.webview_label(),
        velmora::bridge::page_channel_script(args.channel, 1, JsonText{"\"second\""}, queue,
                                             context.webview_label()));
    context.delivery().evaluate(context.webview_label(), velmora::bridge::page_channel_script(
                                                             args.channel, 0, JsonText{"\"first\""},
                                                             queue, context.webview_label()));
    context.delivery().evaluate(context.webview_label(),
                                velmora::bridge::page_channel_end_script(args.channel, 2));
    return Json();
}

// The next data identifier of the channel-data queue: the difference between two calls, less
// one, is how many bodies were queued in between.
Result<Json> next_data_id(CommandContext& context, NoArgs) {
    auto& queue = context.channel_data();
    const std::uint32_t id =
        *queue.push(context.webview_label(), velmora::bridge::JsonText{"null"});
    (void)queue.take(id, context.webview_label());
    return Json(id);
}

// How many bodies wait in the channel-data queue, for any web view.
Result<Json> channel_data_waiting(CommandContext& context, NoArgs) {
    return Json(context.channel_data().size());
}

// {event, count, payload}: emits natively, `count` times.
struct EmitBurstArgs {
    std::string event;
    std::uint32_t count = 0;
    Json payload;
    static constexpr auto keys =
        std::tuple{field("event", &EmitBurstArgs::event, velmora::bridge::as_string),
                   field("count", &EmitBurstArgs::count, velmora::bridge::as_u32),
                   any_field("payload", &EmitBurstArgs::payload)};
};

Result<Json> emit_burst(CommandContext& context, EmitBurstArgs args) {
    for (std::uint32_t i = 0; i < args.count; ++i) context.events().emit(args.event, args.payload);
    return Json();
}

// {count, payload, fn}: the floor of emit_burst, a page function (window.__floor unless `fn`
// names another) called directly with the payload.
struct EvaluateBurstArgs {
    std::uint32_t count = 0;
    Json payload;
    std::optional<std::string> function;
    static constexpr auto keys =
        std::tuple{field("count", &EvaluateBurstArgs::count, velmora::bridge::as_u32),
                   any_field("payload", &EvaluateBurstArgs::payload),
                   optional_field("fn", &EvaluateBurstArgs::function, velmora::bridge::as_string)};
};

Result<Json> evaluate_burst(CommandContext& context, EvaluateBurstArgs args) {
    const std::string script = "window." + args.function.value_or("__floor") + "(" +
                               velmora::bridge::Reply::dump(args.payload) + ")";
    for (std::uint32_t i = 0; i < args.count; ++i)
        context.host().evaluate_script(context.webview_label(), script);
    return Json();
}

// The calling window as the host sees it.
Result<Json> window_state(CommandContext& context, NoArgs) {
    auto* window = context.window();
    if (window == nullptr) return velmora::fail("no window");
    const velmora::host::WindowSnapshot state = window->snapshot();
    return Json{{"width", state.inner_size.width},
                {"height", state.inner_size.height},
                {"x", state.outer_position.x},
                {"y", state.outer_position.y},
                {"scaleFactor", state.scale_factor},
                {"focused", state.focused},
                {"theme", state.theme == velmora::host::Theme::Dark ? "dark" : "light"}};
}

}  // namespace

int main() {
    auto options = velmora::app::shipped_options();
    CommandTable test_lines = {
        command<echo>("echo", BodyForm::JsonText),
        command<sized>("sized"),
        command<hold>("held"),
        command<release_held>("release_held"),
        command<channel_sizes>("channel_sizes", Runs::OnWorker),
        command<channel_sizes>("channel_sizes_on_loop"),
        command<channel_out_of_order>("channel_out_of_order"),
        command<next_data_id>("next_data_id"),
        command<channel_data_waiting>("channel_data_waiting"),
        command<emit_burst>("emit_burst"),
        command<evaluate_burst>("evaluate_burst"),
        command<window_state>("window_state"),
    };
    std::ranges::move(test_lines, std::back_inserter(options.app_commands));
    velmora::app::run(options);
}
