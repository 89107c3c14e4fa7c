#include "plugins/window/window_commands.hpp"

#include "plugins/window/window_state.hpp"

namespace velmora::shell {
namespace {

Result<double> as_number(const Json& value) {
    if (!value.is_number()) return bridge::type_mismatch(value, "a number");
    return value.get<double>();
}

struct PointArgs {
    std::optional<std::string> label;
    double x = 0;
    double y = 0;
    static constexpr auto keys =
        std::tuple{optional_field("label", &PointArgs::label), field("x", &PointArgs::x, as_number),
                   field("y", &PointArgs::y, as_number)};
};

Json optional_monitor(const std::optional<host::Monitor>& monitor) {
    return monitor ? monitor_json(*monitor) : Json();
}

Result<Json> monitor_from_point(CommandContext& context, PointArgs args) {
    Result<host::Window*> window = find_window(context, args.label);
    if (!window) return Failure{window.error()};
    return optional_monitor(monitor_at((*window)->monitors(), args.x, args.y));
}

Result<Json> get_all_windows(CommandContext& context, NoArgs) {
    return Json(context.host().window_labels());
}

Result<Json> internal_toggle_maximize(CommandContext& context, LabelArgs args) {
    Result<host::Window*> window = find_window(context, args.label);
    if (!window) return Failure{window.error()};
    // The drag region's double click: a window that cannot be maximized stays as it is.
    if ((*window)->snapshot().maximizable) (*window)->toggle_maximize();
    return Json();
}

Json current_monitor(const host::Window& w) {
    return optional_monitor(w.current_monitor());
}
Json primary_monitor(const host::Window& w) {
    return optional_monitor(w.primary_monitor());
}
Json cursor_position(const host::Window& w) {
    return position_json(w.cursor_position());
}
Json available_monitors(const host::Window& w) {
    Json monitors = Json::array();
    for (const host::Monitor& monitor : w.monitors()) monitors.push_back(monitor_json(monitor));
    return monitors;
}

}  // namespace

Json monitor_json(const host::Monitor& monitor) {
    return {{"name", monitor.name.empty() ? Json() : Json(monitor.name)},
            {"size", size_json(monitor.size)},
            {"position", position_json(monitor.position)},
            {"scaleFactor", monitor.scale_factor}};
}

std::optional<host::Monitor> monitor_at(const std::vector<host::Monitor>& monitors, double x,
                                        double y) {
    for (const host::Monitor& monitor : monitors) {
        const double left = monitor.position.x;
        const double top = monitor.position.y;
        if (x >= left && x < left + monitor.size.width && y >= top && y < top + monitor.size.height)
            return monitor;
    }
    return std::nullopt;
}

CommandTable window_commands() {
    return {
        command<ask<state<&host::WindowSnapshot::inner_size>>>("inner_size", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::outer_size>>>("outer_size", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::inner_position>>>("inner_position",
                                                                   ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::outer_position>>>("outer_position",
                                                                   ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::scale_factor>>>("scale_factor",
                                                                 ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::theme>>>("theme", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::title>>>("title", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::focused>>>("is_focused", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::maximized>>>("is_maximized", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::minimized>>>("is_minimized", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::fullscreen>>>("is_fullscreen", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::visible>>>("is_visible", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::decorated>>>("is_decorated", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::resizable>>>("is_resizable", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::maximizable>>>("is_maximizable",
                                                                ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::minimizable>>>("is_minimizable",
                                                                ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::closable>>>("is_closable", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::enabled>>>("is_enabled", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::always_on_top>>>("is_always_on_top",
                                                                  ByDefault::Allowed),
        command<ask<current_monitor>>("current_monitor", ByDefault::Allowed),
        command<ask<primary_monitor>>("primary_monitor", ByDefault::Allowed),
        command<ask<available_monitors>>("available_monitors", ByDefault::Allowed),
        command<ask<cursor_position>>("cursor_position", ByDefault::Allowed),
        command<monitor_from_point>("monitor_from_point", ByDefault::Allowed),
        command<get_all_windows>("get_all_windows", ByDefault::Allowed),
        command<internal_toggle_maximize>("internal_toggle_maximize", ByDefault::Allowed),
    };
}

}  // namespace velmora::shell
