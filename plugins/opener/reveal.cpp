#include "plugins/opener/reveal.hpp"

#include <algorithm>
#include <filesystem>

#include "support/canonical_path.hpp"

namespace velmora::opener {
namespace {

// Paths are UTF-8 text, whatever the platform's narrow encoding is.
std::filesystem::path as_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string as_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

Result<std::vector<RevealGroup>> plan_reveal(const std::vector<std::string>& paths) {
    std::vector<std::filesystem::path> canonical;
    canonical.reserve(paths.size());
    for (const std::string& path : paths) {
        Result<std::string> resolved = canonical_path(path);
        if (!resolved) return fail(resolved.error());
        canonical.push_back(as_path(*resolved));
    }
    std::vector<RevealGroup> groups;
    for (const std::filesystem::path& path : canonical) {
        if (!path.has_relative_path()) {
            return fail("Path doesn't have a parent: " + as_text(path));
        }
        const std::string parent = as_text(path.parent_path());
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const RevealGroup& g) { return g.parent == parent; });
        if (group == groups.end()) group = groups.insert(groups.end(), RevealGroup{parent, {}});
        group->items.push_back(as_text(path));
    }
    return groups;
}

Status reveal_items(Desktop& desktop, const std::vector<std::string>& paths) {
    Result<std::vector<RevealGroup>> groups = plan_reveal(paths);
    if (!groups) return fail(groups.error());
    for (const RevealGroup& group : *groups) {
        const Result<Desktop::ShowOutcome> shown = desktop.show_items(group.items);
        if (!shown) return fail(shown.error());
        // A file manager that answers but fails is not retried: the view may already be open.
        if (*shown != Desktop::ShowOutcome::NoFileManager) continue;
        if (Status opened = desktop.open_default(group.parent); !opened) {
            return fail(opened.error());
        }
    }
    return Ok{};
}

}  // namespace velmora::opener
