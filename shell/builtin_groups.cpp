#include "shell/builtin_groups.hpp"

#include "shell/app_group/app_commands.hpp"
#include "shell/events/event_plugin.hpp"

namespace velmora::shell {

std::vector<Plugin> builtin_groups() {
    std::vector<Plugin> groups;
    const auto add = [&groups](const char* name, CommandTable commands) {
        groups.push_back(Plugin{name, {}, std::move(commands), {}});
    };
    add("path", {});
    add("event", event_commands());
    add("window", {});
    add("webview", {});
    add("app", app_commands());
    add("resources", {});
    add("image", {});
    add("menu", {});
    return groups;
}

}  // namespace velmora::shell
