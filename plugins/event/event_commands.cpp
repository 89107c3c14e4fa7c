#include "plugins/event/event_commands.hpp"

#include "shell/events/events.hpp"

namespace velmora::shell {
namespace {

struct ListenArgs {
    std::string event;
    EventTarget target;
    std::uint32_t handler = 0;
    static constexpr auto keys = std::tuple{field("event", &ListenArgs::event),
                                            field("target", &ListenArgs::target, as_event_target),
                                            field("handler", &ListenArgs::handler)};
};

Result<Json> listen(CommandContext& context, ListenArgs args) {
    if (Status name = check_event_name(args.event); !name) return Failure{name.error()};
    return Json(
        context.events().listen(context.webview_label(), args.event, args.target, args.handler));
}

struct UnlistenArgs {
    std::string event;
    std::uint32_t event_id = 0;
    static constexpr auto keys =
        std::tuple{field("event", &UnlistenArgs::event), field("eventId", &UnlistenArgs::event_id)};
};

Result<Json> unlisten(CommandContext& context, UnlistenArgs args) {
    if (Status name = check_event_name(args.event); !name) return Failure{name.error()};
    context.events().unlisten(context.webview_label(), args.event, args.event_id);
    return Json();
}

struct EmitArgs {
    std::string event;
    Json payload;
    static constexpr auto keys =
        std::tuple{field("event", &EmitArgs::event), any_field("payload", &EmitArgs::payload)};
};

Result<Json> emit(CommandContext& context, EmitArgs args) {
    if (Status name = check_event_name(args.event); !name) return Failure{name.error()};
    context.events().emit(args.event, args.payload);
    return Json();
}

struct EmitToArgs {
    EventTarget target;
    std::string event;
    Json payload;
    static constexpr auto keys =
        std::tuple{field("target", &EmitToArgs::target, as_event_target),
                   field("event", &EmitToArgs::event), any_field("payload", &EmitToArgs::payload)};
};

Result<Json> emit_to(CommandContext& context, EmitToArgs args) {
    if (Status name = check_event_name(args.event); !name) return Failure{name.error()};
    context.events().emit_to(args.target, args.event, args.payload);
    return Json();
}

}  // namespace

CommandTable event_commands() {
    return {
        command<listen>("listen", ByDefault::Allowed),
        command<unlisten>("unlisten", ByDefault::Allowed),
        command<emit>("emit", ByDefault::Allowed),
        command<emit_to>("emit_to", ByDefault::Allowed),
    };
}

}  // namespace velmora::shell
