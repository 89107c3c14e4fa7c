#include "plugins/opener/opener_plugin.hpp"

#include "plugins/opener/opener_commands.hpp"

namespace velmora::opener {
namespace scripts {
extern const std::string_view link_handler_js;
}  // namespace scripts

shell::Plugin opener_plugin(LinkHandling links) {
    shell::Plugin plugin;
    plugin.name = "opener";
    plugin.commands = opener_commands();
    if (links == LinkHandling::OpenExternally)
        plugin.page_scripts.push_back(scripts::link_handler_js);
    // Without a section of its own in the manifest the opener starts with its defaults.
    plugin.initialize = [](const nlohmann::json& settings) -> Status {
        if (!settings.is_null() && !settings.is_object())
            return fail("invalid type: expected the opener's settings as a map");
        return Ok{};
    };
    return plugin;
}

}  // namespace velmora::opener
