// The shell's permission manifests. Each plugin lists its commands, every one of which has an
// "allow-" and a "deny-" rule, and the members of its default group in order.
#include <string_view>
#include <vector>

#include "manifest/permissions/permission_manifest.hpp"

namespace velmora::manifest {
namespace {

// One row of the table below. The views point at string literals, so copying a row copies no text.
// The ManifestSource in app_manifest.hpp is a different type; including that header here would
// make the name ambiguous in compiled_manifests.
struct ManifestSource {
    std::string_view plugin_key;
    std::vector<std::string_view> commands;
    std::vector<std::string_view> default_members;
};

// The table is built on the first call and shared by reference from then on. Commands are written
// with underscores, default members as rule names with hyphens, so a new command "foo_bar" is
// granted by default only if "allow-foo-bar" is listed too. A member that matches no rule is not
// noticed here: it makes expand_grant fail when the group is expanded.
const std::vector<ManifestSource>& manifest_sources() {
    // The "core" row has no commands of its own. Its members carry a full plugin key because they
    // live in other manifests, while the members of the other rows are bare names that are looked
    // up in their own manifest.
    static const std::vector<ManifestSource> sources = {
        {"core",
         {},
         {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
          "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
          "core:tray:default"}},
        {"core:app",
         {"app_hide", "app_show", "bundle_type", "default_window_icon",
          "fetch_data_store_identifiers", "identifier", "name", "register_listener",
          "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
          "shell_version", "version"},
         {"allow-version", "allow-name", "allow-shell-version", "allow-identifier",
          "allow-bundle-type", "allow-register-listener", "allow-remove-listener"}},
        {"core:event",
         {"emit", "emit_to", "listen", "unlisten"},
         {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
        {"core:image",
         {"from_bytes", "from_path", "new", "rgba", "size"},
         {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
        {"core:menu",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"},
         {"allow-new",
          "allow-append",
          "allow-prepend",
          "allow-insert",
          "allow-remove",
          "allow-remove-at",
          "allow-items",
          "allow-get",
          "allow-popup",
          "allow-create-default",
          "allow-set-as-app-menu",
          "allow-set-as-window-menu",
          "allow-text",
          "allow-set-text",
          "allow-is-enabled",
          "allow-set-enabled",
          "allow-set-accelerator",
          "allow-set-as-windows-menu-for-nsapp",
          "allow-set-as-help-menu-for-nsapp",
          "allow-is-checked",
          "allow-set-checked",
          "allow-set-icon"}},
        {"core:path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"},
         {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
          "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
        {"core:resources", {"close"}, {"allow-close"}},
        {"core:tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
          "set_visible"},
         {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
          "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
          "allow-set-icon-as-template", "allow-set-show-menu-on-left-click"}},
        {"core:webview",
         {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
          "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
          "set_webview_background_color", "set_webview_focus", "set_webview_position",
          "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
          "webview_position", "webview_show", "webview_size"},
         {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
          "allow-internal-toggle-devtools"}},
        {"core:window",
         {"available_monitors",
          "center",
          "close",
          "create",
          "current_monitor",
          "cursor_position",
          "destroy",
          "get_all_windows",
          "hide",
          "inner_position",
          "inner_size",
          "internal_toggle_maximize",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "maximize",
          "minimize",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "request_user_attention",
          "scale_factor",
          "set_always_on_bottom",
          "set_always_on_top",
          "set_background_color",
          "set_badge_count",
          "set_badge_label",
          "set_closable",
          "set_content_protected",
          "set_cursor_grab",
          "set_cursor_icon",
          "set_cursor_position",
          "set_cursor_visible",
          "set_decorations",
          "set_effects",
          "set_enabled",
          "set_focus",
          "set_focusable",
          "set_fullscreen",
          "set_icon",
          "set_ignore_cursor_events",
          "set_max_size",
          "set_maximizable",
          "set_min_size",
          "set_minimizable",
          "set_overlay_icon",
          "set_position",
          "set_progress_bar",
          "set_resizable",
          "set_shadow",
          "set_simple_fullscreen",
          "set_size",
          "set_size_constraints",
          "set_skip_taskbar",
          "set_theme",
          "set_title",
          "set_title_bar_style",
          "set_visible_on_all_workspaces",
          "show",
          "start_dragging",
          "start_resize_dragging",
          "theme",
          "title",
          "toggle_maximize",
          "unmaximize",
          "unminimize"},
         {"allow-get-all-windows",    "allow-scale-factor",
          "allow-inner-position",     "allow-outer-position",
          "allow-inner-size",         "allow-outer-size",
          "allow-is-fullscreen",      "allow-is-minimized",
          "allow-is-maximized",       "allow-is-focused",
          "allow-is-decorated",       "allow-is-resizable",
          "allow-is-maximizable",     "allow-is-minimizable",
          "allow-is-closable",        "allow-is-visible",
          "allow-is-enabled",         "allow-title",
          "allow-current-monitor",    "allow-primary-monitor",
          "allow-monitor-from-point", "allow-available-monitors",
          "allow-cursor-position",    "allow-theme",
          "allow-is-always-on-top",   "allow-internal-toggle-maximize"}},
        {"opener",
         {"open_path", "open_url", "reveal_item_in_dir"},
         {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
    };
    return sources;
}

// The opener's address scope: mail, telephone and web addresses.
PermissionRule opener_default_urls() {
    PermissionRule rule;
    rule.identifier = "allow-default-urls";
    std::vector<ScopeValue> allow;
    for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
        // Each pattern becomes a map with the single key "url", for example url to "mailto:*",
        // rather than a plain text value.
        allow.emplace_back(ScopeValue::Map{{"url", ScopeValue(pattern)}});
    }
    rule.scope_allow = std::move(allow);
    return rule;
}

// Gives the form used in rule names: "set_icon" becomes "set-icon". Only the copy changes; the
// rule itself keeps the command with its underscores.
std::string kebab_case(std::string_view command) {
    std::string text(command);
    for (char& c : text) {
        if (c == '_') c = '-';
    }
    return text;
}

// Expands one table row into a manifest: the default group from the listed members, then two rules
// for each command. Members are copied as they stand, without checking that a rule of that name
// exists.
PermissionManifest build_manifest(const ManifestSource& source) {
    PermissionManifest manifest;
    manifest.plugin_key = std::string(source.plugin_key);
    // The default group is set even for a row without members, so "default" resolves in each
    // manifest built here.
    manifest.default_group = PermissionGroup{"default", "", {}};
    for (std::string_view member : source.default_members) {
        manifest.default_group->members.emplace_back(member);
    }
    for (std::string_view command : source.commands) {
        const std::string name = kebab_case(command);
        // For "is_enabled" this makes "allow-is-enabled" and "deny-is-enabled". Both hold the
        // command as "is_enabled", because that spelling goes into the access table key, such as
        // "plugin:menu|is_enabled". The deny rule takes effect only if a grant reaches it, and
        // none of the default groups lists one.
        PermissionRule allow{"allow-" + name, {std::string(command)}, {}, {}, {}};
        PermissionRule deny{"deny-" + name, {}, {std::string(command)}, {}, {}};
        // The key is copied from the identifier before the rule is moved into the map, since the
        // pair's first member is built first. A repeated command would leave the first rule in
        // place, as emplace does not overwrite.
        manifest.rules.emplace(allow.identifier, std::move(allow));
        manifest.rules.emplace(deny.identifier, std::move(deny));
    }
    // The opener's default group lists "allow-default-urls", which no command produces. Without
    // this extra rule, expanding "opener:default" would fail with an unknown permission.
    if (manifest.plugin_key == "opener") {
        PermissionRule urls = opener_default_urls();
        manifest.rules.emplace(urls.identifier, std::move(urls));
    }
    return manifest;
}

}  // namespace

// Gives the name under which commands and global scopes are filed: "core:window" becomes "window",
// while "opener" stays as it is. Plain "core" has no colon, so it does not match the prefix and is
// also kept whole.
std::string plugin_name(std::string_view plugin_key) {
    constexpr std::string_view core_prefix = "core:";
    if (plugin_key.starts_with(core_prefix)) plugin_key.remove_prefix(core_prefix.size());
    return std::string(plugin_key);
}

// Builds a fresh map on each call and hands it to the caller, so changing the result does not
// affect a later call. Expansion keeps only a reference to such a map, which therefore has to live
// until expand_grant returns.
PermissionManifests compiled_manifests() {
    PermissionManifests manifests;
    for (const ManifestSource& source : manifest_sources()) {
        PermissionManifest manifest = build_manifest(source);
        // The key is copied out first because the manifest that holds it is moved in the same
        // emplace call. It keeps the full "core:" form, which is what expand looks up; the prefix
        // is dropped only when table keys are made.
        std::string key = manifest.plugin_key;
        manifests.emplace(std::move(key), std::move(manifest));
    }
    return manifests;
}

}  // namespace velmora::manifest
