#pragma once
// A facility the shell registers under a plugin name: its page scripts, its initialisation from
// the manifest's plugin settings, and the handler of its commands.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/router.hpp"
#include "support/result.hpp"

namespace velmora::shell {

struct Plugin {
    std::string name;
    // Receives the plugin's section of the manifest's settings, null when it has none.
    std::function<Status(const nlohmann::json& settings)> initialize;
    // Takes the plugin's commands; a plugin without one takes none ("Command … not found").
    bridge::CommandHandler handler;
    std::vector<std::string_view> page_scripts;
};

}  // namespace velmora::shell
