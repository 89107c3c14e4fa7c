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
    // Stamped by the key holder and the file drag script on what they post to a message channel
    // the page's code shares (`shared_script_world`), so the native side tells their messages
    // from the page's. Like the key, it is written into no other script.
    std::string message_seal;
    std::string window_label;
    std::string webview_label;
    bool use_https_scheme = false;
    bool freeze_prototype = false;
    // The engine runs the bridge's scripts in the page's own world (WebView2), not in one apart.
    bool shared_script_world = false;
    // The window reports files dragged into it (the window record's `dragDropEnabled`).
    bool drag_drop_enabled = false;
    std::string message_handler_name;
    std::string path_separator;
    std::string path_delimiter;
};

// Page scripts run in one of two script worlds of the top document: the page's own, shared with
// its code, and the bridge's, where only the key holder and the web view layer's world script
// run. The invoke key is only ever written into the bridge's world. An engine without a world
// apart (`shared_script_world`) runs the key holder first, in the page's world, in a form that
// keeps the key from the page's code there too.

// The bridge's scripts for the page's world in injection order: bootstrap, post-message,
// metadata, core, the plugin scripts (path, event, drag region, then `plugin_scripts`), then
// `global_api_scripts`. None of them holds the invoke key.
std::vector<std::string> render_page_scripts(const PageScriptSettings& settings,
                                             std::span<const std::string_view> plugin_scripts,
                                             std::span<const std::string_view> global_api_scripts);

// The scripts for the page's world of every frame, not the top document's alone, before any
// other of the page's world: the lock on document.domain.
std::vector<std::string> render_every_frame_scripts();

// The only script that holds the invoke key: the key holder (key_holder.js) inside the adapter
// for the engine's script world. In a world of its own, it needs the web view layer's world
// script to run first; in a shared world it sends to WebView2's message channel itself and must
// run before any other script of the document.
std::string render_key_holder_script(const PageScriptSettings& settings);

// The web view layer's own scripts: `window.ipc` in the page's world, and the sender to the
// message handler `handler_name` in the bridge's world, where alone the handler exists.
std::string render_webview_layer_script();
std::string render_webview_layer_world_script(std::string_view handler_name);

// What goes into the bridge's world, in injection order: the web view layer's world script, then
// the key holder; with `shared_script_world`, the key holder, which posts by itself, then, with
// `drag_drop_enabled`, the script that takes file drags from the page and reports them. Only
// these two hold the message seal.
std::vector<std::string> render_bridge_world_scripts(const PageScriptSettings& settings);

}  // namespace velmora::bridge
