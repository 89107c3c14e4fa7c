#pragma once
// The built-in plugin "app": what the application knows about itself, and the page's listeners
// for application events, which go with the document that registered them.
#include "shell/plugin.hpp"

namespace velmora::shell {

Plugin app_plugin();

}  // namespace velmora::shell
