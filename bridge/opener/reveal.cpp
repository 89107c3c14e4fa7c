/*
 * Shows files in the file manager, one request for each parent directory. plan_reveal resolves the
 * paths and groups them; reveal_items then shows each group, or opens the parent directory when
 * there is no file manager to ask. Planning ends before the first desktop call, but a failure to
 * open a later directory leaves earlier groups shown.
 */
#include "bridge/opener/reveal.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "support/os_error.hpp"

namespace velmora::bridge::opener {

Result<std::vector<RevealGroup>> plan_reveal(const std::vector<std::string>& paths) {
    std::vector<std::filesystem::path> canonical;
    canonical.reserve(paths.size());
    for (const std::string& path : paths) {
        std::error_code error;
        // Resolves links and dot segments and fails for a path that does not exist. Grouping can
        // then compare parents as plain text.
        std::filesystem::path resolved = std::filesystem::canonical(path, error);
        if (error) return fail(os_error_text(error));
        canonical.push_back(std::move(resolved));
    }
    std::vector<RevealGroup> groups;
    for (const std::filesystem::path& path : canonical) {
        // A bare root such as / has no parent to show it in.
        if (!path.has_relative_path()) {
            return fail("Path doesn't have a parent: " + path.string());
        }
        const std::string parent = path.parent_path().string();
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const RevealGroup& g) { return g.parent == parent; });
        // Groups keep the order in which their parents first appear: /a/x, /b/y, /a/z gives /a
        // with x and z, then /b with y. A repeated path is listed twice.
        if (group == groups.end()) group = groups.insert(groups.end(), RevealGroup{parent, {}});
        group->items.push_back(path.string());
    }
    return groups;
}

Status reveal_items(Desktop& desktop, const std::vector<std::string>& paths) {
    Result<std::vector<RevealGroup>> groups = plan_reveal(paths);
    if (!groups) return fail(groups.error());
    for (const RevealGroup& group : *groups) {
        // A file manager that answers but fails is not retried: the view may already be open.
        if (desktop.show_items(group.items) != Desktop::ShowOutcome::NoFileManager) continue;
        if (Status opened = desktop.open_default(group.parent); !opened) {
            return fail(opened.error());
        }
    }
    return Ok{};
}

}  // namespace velmora::bridge::opener
