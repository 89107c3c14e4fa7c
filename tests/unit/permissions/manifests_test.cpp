/*
 * Pins the contents of the compiled-in permission manifests, which are read afresh through
 * compiled_manifests() in each test that needs them. The checks go from the outside in: the set of
 * plugin keys, the shape and number of the rules, the member order of default groups, and the one
 * rule that carries scope values. A last test covers how a manifest key is turned into a plugin
 * name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manifest/permissions/permission_manifest.hpp"

namespace velmora::manifest {
namespace {

TEST(CompiledManifests, AreTheElevenPluginsInOrder) {
    const PermissionManifests manifests = compiled_manifests();
    std::vector<std::string> keys;
    for (const auto& [key, manifest] : manifests) {
        keys.push_back(key);
        EXPECT_EQ(manifest.plugin_key, key);
        // An assertion, because the next lines dereference the optional group.
        ASSERT_TRUE(manifest.default_group.has_value()) << key;
        EXPECT_EQ(manifest.default_group->identifier, "default");
        EXPECT_EQ(manifest.default_group->description, "");
        EXPECT_TRUE(manifest.groups.empty()) << key;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                        "core:resources", "core:tray", "core:webview", "core:window", "opener"}));
}

// The totals follow from the pairing: 325 rules are an allow and a deny rule for each of 162
// commands, plus "allow-default-urls". The window's 152 rules likewise stand for 76 commands.
// Adding a command raises its plugin's count and the total by two.
TEST(CompiledManifests, HaveTwoRulesPerCommandPlusTheOpenerUrls) {
    const PermissionManifests manifests = compiled_manifests();
    std::size_t rules = 0;
    for (const auto& [key, manifest] : manifests) {
        for (const auto& [identifier, rule] : manifest.rules) {
            ++rules;
            EXPECT_EQ(rule.identifier, identifier);
            // This rule carries only a scope and names no command, so the checks below do not fit
            // it. It has already been counted.
            if (identifier == "allow-default-urls") continue;
            // Every other rule names exactly one command, in kebab case after its prefix.
            const bool allow = identifier.starts_with("allow-");
            // Both branches are lvalues of the same type, so the reference binds to the rule's own
            // list without a copy.
            const std::vector<std::string>& named =
                allow ? rule.allow_commands : rule.deny_commands;
            // Must stop the test here, since front() on an empty vector is undefined.
            ASSERT_EQ(named.size(), 1u) << key << " " << identifier;
            EXPECT_TRUE((allow ? rule.deny_commands : rule.allow_commands).empty());
            std::string kebab = named.front();
            for (char& c : kebab) c = c == '_' ? '-' : c;
            // For example, "internal_toggle_maximize" becomes "internal-toggle-maximize", so the
            // allow rule must be called "allow-internal-toggle-maximize".
            EXPECT_EQ(identifier, (allow ? "allow-" : "deny-") + kebab);
            EXPECT_FALSE(rule.scope_allow || rule.scope_deny) << identifier;
        }
    }
    EXPECT_EQ(rules, 325u);
    EXPECT_EQ(manifests.at("core:window").rules.size(), 152u);
    EXPECT_TRUE(manifests.at("core").rules.empty());
}

TEST(CompiledManifests, DefaultGroupsKeepTheirMemberOrder) {
    const PermissionManifests manifests = compiled_manifests();
    // The members start with path, event and window, so this order is the group's own and not the
    // alphabetical one in which the manifest keys are listed.
    EXPECT_EQ(manifests.at("core").default_group->members,
              (std::vector<std::string>{
                  "core:path:default", "core:event:default", "core:window:default",
                  "core:webview:default", "core:app:default", "core:image:default",
                  "core:resources:default", "core:menu:default", "core:tray:default"}));
    EXPECT_EQ(manifests.at("core:app").default_group->members,
              (std::vector<std::string>{"allow-version", "allow-name", "allow-shell-version",
                                        "allow-identifier", "allow-bundle-type",
                                        "allow-register-listener", "allow-remove-listener"}));
    EXPECT_EQ(manifests.at("opener").default_group->members,
              (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                        "allow-default-urls"}));
}

TEST(CompiledManifests, OpenerDefaultUrlsCarryTheFourAddressPatterns) {
    const PermissionManifests manifests = compiled_manifests();
    const PermissionRule& rule = manifests.at("opener").rules.at("allow-default-urls");
    EXPECT_TRUE(rule.allow_commands.empty());
    EXPECT_TRUE(rule.deny_commands.empty());
    // The deny scope must be absent altogether, which an optional keeps distinct from a present
    // but empty list.
    EXPECT_FALSE(rule.scope_deny.has_value());
    ASSERT_TRUE(rule.scope_allow.has_value());
    std::vector<nlohmann::json> values;
    for (const ScopeValue& value : *rule.scope_allow) values.push_back(to_json(value));
    EXPECT_EQ(values, (std::vector<nlohmann::json>{{{"url", "mailto:*"}},
                                                   {{"url", "tel:*"}},
                                                   {{"url", "http://*"}},
                                                   {{"url", "https://*"}}}));
}

// "core" has no colon after it, so there is no prefix to drop and it stays whole.
TEST(PluginName, DropsOnlyTheCorePrefix) {
    EXPECT_EQ(plugin_name("core:window"), "window");
    EXPECT_EQ(plugin_name("opener"), "opener");
    EXPECT_EQ(plugin_name("core"), "core");
}

}  // namespace
}  // namespace velmora::manifest
