#pragma once
// Native Win32 menus built from the core's menu description: a window's menu bar with its
// accelerator table, and popups. Items report through WM_COMMAND with an identifier of their
// own menu; accelerator keys become the same command, from the message loop or from the web
// view. Event-loop thread only.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/menu.hpp"

namespace velmora::host::win32 {

struct WindowState;

// Windows' text of an accelerator ("Ctrl+Shift+N"), and its table entry; nullopt for a key or
// modifier that Windows accelerators cannot express (the Windows key).
std::optional<ACCEL> accel_of(const Accelerator& accelerator, WORD command);
std::string accelerator_text(const Accelerator& accelerator);

// One built menu: its handles, and what each command identifier does.
class NativeMenu {
  public:
    enum class Form { Bar, Popup };
    NativeMenu(const std::vector<MenuNode>& items, Form form, WindowState& window);
    ~NativeMenu();
    NativeMenu(const NativeMenu&) = delete;
    NativeMenu& operator=(const NativeMenu&) = delete;

    HMENU handle() const { return m_menu; }
    HACCEL accelerators() const { return m_accelerators; }
    // Carries out the item with this identifier; false when the menu has none.
    bool activate(WORD command);
    // The item whose accelerator is this virtual key with exactly these modifiers (FCONTROL,
    // FSHIFT, FALT).
    std::optional<WORD> accelerator_command(WORD key, BYTE modifiers) const;

  private:
    struct Action {
        HMENU menu = nullptr;  // the (sub)menu that holds the item
        MenuNode::Kind kind = MenuNode::Kind::Item;
        StandardItem standard = StandardItem::Separator;
        AboutInfo about;
        std::function<void()> activated;
    };
    void fill(HMENU menu, const std::vector<MenuNode>& nodes, bool reachable);

    WindowState& m_window;
    HMENU m_menu = nullptr;
    HACCEL m_accelerators = nullptr;
    std::vector<Action> m_actions;  // identifier i + 1
    std::vector<ACCEL> m_accel_entries;
};

// Shows `items` as the window's menu bar (nullopt removes it).
void set_window_menu_bar(WindowState& window, std::optional<std::vector<MenuNode>> items);
// Pops `items` up at `at` (physical pixels in the content area) or at the pointer, and carries
// out the item picked, if any, once the menu has closed.
Status popup_window_menu(WindowState& window, const std::vector<MenuNode>& items,
                         std::optional<PhysicalPosition> at);
// The backend's menus, on the windows the host finds by label.
class Win32Menus final : public Menus {
  public:
    explicit Win32Menus(std::function<WindowState*(const std::string&)> find_window)
        : m_find_window(std::move(find_window)) {}
    Status set_menu_bar(const std::string& window_label,
                        std::optional<std::vector<MenuNode>> items) override;
    Status popup(const std::string& window_label, std::vector<MenuNode> items,
                 std::optional<PhysicalPosition> at) override;

  private:
    std::function<WindowState*(const std::string&)> m_find_window;
};

// The message loop's step before TranslateMessage: true when `message` was an accelerator of
// the menu bar of the window it is for, and has been carried out.
bool translate_menu_accelerator(MSG& message);
// A key the web view took: true when it was an accelerator of the window's menu bar, and has been
// carried out.
bool run_menu_accelerator(WindowState& window, UINT virtual_key, BYTE modifiers);

}  // namespace velmora::host::win32
