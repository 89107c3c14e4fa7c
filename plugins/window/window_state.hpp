#pragma once
// What the "window" and "webview" plugins share: finding the window a command names and
// answering with one member of its snapshot, in the JSON forms the page API reads. A web view
// fills its window's content area, so its geometry is its window's.
#include <optional>
#include <string>

#include "host/window.hpp"
#include "shell/command.hpp"

namespace velmora::shell {

// The window or web view a command asks about, by its label; the caller's own when it is left
// out.
struct LabelArgs {
    std::optional<std::string> label;
    static constexpr auto keys = std::tuple{optional_field("label", &LabelArgs::label)};
};

inline Result<host::Window*> find_window(CommandContext& context,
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

// { width, height } and { x, y }.
inline Json size_json(host::PhysicalSize size) {
    return {{"width", size.width}, {"height", size.height}};
}
inline Json position_json(host::PhysicalPosition position) {
    return {{"x", position.x}, {"y", position.y}};
}

inline Json state_json(host::PhysicalSize size) {
    return size_json(size);
}
inline Json state_json(host::PhysicalPosition position) {
    return position_json(position);
}
inline Json state_json(host::Theme theme) {
    return theme == host::Theme::Dark ? "dark" : "light";
}
template <class T>
Json state_json(const T& value) {
    return value;
}
// The answer of a command that reports one member of the window's snapshot.
template <auto member>
Json state(const host::Window& w) {
    return state_json(w.snapshot().*member);
}

}  // namespace velmora::shell
