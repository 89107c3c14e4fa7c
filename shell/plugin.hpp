#pragma once
// A facility the shell registers under a plugin name: its page scripts, its initialisation from
// the manifest's plugin settings, and its command table.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/command.hpp"
#include "support/result.hpp"

namespace velmora::shell {

struct Plugin {
    std::string name;
    // Receives the plugin's section of the manifest's settings, null when it has none.
    std::function<Status(const nlohmann::json& settings)> initialize;
    // A command not in the table is answered "Command … not found".
    CommandTable commands;
    std::vector<std::string_view> page_scripts;
    // Event-loop thread. What the plugin holds for a web view's document goes with it: called on
    // a new document, when the page's process ended, and when the web view's window is gone.
    std::function<void(const std::string& webview_label)> forget_webview;
};

}  // namespace velmora::shell
