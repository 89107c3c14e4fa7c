#pragma once
// The commands of the built-in plugin "window" that ask a window about itself: geometry, state,
// monitors and the pointer. A command that takes a `label` asks about the calling window when
// it is left out.
#include "host/window.hpp"
#include "shell/command.hpp"

namespace velmora::shell {

CommandTable window_commands();

// The JSON form the page API reads: { name, size, position, scaleFactor }.
Json monitor_json(const host::Monitor& monitor);
// The monitor whose area holds the point, if any.
std::optional<host::Monitor> monitor_at(const std::vector<host::Monitor>& monitors, double x,
                                        double y);

}  // namespace velmora::shell
