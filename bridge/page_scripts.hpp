#pragma once
// The scripts placed into every document before the page's own scripts run. Their templated
// values are written into them as JSON literals.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bridge {

struct PageScriptSettings {
    std::string os_name;  // "linux", "windows", ...: decides the form of file and bridge URLs
    std::string invoke_key;
    std::string window_label;
    std::string webview_label;
    bool use_https_scheme = false;
    bool freeze_prototype = false;
    std::string message_handler_name;
    std::string path_separator;
    std::string path_delimiter;
};

// The bridge's scripts in injection order: bootstrap, post-message, metadata, core, the plugin
// scripts (path, event, drag region, then `plugin_scripts`), then `global_api_scripts`.
// Only the post-message script holds the invoke key.
std::vector<std::string> render_page_scripts(const PageScriptSettings& settings,
                                             std::span<const std::string_view> plugin_scripts,
                                             std::span<const std::string_view> global_api_scripts);

// The web view layer's own script: `window.ipc` over the message handler `handler_name`. The
// host registers it before the scripts above.
std::string render_webview_layer_script(std::string_view handler_name);

}  // namespace velmora::bridge
