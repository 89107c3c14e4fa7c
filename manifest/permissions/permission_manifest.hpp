#pragma once
// The vocabulary of permissions: for each plugin, the names under which its commands can be
// allowed or denied, and its default group.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "manifest/permissions/scope_value.hpp"

namespace velmora::manifest {

struct PermissionRule {
    std::string identifier;
    std::vector<std::string> allow_commands;
    std::vector<std::string> deny_commands;
    std::optional<std::vector<ScopeValue>> scope_allow;
    std::optional<std::vector<ScopeValue>> scope_deny;
    bool operator==(const PermissionRule&) const = default;
};

struct PermissionGroup {
    std::string identifier;
    std::string description;
    // Bare identifiers name permissions of the group's own manifest, qualified ones
    // ("<plugin key>:<identifier>") those of another.
    std::vector<std::string> members;
    bool operator==(const PermissionGroup&) const = default;
};

struct PermissionManifest {
    std::string plugin_key;
    std::optional<PermissionGroup> default_group;
    std::map<std::string, PermissionRule, std::less<>> rules;
    std::map<std::string, PermissionGroup, std::less<>> groups;
    bool operator==(const PermissionManifest&) const = default;
};

// Manifests by plugin key.
using PermissionManifests = std::map<std::string, PermissionManifest, std::less<>>;

// The plugin name under which a manifest's commands are called: the key without "core:".
std::string plugin_name(std::string_view plugin_key);

// The shell's compiled-in manifests.
PermissionManifests compiled_manifests();

}  // namespace velmora::manifest
