/*
 * Records which menu belongs to which window or to the whole application, and pushes the result to
 * the host's menu backend. Setters, refreshes and the removal of a web view change the records
 * first and then go through one routine that brings the windows in line with them. Activations
 * come back through the handler given to the backend with the menu nodes. That handler points to
 * this object, so the object must outlive the menus it has shown.
 */
#include "plugins/menu/menu_bars.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora::shell {
namespace {

// Checked before anything is recorded: a menu that could not be shown holds no place.
Failure no_menus() {
    return fail("menus are not available on this platform");
}

}  // namespace

Result<std::shared_ptr<MenuObject>> MenuBars::set_window_menu(const std::string& window_label,
                                                              std::shared_ptr<MenuObject> menu,
                                                              const std::string& owner_webview) {
    if (!m_host.window(window_label)) return fail("window not found: " + window_label);
    if (!m_host.menus()) return no_menus();
    std::shared_ptr<MenuObject> previous;
    // Copied out before the entry is overwritten, which keeps the old menu alive for the caller.
    // It stays null when the window had no menu of its own.
    if (auto found = m_window_menus.find(window_label); found != m_window_menus.end())
        previous = found->second.menu;
    // The owner is replaced together with the menu. The menu must not be null, since show()
    // dereferences it.
    m_window_menus[window_label] = Shown{std::move(menu), owner_webview};
    const Status shown = show();
    if (!shown) return Failure{shown.error()};
    return previous;
}

Result<std::shared_ptr<MenuObject>> MenuBars::set_app_menu(std::shared_ptr<MenuObject> menu,
                                                           const std::string& owner_webview) {
    if (!m_host.menus()) return no_menus();
    std::shared_ptr<MenuObject> previous = m_app_menu ? m_app_menu->menu : nullptr;
    m_app_menu = Shown{std::move(menu), owner_webview};
    const Status shown = show();
    if (!shown) return Failure{shown.error()};
    return previous;
}

Status MenuBars::show() {
    host::Menus* menus = m_host.menus();
    if (!menus) return no_menus();
    Status result = Ok{};
    const std::vector<std::string> labels = m_host.window_labels();
    // A window that is gone took its menu bar along.
    std::erase_if(m_with_bar, [&](const std::string& label) {
        return std::find(labels.begin(), labels.end(), label) == labels.end();
    });
    for (const std::string& label : labels) {
        const auto own = m_window_menus.find(label);
        const Shown* shown = own != m_window_menus.end() ? &own->second
                             : m_app_menu                ? &*m_app_menu
                                                         : nullptr;
        if (!shown) {
            // Only a window known to have a bar is told to remove it; erase returns 0 for the
            // others, which are left alone.
            if (m_with_bar.erase(label) != 0) (void)menus->set_menu_bar(label, std::nullopt);
            continue;
        }
        // The nodes are built anew for each window, even when several share the application menu.
        // A failure does not stop the loop: the remaining windows are still tried, and the last
        // failure is the one returned.
        const Status set =
            menus->set_menu_bar(label, menu_nodes(*shown->menu, activation_handler()));
        if (set)
            m_with_bar.insert(label);
        else
            result = set;
    }
    return result;
}

void MenuBars::refresh() {
    // With nothing recorded there is no menu to redraw, so the backend is not called.
    if (!m_window_menus.empty() || m_app_menu) (void)show();
}

void MenuBars::forget_webview(const std::string& webview_label) {
    bool changed = false;
    for (auto it = m_window_menus.begin(); it != m_window_menus.end();) {
        // A window's menu goes with its window too.
        if (it->second.owner == webview_label || it->first == webview_label) {
            // erase returns the next entry, so the iterator must not be advanced as well.
            it = m_window_menus.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (m_app_menu && m_app_menu->owner == webview_label) {
        m_app_menu.reset();
        changed = true;
    }
    // A window that lost its own menu falls back to the application menu here, or loses its bar if
    // there is none.
    if (changed && m_host.menus()) (void)show();
}

void MenuBars::activate(const std::shared_ptr<MenuObject>& item) {
    if (item->kind == MenuKind::Check) {
        item->checked = !item->checked;
        // Other places that show the item follow, once the backend has finished this activation.
        m_host.post([this] { refresh(); });
    }
    // The message carries only the item's id. An item without a handler sends nothing, though a
    // check item has still flipped.
    if (item->handler) item->handler->send(bridge::Json(item->id));
}

}  // namespace velmora::shell
