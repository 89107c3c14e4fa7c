#pragma once
// The opener's commands: open an address or a path with the desktop's handler or a named
// program, and show files in the file manager. They run on workers: the desktop may be slow.
#include "shell/command.hpp"

namespace velmora::opener {

shell::CommandTable opener_commands();

}  // namespace velmora::opener
