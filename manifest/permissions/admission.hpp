#pragma once
// The gate's answer for one call: admitted with the entries that allowed it, or refused.
#include <string>
#include <vector>

#include "manifest/permissions/access_entry.hpp"

namespace velmora::manifest {

struct Admission {
    bool admitted = true;
    std::vector<AccessEntry> granted;  // the entries that allowed the call
    std::string refusal;               // the failure text when not admitted
};

// What the gate reads of a bridge call.
struct GateCall {
    std::string_view command;
    std::string_view page_url;
    std::string_view webview_label;
};

}  // namespace velmora::manifest
