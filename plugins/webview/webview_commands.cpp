#include "plugins/webview/webview_commands.hpp"

#include <algorithm>

#include "plugins/window/window_state.hpp"

namespace velmora::shell {
namespace {

Result<Json> get_all_webviews(CommandContext& context, NoArgs) {
    // Each window holds one web view under its own label.
    Json webviews = Json::array();
    for (const std::string& label : context.host().window_labels())
        webviews.push_back({{"label", label}, {"windowLabel", label}});
    return webviews;
}

// Only a web view whose window record turns developer tools on has them: the engine's
// inspector can read and change everything in the page.
Result<Json> internal_toggle_devtools(CommandContext& context, LabelArgs args) {
    const std::string& label = args.label ? *args.label : context.webview_label();
    if (!context.host().has_webview(label)) return fail("webview not found: " + label);
    const auto& records = context.manifest().app.windows;
    const auto record = std::find_if(records.begin(), records.end(),
                                     [&](const auto& r) { return r.label == label; });
    if (record == records.end() || !record->devtools.value_or(false))
        return fail("developer tools are turned off for the web view " + label);
    const Status toggled = context.host().toggle_devtools(label);
    if (!toggled) return Failure{toggled.error()};
    return Json();
}

}  // namespace

CommandTable webview_commands() {
    // The web view fills its window's content area.
    return {
        command<get_all_webviews>("get_all_webviews", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::inner_size>>>("webview_size", ByDefault::Allowed),
        command<ask<state<&host::WindowSnapshot::inner_position>>>("webview_position",
                                                                   ByDefault::Allowed),
        command<internal_toggle_devtools>("internal_toggle_devtools", ByDefault::Allowed),
    };
}

}  // namespace velmora::shell
