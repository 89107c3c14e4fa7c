#pragma once
// The external opener: opens addresses and files with the system's handlers.
#include "shell/plugin.hpp"

namespace velmora::opener {

enum class LinkHandling { InWebView, OpenExternally };

// The opener with its commands and, when links open externally, its link handler.
shell::Plugin opener_plugin(LinkHandling links);

}  // namespace velmora::opener
