#pragma once
// Keyboard shortcuts of menu items as pages write them: "CmdOrCtrl+Shift+N", "Alt+F4",
// "Ctrl+Plus". Modifiers and key names are read without regard to case.
#include <string_view>

#include "host/menu.hpp"
#include "support/result.hpp"

namespace velmora::shell {

Result<host::Accelerator> parse_accelerator(std::string_view text);

}  // namespace velmora::shell
