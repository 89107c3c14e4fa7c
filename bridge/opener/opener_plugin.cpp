#include "bridge/opener/opener_plugin.hpp"

namespace velmora::bridge::opener {

shell::Plugin opener_plugin(LinkHandling /*links*/) {
    shell::Plugin plugin;
    plugin.name = "opener";
    // Without a section of its own in the manifest the opener starts with its defaults.
    plugin.initialize = [](const nlohmann::json& settings) -> Status {
        if (!settings.is_null() && !settings.is_object())
            return fail("invalid type: expected the opener's settings as a map");
        return Ok{};
    };
    return plugin;
}

}  // namespace velmora::bridge::opener
