#pragma once
// The access tables: which commands are allowed or denied for which windows, web views and page
// origins, and the scope values that go with them.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "manifest/permissions/access_entry.hpp"
#include "manifest/permissions/scope_value.hpp"

namespace velmora::manifest {

// Command identifier ("plugin:<plugin>|<command>") to the entries that admit or refuse it.
using AccessMap = std::map<std::string, std::vector<AccessEntry>, std::less<>>;

struct AccessTables {
    AccessMap allowed;
    AccessMap denied;
    std::map<std::uint64_t, ScopeLists<>> command_scopes;
    // Plugin name to the scope values that every command of the plugin reads.
    std::map<std::string, ScopeLists<>, std::less<>> global_scopes;
    // Whether application commands (those without the "plugin:" prefix) are checked too.
    bool app_permissions_declared = false;
    bool operator==(const AccessTables&) const = default;
};

}  // namespace velmora::manifest
