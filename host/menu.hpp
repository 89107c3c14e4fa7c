#pragma once
// Native menus as the core hands them to a backend: a finished description of what to show,
// made again by the core whenever the page changes a menu. The backend shows it as a window's
// menu bar or pops it up, and calls `activated` when the user picks an item.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/window.hpp"
#include "support/result.hpp"
#include "support/rgba_image.hpp"

namespace velmora::host {

// A key with its modifiers. `key` is one of: a capital letter, a digit, one punctuation
// character ("+", "-", "=", ",", ".", "/", ";", "'", "[", "]", "\\", "`"), "F1" to "F24", or
// one of Enter, Escape, Tab, Space, Backspace, Delete, Insert, Home, End, PageUp, PageDown, Up,
// Down, Left, Right.
struct Accelerator {
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    std::string key;
    bool operator==(const Accelerator&) const = default;
};

// Items whose action the backend carries out itself, on the window that shows the menu.
enum class StandardItem {
    Separator,
    Copy,
    Cut,
    Paste,
    SelectAll,
    Undo,
    Redo,
    Minimize,
    Maximize,
    Fullscreen,
    CloseWindow,
    Quit,
    About,
};

struct AboutInfo {
    std::string name;
    std::string version;
    std::string copyright;
};

struct MenuNode {
    enum class Kind { Item, Check, Standard, Submenu };
    Kind kind = Kind::Item;
    std::string text;
    bool enabled = true;
    bool checked = false;  // Check
    std::optional<Accelerator> accelerator;
    std::shared_ptr<const RgbaImage> icon;  // Item and Submenu, when they have one
    StandardItem standard = StandardItem::Separator;
    AboutInfo about;                  // StandardItem::About
    std::vector<MenuNode> children;   // Submenu
    std::function<void()> activated;  // Item and Check; a check item has already flipped
};

// The backend's menus; event-loop thread only.
class Menus {
  public:
    virtual ~Menus() = default;
    // Shows `items` as the window's menu bar in place of the one before; nullopt removes it.
    virtual Status set_menu_bar(const std::string& window_label,
                                std::optional<std::vector<MenuNode>> items) = 0;
    // Pops `items` up over the window: at `at` (physical pixels from the content area's
    // top-left corner), or at the pointer.
    virtual Status popup(const std::string& window_label, std::vector<MenuNode> items,
                         std::optional<PhysicalPosition> at) = 0;
};

}  // namespace velmora::host
