#pragma once
// Granting permissions: expanding groups through the manifests into access tables.
#include <string>
#include <vector>

#include "manifest/permissions/access_entry.hpp"
#include "manifest/permissions/access_tables.hpp"
#include "manifest/permissions/permission_manifest.hpp"
#include "support/result.hpp"

namespace velmora::manifest {

struct Grant {
    std::vector<std::string> permissions;  // qualified identifiers, such as "core:default"
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
    EntryOrigin origin;
};

// The grant the application is built with: the shell's and the opener's defaults, for local
// pages in the window labelled "main".
Grant build_time_grant();

// Expands every permission of the grant: groups into their members, each rule reached into one
// entry per allowed or denied command, and rule scopes into the global scope of their plugin.
// Fails on an identifier that names no manifest or no permission.
Result<AccessTables> expand_grant(const PermissionManifests& manifests, const Grant& grant);

}  // namespace velmora::manifest
