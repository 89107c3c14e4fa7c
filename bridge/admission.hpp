#pragma once
// The permission gate between a decoded bridge request and its dispatch.
#include <functional>

#include "bridge/message.hpp"
#include "manifest/permissions/admission.hpp"

namespace velmora::bridge {

using manifest::Admission;

using AdmissionCheck = std::function<Admission(const Request&)>;

inline Admission admit_everything(const Request&) {
    return {};
}

inline manifest::GateCall gate_call(const Request& request) {
    return {request.command, request.url, request.webview_label};
}

}  // namespace velmora::bridge
