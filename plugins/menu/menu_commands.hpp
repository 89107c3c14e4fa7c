#pragma once
// The built-in plugin "menu": menus, submenus and items the page builds and holds by resource
// id, shown as a window's menu bar or popped up; activations reach the page on each item's
// channel as the item's id.
#include "shell/command.hpp"

namespace velmora::shell {

CommandTable menu_commands();

}  // namespace velmora::shell
