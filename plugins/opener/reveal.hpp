#pragma once
// Showing items selected in the file manager: one view per folder that holds them.
#include <string>
#include <vector>

#include "host/desktop.hpp"
#include "support/result.hpp"

namespace velmora::opener {

using host::Desktop;

struct RevealGroup {
    std::string parent;
    std::vector<std::string> items;  // canonical, in the order the page gave them
};

// Makes every path canonical (the first that cannot be ends the call with its error) and groups
// the results by parent folder, in order of first appearance.
Result<std::vector<RevealGroup>> plan_reveal(const std::vector<std::string>& paths);

// Shows each group; without a file-manager service, opens the group's folder instead.
Status reveal_items(Desktop& desktop, const std::vector<std::string>& paths);

}  // namespace velmora::opener
