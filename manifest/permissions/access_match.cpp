/*
 * Decides whether one command call is admitted by the access tables and returns copies of the
 * entries that admit it. Denial is looked up first; then the allowed entries are filtered by page
 * origin and by label. The tables are only read, and scope values play no part in the decision.
 */
#include "manifest/permissions/access_match.hpp"

#include <algorithm>

#include "support/wildcard.hpp"

namespace velmora::manifest {
namespace {

bool origin_fits(const EntryOrigin& entry, const PageOrigin& page) {
    if (entry.kind == EntryOrigin::Kind::Local) return page.kind == PageOrigin::Kind::Local;
    return page.kind == PageOrigin::Kind::Remote && wildcard_match(entry.url_pattern, page.url);
}

// An empty pattern list matches nothing, so an entry without web view patterns can admit a call
// only through its window patterns.
bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(), [label](const std::string& pattern) {
        return wildcard_match(pattern, label);
    });
}

}  // namespace

std::optional<std::vector<AccessEntry>> access_for_call(const AccessTables& tables,
                                                        std::string_view command,
                                                        std::string_view window_label,
                                                        std::string_view webview_label,
                                                        const PageOrigin& origin) {
    if (tables.denied.find(command) != tables.denied.end()) return std::nullopt;
    const auto allowed = tables.allowed.find(command);
    if (allowed == tables.allowed.end()) return std::nullopt;

    std::vector<AccessEntry> kept;
    for (const AccessEntry& entry : allowed->second) {
        if (!origin_fits(entry.origin, origin)) continue;
        if (any_matches(entry.webview_patterns, webview_label) ||
            any_matches(entry.window_patterns, window_label)) {
            kept.push_back(entry);
        }
    }
    // Turning an empty list into nullopt means that a returned vector holds at least one entry.
    if (kept.empty()) return std::nullopt;
    return kept;
}

}  // namespace velmora::manifest
