#include "bridge/page_scripts.hpp"

#include <functional>
#include <map>

#include "bridge/channel_data.hpp"
#include "bridge/header_fields.hpp"
#include "bridge/message.hpp"

namespace velmora::bridge::scripts {
extern const std::string_view document_domain_lock_js;
// A const variable at namespace scope has internal linkage by default. Without `extern` each of
// these would be an empty view private to this file instead of the text defined once for the
// program.
extern const std::string_view bootstrap_js;
extern const std::string_view post_message_js;
extern const std::string_view metadata_js;
extern const std::string_view core_js;
extern const std::string_view path_js;
extern const std::string_view event_js;
extern const std::string_view drag_region_js;
extern const std::string_view webview_ipc_js;
extern const std::string_view webview_ipc_world_js;
extern const std::string_view key_holder_js;
extern const std::string_view key_holder_shared_world_js;
extern const std::string_view file_drag_shared_world_js;
}  // namespace velmora::bridge::scripts

namespace velmora::bridge {

namespace {

using TemplateValues = std::map<std::string_view, std::string, std::less<>>;

// The result includes its quotes (main becomes "main"), so a template must not quote the
// placeholder itself. With `replace`, invalid UTF-8 turns into the replacement character; the
// default handler would throw.
std::string json_string(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string json_bool(bool value) {
    return value ? "true" : "false";
}

// Replaces each placeholder __TEMPLATE_<name>__ with its value in one pass, so a value that
// itself looks like a placeholder is never expanded. Unknown names stay as they are.
std::string fill_template(std::string_view text, const TemplateValues& values) {
    // Traced on `os = __TEMPLATE_os_name__;`: start is 5, the name begins at 16 and ends at 23,
    // and the search resumes at 25. The single underscore in `os_name` does not end the name, but
    // a double one would, so names cannot contain two in a row.
    constexpr std::string_view open = "__TEMPLATE_";
    constexpr std::string_view close = "__";
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t start = text.find(open, pos);
        if (start == std::string_view::npos) break;
        const std::size_t name_start = start + open.size();
        const std::size_t end = text.find(close, name_start);
        // An opening without a closing ends the loop, and the final append copies it with the rest
        // of the text unchanged.
        if (end == std::string_view::npos) break;

        out.append(text.substr(pos, start - pos));
        const auto value = values.find(text.substr(name_start, end - name_start));
        if (value == values.end()) {
            // The unknown placeholder is copied whole, both delimiters included, and the search
            // continues behind it.
            out.append(text.substr(start, end + close.size() - start));
        } else {
            out.append(value->second);
        }
        pos = end + close.size();
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

std::vector<std::string> render_page_scripts(const PageScriptSettings& settings,
                                             std::span<const std::string_view> plugin_scripts,
                                             std::span<const std::string_view> global_api_scripts) {
    std::vector<std::string> out;
    out.emplace_back(scripts::bootstrap_js);
    out.push_back(fill_template(scripts::post_message_js,
                                {{"shared_script_world", json_bool(settings.shared_script_world)},
                                 {"channel_fetch_command", json_string(k_channel_fetch_command)},
                                 {"channel_id_header", json_string(k_channel_id_header)}}));
    out.push_back(fill_template(scripts::metadata_js,
                                {{"window_label", json_string(settings.window_label)},
                                 {"webview_label", json_string(settings.webview_label)}}));
    out.push_back(fill_template(scripts::core_js,
                                {{"freeze_prototype", json_bool(settings.freeze_prototype)},
                                 {"os_name", json_string(settings.os_name)},
                                 {"use_https_scheme", json_bool(settings.use_https_scheme)}}));
    out.push_back(fill_template(scripts::path_js,
                                {{"path_separator", json_string(settings.path_separator)},
                                 {"path_delimiter", json_string(settings.path_delimiter)}}));
    out.emplace_back(scripts::event_js);
    out.emplace_back(scripts::drag_region_js);
    for (std::string_view script : plugin_scripts) out.emplace_back(script);
    for (std::string_view script : global_api_scripts) out.emplace_back(script);
    return out;
}

std::vector<std::string> render_every_frame_scripts() {
    return {std::string(scripts::document_domain_lock_js)};
}

std::string render_key_holder_script(const PageScriptSettings& settings) {
    return fill_template(
        settings.shared_script_world ? scripts::key_holder_shared_world_js : scripts::key_holder_js,
        {{"invoke_key", json_string(settings.invoke_key)},
         {"message_seal", json_string(settings.message_seal)},
         {"os_name", json_string(settings.os_name)},
         {"use_https_scheme", json_bool(settings.use_https_scheme)}});
}

std::string render_webview_layer_script() {
    return std::string(scripts::webview_ipc_js);
}

std::string render_webview_layer_world_script(std::string_view handler_name) {
    return fill_template(scripts::webview_ipc_world_js,
                         {{"message_handler_name", json_string(handler_name)}});
}

std::vector<std::string> render_bridge_world_scripts(const PageScriptSettings& settings) {
    std::vector<std::string> out;
    if (!settings.shared_script_world)
        out.push_back(render_webview_layer_world_script(settings.message_handler_name));
    out.push_back(render_key_holder_script(settings));
    if (settings.shared_script_world && settings.drag_drop_enabled)
        out.push_back(fill_template(scripts::file_drag_shared_world_js,
                                    {{"message_seal", json_string(settings.message_seal)}}));
    return out;
}

}  // namespace velmora::bridge
