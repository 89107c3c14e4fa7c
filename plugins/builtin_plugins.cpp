#include "plugins/builtin_plugins.hpp"

#include "plugins/app/app_commands.hpp"
#include "plugins/event/event_commands.hpp"
#include "plugins/image/image_commands.hpp"
#include "plugins/menu/menu_commands.hpp"
#include "plugins/path/path_commands.hpp"
#include "plugins/resources/resources_commands.hpp"
#include "plugins/webview/webview_commands.hpp"
#include "plugins/window/window_commands.hpp"

namespace velmora::shell {

std::vector<Plugin> builtin_plugins() {
    std::vector<Plugin> plugins;
    const auto add = [&plugins](const char* name, CommandTable commands) {
        Plugin plugin;
        plugin.name = name;
        plugin.commands = std::move(commands);
        plugins.push_back(std::move(plugin));
    };
    add("path", path_commands());
    add("event", event_commands());
    add("window", window_commands());
    add("webview", webview_commands());
    plugins.push_back(app_plugin());
    add("resources", resources_commands());
    add("image", image_commands());
    add("menu", menu_commands());
    return plugins;
}

}  // namespace velmora::shell
