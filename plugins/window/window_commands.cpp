#include "plugins/window/window_commands.hpp"

#include <algorithm>

namespace velmora::shell {
namespace {

struct LabelArgs {
    std::optional<std::string> label;
    static constexpr auto keys = std::tuple{optional_field("label", &LabelArgs::label)};
};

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

Result<host::Window*> find_window(CommandContext& context,
                                  const std::optional<std::string>& label) {
    const std::string& wanted = label ? *label : context.window_label();
    host::Window* window = context.host().window(wanted);
    if (!window) return fail("window not found: " + wanted);
    return window;
}

// One command that answers what `read` says about the window.
template <auto read>
Result<Json> ask(CommandContext& context, LabelArgs args) {
    Result<host::Window*> window = find_window(context, args.label);
    if (!window) return Failure{window.error()};
    return read(**window);
}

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

Result<Json> get_all_webviews(CommandContext& context, NoArgs) {
    // Each window holds one web view under its own label.
    Json webviews = Json::array();
    for (const std::string& label : context.host().window_labels())
        webviews.push_back({{"label", label}, {"windowLabel", label}});
    return webviews;
}

// Only a web view whose window record turns developer tools on has them: the engine's
// inspector can read and change everything in the page.
Result<Json> internal_toggle_devtools(CommandContext& context, LabelArgs args) {
    const std::string& label = args.label ? *args.label : context.webview_label();
    if (!context.host().has_webview(label)) return fail("webview not found: " + label);
    const auto& records = context.manifest().app.windows;
    const auto record = std::find_if(records.begin(), records.end(),
                                     [&](const auto& r) { return r.label == label; });
    if (record == records.end() || !record->devtools.value_or(false))
        return fail("developer tools are turned off for the web view " + label);
    const Status toggled = context.host().toggle_devtools(label);
    if (!toggled) return Failure{toggled.error()};
    return Json();
}

using host::Window;
Json state_json(host::PhysicalSize size) {
    return size_json(size);
}
Json state_json(host::PhysicalPosition position) {
    return position_json(position);
}
Json state_json(host::Theme theme) {
    return theme == host::Theme::Dark ? "dark" : "light";
}
template <class T>
Json state_json(const T& value) {
    return value;
}
// The answer of a command that reports one member of the window's snapshot.
template <auto member>
Json state(const Window& w) {
    return state_json(w.snapshot().*member);
}
Json current_monitor(const Window& w) {
    return optional_monitor(w.current_monitor());
}
Json primary_monitor(const Window& w) {
    return optional_monitor(w.primary_monitor());
}
Json cursor_position(const Window& w) {
    return position_json(w.cursor_position());
}
Json available_monitors(const Window& w) {
    Json monitors = Json::array();
    for (const host::Monitor& monitor : w.monitors()) monitors.push_back(monitor_json(monitor));
    return monitors;
}

}  // namespace

Json size_json(host::PhysicalSize size) {
    return {{"width", size.width}, {"height", size.height}};
}

Json position_json(host::PhysicalPosition position) {
    return {{"x", position.x}, {"y", position.y}};
}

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

CommandTable webview_commands() {
    // The web view fills its window's content area.
    return {
        command<get_all_webviews>("get_all_webviews", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::inner_size>>>("webview_size", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::inner_position>>>("webview_position",
                                                                   ByDefault::Allowed),
        command<internal_toggle_devtools>("internal_toggle_devtools", ByDefault::Allowed),
    };
}

}  // namespace velmora::shell
