// The command tables against the compiled-in permission set, both ways: every command the set
// admits has a handler, or is listed as missing, and every listed one is admitted and has none (a
// command that gains a handler must leave the list); every command with a handler is one that a
// permission can allow. A line that says it is allowed by default is one its plugin's default
// permission set allows, and the other way round.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bridge/router.hpp"
#include "manifest/permissions/permission_manifest.hpp"
#include "plugins/builtin_plugins.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace velmora::shell {
namespace {

const std::set<std::string> k_missing_commands = {
#include "tests/unit/shell/missing_commands.inc"
};

// Command names by plugin name, of every plugin the application registers.
std::map<std::string, std::set<std::string>> handled_commands() {
    std::map<std::string, std::set<std::string>> handled;
    std::vector<Plugin> plugins = builtin_plugins();
    plugins.push_back(opener::opener_plugin(opener::LinkHandling::OpenExternally));
    for (const Plugin& plugin : plugins)
        for (const Command& line : plugin.commands)
            handled[plugin.name].insert(std::string(line.name));
    return handled;
}

TEST(CommandCoverage, EveryAdmittedCommandHasAHandlerOrIsKnownToBeMissing) {
    const std::map<std::string, std::set<std::string>> handled = handled_commands();

    const auto gate = testing::compiled_gate();
    for (const auto& [identifier, entries] : gate->tables().allowed) {
        const bridge::CommandName name = bridge::split_command(identifier);
        if (!name.is_plugin) continue;
        const auto plugin = handled.find(std::string(name.plugin));
        const bool has_handler =
            plugin != handled.end() && plugin->second.contains(std::string(name.command));
        EXPECT_NE(has_handler, k_missing_commands.contains(identifier))
            << identifier
            << (has_handler ? " has a handler now: take it off the missing list"
                            : " is admitted but has no handler");
    }
    for (const std::string& listed : k_missing_commands)
        EXPECT_TRUE(gate->tables().allowed.count(listed) != 0)
            << listed << " is no longer admitted";
}

TEST(CommandCoverage, EveryHandledCommandIsOneAPermissionCanAllow) {
    std::map<std::string, std::set<std::string>> allowable;
    for (const auto& [key, permissions] : manifest::compiled_manifests())
        for (const auto& [identifier, rule] : permissions.rules)
            allowable[manifest::plugin_name(key)].insert(rule.allow_commands.begin(),
                                                         rule.allow_commands.end());
    for (const auto& [plugin, commands] : handled_commands())
        for (const std::string& command : commands)
            EXPECT_TRUE(allowable[plugin].contains(command))
                << "plugin:" << plugin << "|" << command
                << " has a handler that no permission can allow";
}

TEST(CommandCoverage, LinesAllowedByDefaultAreTheDefaultPermissionSet) {
    std::map<std::string, std::set<std::string>> marked;
    std::vector<Plugin> plugins = builtin_plugins();
    plugins.push_back(opener::opener_plugin(opener::LinkHandling::OpenExternally));
    for (const Plugin& plugin : plugins) {
        std::set<std::string>& allowed = marked[plugin.name];
        for (const Command& line : plugin.commands)
            if (line.by_default == ByDefault::Allowed) allowed.insert(std::string(line.name));
    }
    for (const auto& [key, permissions] : manifest::compiled_manifests()) {
        const auto plugin = marked.find(manifest::plugin_name(key));
        if (plugin == marked.end()) continue;
        std::set<std::string> by_default;
        for (const std::string& member : permissions.default_group->members) {
            const auto rule = permissions.rules.find(member);
            if (rule != permissions.rules.end())
                by_default.insert(rule->second.allow_commands.begin(),
                                  rule->second.allow_commands.end());
        }
        EXPECT_EQ(plugin->second, by_default) << key;
    }
}

}  // namespace
}  // namespace velmora::shell
