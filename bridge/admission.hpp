#pragma once
// The permission gate between a decoded bridge request and its dispatch.
#include <functional>
#include <string>
#include <vector>

#include "bridge/message.hpp"
#include "manifest/permissions/access_entry.hpp"

namespace velmora::bridge {

struct Admission {
    bool admitted = true;
    std::vector<manifest::AccessEntry> granted;  // the entries that allowed the call
    std::string refusal;                         // the failure text when not admitted
};

using AdmissionCheck = std::function<Admission(const Request&)>;

inline Admission admit_everything(const Request&) {
    return {};
}

}  // namespace velmora::bridge
