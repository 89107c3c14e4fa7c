#pragma once
// Which menu each window shows as its menu bar: its own window menu, else the application menu
// (every window's, on this desktop). The document that set a menu owns it: when that document
// goes, so does the menu bar, since its items could only report to a page that is gone.
// Also carries out what an activation means. Event-loop thread only.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "host/host.hpp"
#include "plugins/menu/menu_model.hpp"

namespace velmora::shell {

class MenuBars {
  public:
    explicit MenuBars(host::Host& host) : m_host(host) {}

    // Each returns the menu that held the place before, if any.
    Result<std::shared_ptr<MenuObject>> set_window_menu(const std::string& window_label,
                                                        std::shared_ptr<MenuObject> menu,
                                                        const std::string& owner_webview);
    Result<std::shared_ptr<MenuObject>> set_app_menu(std::shared_ptr<MenuObject> menu,
                                                     const std::string& owner_webview);

    // Shows every menu bar again after the page changed a menu.
    void refresh();
    // The web view shows a new document, or its window is gone.
    void forget_webview(const std::string& webview_label);

    // The user picked `item`: a check item flips, and the page hears of it on the item's channel.
    void activate(const std::shared_ptr<MenuObject>& item);
    ActivationHandler activation_handler() {
        return [this](const std::shared_ptr<MenuObject>& item) { activate(item); };
    }

  private:
    struct Shown {
        std::shared_ptr<MenuObject> menu;
        std::string owner;
    };
    Status show();

    host::Host& m_host;
    std::map<std::string, Shown> m_window_menus;
    std::optional<Shown> m_app_menu;
    std::set<std::string> m_with_bar;  // windows the backend shows a menu bar on
};

}  // namespace velmora::shell
