#pragma once
// Matching one call against the access tables.
#include <optional>
#include <string_view>
#include <vector>

#include "manifest/permissions/access_tables.hpp"
#include "manifest/permissions/page_origin.hpp"

namespace velmora::manifest {

// The entries that admit the call, or nothing when none does or when the command is denied.
// A denied command stays refused whatever its entries say. An entry admits a call when its
// origin fits the page (a local entry a local page, a remote entry a remote page whose address
// its wildcard pattern matches) and one of its web view or window patterns matches the label.
std::optional<std::vector<AccessEntry>> access_for_call(const AccessTables& tables,
                                                        std::string_view command,
                                                        std::string_view window_label,
                                                        std::string_view webview_label,
                                                        const PageOrigin& origin);

}  // namespace velmora::manifest
