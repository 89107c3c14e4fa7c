#include "host/win32/win32_menus.hpp"

#include <array>
#include <cstdlib>
#include <utility>

#include "host/win32/win32_host.hpp"
#include "support/wide_text.hpp"

namespace velmora::host::win32 {
namespace {

std::optional<WORD> virtual_key(const std::string& key) {
    if (key.size() == 1) {
        const char c = key[0];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<WORD>(c);
        static constexpr std::array<std::pair<char, WORD>, 12> punctuation = {{
            {'+', VK_OEM_PLUS},
            {'=', VK_OEM_PLUS},
            {'-', VK_OEM_MINUS},
            {',', VK_OEM_COMMA},
            {'.', VK_OEM_PERIOD},
            {'/', VK_OEM_2},
            {';', VK_OEM_1},
            {'\'', VK_OEM_7},
            {'[', VK_OEM_4},
            {']', VK_OEM_6},
            {'\\', VK_OEM_5},
            {'`', VK_OEM_3},
        }};
        for (const auto& [character, code] : punctuation)
            if (character == c) return code;
        return std::nullopt;
    }
    if (key.size() >= 2 && key[0] == 'F') {
        const int number = std::atoi(key.c_str() + 1);
        if (number >= 1 && number <= 24) return static_cast<WORD>(VK_F1 + number - 1);
        return std::nullopt;
    }
    static constexpr std::array<std::pair<const char*, WORD>, 15> named = {{
        {"Enter", VK_RETURN},
        {"Escape", VK_ESCAPE},
        {"Tab", VK_TAB},
        {"Space", VK_SPACE},
        {"Backspace", VK_BACK},
        {"Delete", VK_DELETE},
        {"Insert", VK_INSERT},
        {"Home", VK_HOME},
        {"End", VK_END},
        {"PageUp", VK_PRIOR},
        {"PageDown", VK_NEXT},
        {"Up", VK_UP},
        {"Down", VK_DOWN},
        {"Left", VK_LEFT},
        {"Right", VK_RIGHT},
    }};
    for (const auto& [name, code] : named)
        if (key == name) return code;
    return std::nullopt;
}

// Menu texts are shown as written: "&" would otherwise mark a mnemonic.
std::wstring menu_text(const std::string& text) {
    std::wstring shown;
    for (wchar_t c : to_wide(text)) {
        shown += c;
        if (c == L'&') shown += L'&';
    }
    return shown;
}

// Editing items act in the page, whose own keys already do the same: their accelerators are
// shown but left to the page.
bool page_keeps_keys(const MenuNode& node) {
    return node.kind == MenuNode::Kind::Standard && node.standard != StandardItem::CloseWindow &&
           node.standard != StandardItem::Quit;
}

void edit(WindowState& window, const char* command) {
    if (window.webview)
        window.webview->evaluate(std::string("document.execCommand('") + command + "')");
}

void run_standard(WindowState& window, StandardItem item, const AboutInfo& about) {
    switch (item) {
        case StandardItem::Separator:
            break;
        case StandardItem::Copy:
            edit(window, "copy");
            break;
        case StandardItem::Cut:
            edit(window, "cut");
            break;
        case StandardItem::Paste:
            edit(window, "paste");
            break;
        case StandardItem::SelectAll:
            edit(window, "selectAll");
            break;
        case StandardItem::Undo:
            edit(window, "undo");
            break;
        case StandardItem::Redo:
            edit(window, "redo");
            break;
        case StandardItem::Minimize:
            ShowWindow(window.hwnd, SW_MINIMIZE);
            break;
        case StandardItem::Maximize:
            window.native.toggle_maximize();
            break;
        case StandardItem::Fullscreen:
            window.native.set_fullscreen(!window.native.is_fullscreen());
            break;
        case StandardItem::CloseWindow:
            window.native.close();
            break;
        case StandardItem::Quit:
            // Each window is asked as its close button would ask it, so a page may still object.
            if (window.host) {
                for (const std::string& label : window.host->window_labels())
                    if (Window* other = window.host->window(label)) other->close();
            } else {
                window.native.close();
            }
            break;
        case StandardItem::About: {
            std::string text = about.name + " " + about.version;
            if (!about.copyright.empty()) text += "\n" + about.copyright;
            MessageBoxW(window.hwnd, to_wide(text).c_str(), to_wide("About " + about.name).c_str(),
                        MB_OK | MB_ICONINFORMATION);
            break;
        }
    }
}

}  // namespace

std::optional<ACCEL> accel_of(const Accelerator& accelerator, WORD command) {
    if (accelerator.super) return std::nullopt;
    const std::optional<WORD> key = virtual_key(accelerator.key);
    if (!key) return std::nullopt;
    BYTE flags = FVIRTKEY;
    if (accelerator.control) flags |= FCONTROL;
    if (accelerator.shift) flags |= FSHIFT;
    if (accelerator.alt) flags |= FALT;
    return ACCEL{flags, *key, command};
}

std::string accelerator_text(const Accelerator& accelerator) {
    std::string text;
    if (accelerator.control) text += "Ctrl+";
    if (accelerator.super) text += "Win+";
    if (accelerator.alt) text += "Alt+";
    if (accelerator.shift) text += "Shift+";
    return text + accelerator.key;
}

NativeMenu::NativeMenu(const std::vector<MenuNode>& items, Form form, WindowState& window)
    : m_window(window), m_menu(form == Form::Bar ? CreateMenu() : CreatePopupMenu()) {
    if (m_menu == nullptr) return;
    fill(m_menu, items, true);
    if (form == Form::Bar && !m_accel_entries.empty()) {
        m_accelerators = CreateAcceleratorTableW(m_accel_entries.data(),
                                                 static_cast<int>(m_accel_entries.size()));
    }
}

NativeMenu::~NativeMenu() {
    if (m_accelerators) DestroyAcceleratorTable(m_accelerators);
    if (m_menu == nullptr) return;
    // A menu bar still on its window would be destroyed a second time with the window.
    if (m_window.hwnd && IsWindow(m_window.hwnd) && GetMenu(m_window.hwnd) == m_menu)
        SetMenu(m_window.hwnd, nullptr);
    DestroyMenu(m_menu);  // and every submenu in it
}

// `reachable`: every submenu above is enabled. Only then do the items' keys work, as they would
// be picked.
void NativeMenu::fill(HMENU menu, const std::vector<MenuNode>& nodes, bool reachable) {
    for (const MenuNode& node : nodes) {
        const UINT enabled = node.enabled ? MF_ENABLED : MF_GRAYED;
        if (node.kind == MenuNode::Kind::Standard && node.standard == StandardItem::Separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        if (node.kind == MenuNode::Kind::Submenu) {
            HMENU submenu = CreatePopupMenu();
            if (submenu == nullptr) continue;
            fill(submenu, node.children, reachable && node.enabled);
            // The parent owns the submenu from here on.
            AppendMenuW(menu, MF_POPUP | MF_STRING | enabled, reinterpret_cast<UINT_PTR>(submenu),
                        menu_text(node.text).c_str());
            continue;
        }
        // Command identifiers are 16 bits in WM_COMMAND.
        if (m_actions.size() >= 0xFFFF) continue;
        const auto command = static_cast<WORD>(m_actions.size() + 1);
        std::wstring text = menu_text(node.text);
        if (node.accelerator) {
            text += L"\t" + to_wide(accelerator_text(*node.accelerator));
            const std::optional<ACCEL> entry = accel_of(*node.accelerator, command);
            if (entry && reachable && node.enabled && !page_keeps_keys(node))
                m_accel_entries.push_back(*entry);
        }
        const UINT checked = node.kind == MenuNode::Kind::Check && node.checked ? MF_CHECKED : 0;
        AppendMenuW(menu, MF_STRING | enabled | checked, command, text.c_str());
        m_actions.push_back({menu, node.kind, node.standard, node.about, node.activated});
    }
}

bool NativeMenu::activate(WORD command) {
    if (command == 0 || command > m_actions.size()) return false;
    // A copy: the activation may replace this menu.
    const Action action = m_actions[command - 1];
    if (action.kind == MenuNode::Kind::Check) {
        const UINT state = GetMenuState(action.menu, command, MF_BYCOMMAND);
        CheckMenuItem(action.menu, command,
                      MF_BYCOMMAND | ((state & MF_CHECKED) ? MF_UNCHECKED : MF_CHECKED));
    }
    if (action.kind == MenuNode::Kind::Standard) {
        run_standard(m_window, action.standard, action.about);
    } else if (action.activated) {
        action.activated();
    }
    return true;
}

std::optional<WORD> NativeMenu::accelerator_command(WORD key, BYTE modifiers) const {
    constexpr BYTE k_modifiers = FCONTROL | FSHIFT | FALT;
    for (const ACCEL& entry : m_accel_entries)
        if (entry.key == key && (entry.fVirt & k_modifiers) == (modifiers & k_modifiers))
            return entry.cmd;
    return std::nullopt;
}

void set_window_menu_bar(WindowState& window, std::optional<std::vector<MenuNode>> items) {
    std::unique_ptr<NativeMenu> menu;
    if (items) menu = std::make_unique<NativeMenu>(*items, NativeMenu::Form::Bar, window);
    SetMenu(window.hwnd, menu ? menu->handle() : nullptr);
    window.menu_bar = std::move(menu);  // the one before goes, no longer on the window
    DrawMenuBar(window.hwnd);
}

Status popup_window_menu(WindowState& window, const std::vector<MenuNode>& items,
                         std::optional<PhysicalPosition> at) {
    if (!IsWindowVisible(window.hwnd)) return fail("the window " + window.label + " is not shown");
    NativeMenu menu(items, NativeMenu::Form::Popup, window);
    if (menu.handle() == nullptr) return fail("the menu could not be shown");
    POINT point{};
    if (at) {
        point = {at->x, at->y};
        ClientToScreen(window.hwnd, &point);
    } else {
        GetCursorPos(&point);
    }
    // The menu closes on a click elsewhere only when its window is in the foreground.
    SetForegroundWindow(window.hwnd);
    const UINT command = static_cast<UINT>(TrackPopupMenuEx(
        menu.handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, window.hwnd, nullptr));
    PostMessageW(window.hwnd, WM_NULL, 0, 0);
    if (command != 0) menu.activate(static_cast<WORD>(command));
    return Ok{};
}

Status Win32Menus::set_menu_bar(const std::string& window_label,
                                std::optional<std::vector<MenuNode>> items) {
    WindowState* window = m_find_window(window_label);
    if (!window) return fail("window not found: " + window_label);
    set_window_menu_bar(*window, std::move(items));
    return Ok{};
}

Status Win32Menus::popup(const std::string& window_label, std::vector<MenuNode> items,
                         std::optional<PhysicalPosition> at) {
    WindowState* window = m_find_window(window_label);
    if (!window) return fail("window not found: " + window_label);
    return popup_window_menu(*window, items, at);
}

bool translate_menu_accelerator(MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    WindowState* state = root ? window_state_of(root) : nullptr;
    if (!state || !state->menu_bar || !state->menu_bar->accelerators()) return false;
    return TranslateAcceleratorW(root, state->menu_bar->accelerators(), &message) != 0;
}

bool run_menu_accelerator(WindowState& window, UINT virtual_key, BYTE modifiers) {
    if (!window.menu_bar || virtual_key > 0xFFFF) return false;
    const std::optional<WORD> command =
        window.menu_bar->accelerator_command(static_cast<WORD>(virtual_key), modifiers);
    if (!command) return false;
    // The message the accelerator table sends, so that both paths end in the same place.
    SendMessageW(window.hwnd, WM_COMMAND, MAKEWPARAM(*command, 1), 0);
    return true;
}

}  // namespace velmora::host::win32
