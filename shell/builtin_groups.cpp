/*
 * Assembles the list of built-in plugins by wrapping each group's command table under the name
 * that calls address it by.
 */
#include "shell/builtin_groups.hpp"

#include "shell/app_group/app_commands.hpp"
#include "shell/events/event_plugin.hpp"
#include "shell/image_group/image_commands.hpp"
#include "shell/menu_group/menu_commands.hpp"
#include "shell/path_group/path_commands.hpp"
#include "shell/resources/resources_commands.hpp"
#include "shell/window_group/window_commands.hpp"

namespace velmora::shell {

std::vector<Plugin> builtin_groups() {
    std::vector<Plugin> groups;
    // Moves the table into a new entry, which then owns the commands; name and table are set, and
    // the other two members are left value-initialised.
    const auto add = [&groups](const char* name, CommandTable commands) {
        groups.push_back(Plugin{name, {}, std::move(commands), {}});
    };
    add("path", path_commands());
    add("event", event_commands());
    add("window", window_commands());
    add("webview", webview_commands());
    add("app", app_commands());
    add("resources", resources_commands());
    add("image", image_commands());
    add("menu", menu_commands());
    return groups;
}

}  // namespace velmora::shell
