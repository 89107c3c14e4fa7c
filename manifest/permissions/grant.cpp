/*
 * Turns a grant into access tables by walking permission names through the manifests. expand_grant
 * feeds the granted names to one Expansion, which recurses through groups until it reaches rules
 * and writes their commands and scopes into its tables. That object also remembers the names
 * already reached, so permissions that overlap add their entries once. The tables are taken out
 * only after the last name has succeeded; a failure gives no partial result.
 */
#include "manifest/permissions/grant.hpp"

#include <set>
#include <string_view>

namespace velmora::manifest {
namespace {

// Both views borrow from the member text or the context key, so they must not outlive them.
struct QualifiedName {
    std::string_view plugin_key;
    std::string_view identifier;
};

// "<plugin key>:<identifier>": plugin keys contain colons themselves ("core:window"), the
// identifier never does, so the split is at the last colon.
QualifiedName split_qualified(std::string_view member, std::string_view context_key) {
    // "core:window:default" gives "core:window" and "default"; a bare "allow-title" read in
    // "core:window" keeps that key as its plugin.
    const std::size_t colon = member.rfind(':');
    if (colon == std::string_view::npos) return {context_key, member};
    return {member.substr(0, colon), member.substr(colon + 1)};
}

void append(std::vector<ScopeValue>& to, const std::optional<std::vector<ScopeValue>>& values) {
    if (values) to.insert(to.end(), values->begin(), values->end());
}

// Holds the manifests by reference, so they must outlive it, but copies the grant's patterns and
// origin into the one entry that is stored for each command.
class Expansion {
  public:
    Expansion(const PermissionManifests& manifests, const Grant& grant)
        : m_manifests(manifests),
          m_entry{std::nullopt, grant.window_patterns, grant.webview_patterns, grant.origin} {}

    Status expand(std::string_view member, std::string_view context_key) {
        const QualifiedName name = split_qualified(member, context_key);
        const auto manifest = m_manifests.find(name.plugin_key);
        if (manifest == m_manifests.end()) {
            return fail("unknown permission manifest " + std::string(name.plugin_key));
        }
        // Each permission counts once, however many groups reach it; this also ends cycles.
        std::string qualified = std::string(name.plugin_key) + ":" + std::string(name.identifier);
        if (!m_reached.insert(std::move(qualified)).second) return Ok{};

        const PermissionManifest& found = manifest->second;
        // Names are tried as the default group, then as another group, then as a rule, so a group
        // hides a rule of the same name.
        if (name.identifier == "default" && found.default_group) {
            return expand_group(*found.default_group, found.plugin_key);
        }
        if (const auto group = found.groups.find(name.identifier); group != found.groups.end()) {
            return expand_group(group->second, found.plugin_key);
        }
        if (const auto rule = found.rules.find(name.identifier); rule != found.rules.end()) {
            apply_rule(rule->second, plugin_name(found.plugin_key));
            return Ok{};
        }
        return fail("unknown permission " + std::string(member));
    }

    AccessTables take() { return std::move(m_tables); }

  private:
    Status expand_group(const PermissionGroup& group, std::string_view plugin_key) {
        for (const std::string& member : group.members) {
            if (Status status = expand(member, plugin_key); !status) return status;
        }
        return Ok{};
    }

    void apply_rule(const PermissionRule& rule, const std::string& plugin) {
        // For plugin "window" and command "title" the key is "plugin:window|title".
        for (const std::string& command : rule.allow_commands) {
            m_tables.allowed[command_identifier(plugin, command)].push_back(m_entry);
        }
        for (const std::string& command : rule.deny_commands) {
            m_tables.denied[command_identifier(plugin, command)].push_back(m_entry);
        }
        // The check comes first because operator[] would create an empty scope section for a rule
        // that has no scope.
        if (rule.scope_allow || rule.scope_deny) {
            ScopeLists<>& scope = m_tables.global_scopes[plugin];
            append(scope.allow, rule.scope_allow);
            append(scope.deny, rule.scope_deny);
        }
    }

    static std::string command_identifier(const std::string& plugin, const std::string& command) {
        return "plugin:" + plugin + "|" + command;
    }

    const PermissionManifests& m_manifests;
    AccessEntry m_entry;
    AccessTables m_tables;
    std::set<std::string, std::less<>> m_reached;
};

}  // namespace

Grant build_time_grant() {
    // No web view patterns are given, so these entries admit a call through the window label
    // "main" alone.
    return Grant{{"core:default", "opener:default"}, {"main"}, {}, EntryOrigin{}};
}

Result<AccessTables> expand_grant(const PermissionManifests& manifests, const Grant& grant) {
    Expansion expansion(manifests, grant);
    for (const std::string& permission : grant.permissions) {
        // Top-level permissions have no manifest of their own to be read in.
        if (permission.find(':') == std::string::npos) {
            return fail("unknown permission manifest for " + permission);
        }
        if (Status status = expansion.expand(permission, {}); !status) return fail(status.error());
    }
    return expansion.take();
}

}  // namespace velmora::manifest
