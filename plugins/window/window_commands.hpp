#pragma once
// The commands of the built-in plugins "window" and "webview" that ask a window about itself:
// geometry, state, monitors and the pointer. Every command takes an optional `label` (the
// calling window when it is left out).
#include "host/window.hpp"
#include "shell/command.hpp"

namespace velmora::shell {

CommandTable window_commands();
CommandTable webview_commands();

// The JSON forms the page API reads: { width, height }, { x, y } and
// { name, size, position, scaleFactor }.
Json size_json(host::PhysicalSize size);
Json position_json(host::PhysicalPosition position);
Json monitor_json(const host::Monitor& monitor);
// The monitor whose area holds the point, if any.
std::optional<host::Monitor> monitor_at(const std::vector<host::Monitor>& monitors, double x,
                                        double y);

}  // namespace velmora::shell
