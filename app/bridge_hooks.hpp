#pragma once
// Connects a web view's transports to the bridge.
#include <string>

#include "bridge/bridge.hpp"
#include "host/host.hpp"

namespace velmora::app {

host::WebViewHooks bridge_hooks(bridge::Bridge& bridge, const std::string& invoke_key);

}  // namespace velmora::app
