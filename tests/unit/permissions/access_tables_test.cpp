/*
 * Checks the table of permitted commands that expand_grant builds from permission manifests and a
 * grant. The first three tests use the compiled-in manifests and build-time grant: the exact
 * allowed commands, the opener's URL scope, and equality with what a compiled gate holds. The
 * remaining two run small hand-made grants over a sample manifest, to pin how groups, repeats,
 * denials, scopes and unknown names are treated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manifest/permissions/grant.hpp"
#include "manifest/permissions/permission_gate.hpp"

namespace velmora::manifest {
namespace {

// The commands the build-time grant allows, by plugin, as the application is meant to ship.
const std::vector<std::pair<std::string, std::vector<std::string>>> k_expected_allowed = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
      "version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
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
      "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"available_monitors",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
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
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "theme",
      "title"}},
};

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot appear in a
// function that returns one. The error text is streamed only when the expectation fails.
AccessTables compiled_tables() {
    Result<AccessTables> tables = expand_grant(compiled_manifests(), build_time_grant());
    EXPECT_TRUE(tables.ok()) << tables.error();
    return std::move(tables).value();
}

// The comparison covers order as well as content: commands are collected by iterating
// tables.allowed, so a name added to k_expected_allowed must sit where that iteration yields it. A
// command missing from either side fails the test.
TEST(CompiledAccessTables, AllowExactlyTheDefaultGroupsForTheMainWindow) {
    const AccessTables tables = compiled_tables();
    std::vector<std::string> expected;
    for (const auto& [plugin, commands] : k_expected_allowed) {
        for (const std::string& command : commands) {
            // Builds the table key, for example "window" and "title" give "plugin:window|title".
            expected.push_back("plugin:" + plugin + "|" + command);
        }
    }
    // The sum of the lists above: 7 + 4 + 5 + 22 + 2 + 8 + 1 + 11 + 4 + 26 = 90. A deliberate
    // change to the shipped commands has to change this number too.
    ASSERT_EQ(expected.size(), 90u);

    std::vector<std::string> actual;
    // No scope id, one window pattern, no web view patterns and a default origin. Each allowed
    // command must carry exactly one such entry, so a duplicate entry would fail as well.
    const AccessEntry main_window_local{std::nullopt, {"main"}, {}, EntryOrigin{}};
    for (const auto& [command, entries] : tables.allowed) {
        actual.push_back(command);
        EXPECT_EQ(entries, std::vector<AccessEntry>{main_window_local}) << command;
    }
    EXPECT_EQ(actual, expected);
    EXPECT_TRUE(tables.denied.empty());
    EXPECT_TRUE(tables.command_scopes.empty());
    EXPECT_FALSE(tables.app_permissions_declared);
}

TEST(CompiledAccessTables, GiveTheOpenerItsUrlScopeInOrder) {
    const AccessTables tables = compiled_tables();
    ASSERT_EQ(tables.global_scopes.size(), 1u);
    const ScopeLists<>& opener = tables.global_scopes.at("opener");
    std::vector<nlohmann::json> allow;
    for (const ScopeValue& value : opener.allow) allow.push_back(to_json(value));
    // Vectors compare element by element, so a reordered scope fails even with the same four
    // patterns.
    EXPECT_EQ(allow, (std::vector<nlohmann::json>{{{"url", "mailto:*"}},
                                                  {{"url", "tel:*"}},
                                                  {{"url", "http://*"}},
                                                  {{"url", "https://*"}}}));
    EXPECT_TRUE(opener.deny.empty());
}

TEST(CompiledAccessTables, AreWhatTheCompiledGateHolds) {
    Result<std::unique_ptr<PermissionGate>> gate =
        PermissionGate::compiled(*Url::parse("https://app.velmora.example/"));
    ASSERT_TRUE(gate.ok()) << gate.error();
    // Compares whole tables, so the gate has to expand the same manifests and grant as
    // compiled_tables() without adding or dropping anything.
    EXPECT_EQ((*gate)->tables(), compiled_tables());
    EXPECT_FALSE((*gate)->app_permissions_declared());
}

// A small manifest set to exercise the expansion rules themselves.
PermissionManifests sample_manifests() {
    PermissionManifests manifests;
    PermissionManifest shelf{
        "core:shelf", PermissionGroup{"default", "", {"allow-read", "base"}}, {}, {}};
    // The braces after the identifier hold, in order, allowed commands, denied commands, allowed
    // scope values and denied scope values.
    shelf.rules["allow-read"] = PermissionRule{"allow-read", {"read"}, {}, {}, {}};
    shelf.rules["deny-write"] = PermissionRule{"deny-write", {}, {"write"}, {}, {}};
    shelf.rules["scoped"] = PermissionRule{
        "scoped", {"write"}, {}, std::vector{ScopeValue("a")}, std::vector{ScopeValue("b")}};
    // A group that reaches back into the default group, and a rule reached twice.
    shelf.groups["base"] =
        PermissionGroup{"base", "", {"core:shelf:default", "allow-read", "deny-write", "scoped"}};
    manifests.emplace("core:shelf", shelf);
    return manifests;
}

// The default group leads to "allow-read" and "base", and "base" leads back to the default group
// and to "allow-read" again. Expansion must therefore end despite the cycle and still give "read"
// a single entry. The "scoped" rule names a command, yet its values "a" and "b" are expected in
// the plugin's global scope, and the entry has no scope id.
TEST(ExpandGrant, CountsEachPermissionOnceAndCollectsDeniesAndScopes) {
    const Grant grant{{"core:shelf:default"}, {"w*"}, {"v"}, EntryOrigin{}};
    Result<AccessTables> tables = expand_grant(sample_manifests(), grant);
    ASSERT_TRUE(tables.ok()) << tables.error();
    const AccessEntry entry{std::nullopt, {"w*"}, {"v"}, EntryOrigin{}};
    EXPECT_EQ(tables->allowed,
              (AccessMap{{"plugin:shelf|read", {entry}}, {"plugin:shelf|write", {entry}}}));
    // "write" is allowed by "scoped" and denied by "deny-write". Expansion keeps both facts side
    // by side; precedence is settled later, when a call is looked up.
    EXPECT_EQ(tables->denied, (AccessMap{{"plugin:shelf|write", {entry}}}));
    EXPECT_EQ(tables->global_scopes.at("shelf"),
              (ScopeLists<>{{ScopeValue("a")}, {ScopeValue("b")}}));
}

TEST(ExpandGrant, FailsOnUnknownNames) {
    const PermissionManifests manifests = sample_manifests();
    // Three different misses: an unknown permission of a known plugin, an unknown plugin, and a
    // bare name without a plugin key.
    for (const char* permission : {"core:shelf:allow-nothing", "core:cellar:default", "default"}) {
        const Grant grant{{permission}, {"main"}, {}, EntryOrigin{}};
        EXPECT_FALSE(expand_grant(manifests, grant).ok()) << permission;
    }
}

}  // namespace
}  // namespace velmora::manifest
