#pragma once
// The page's menus on the native side: menus, submenus and items that the page holds by
// resource id and arranges freely; one item may sit in several menus at once. Backends never
// see these objects, only the host::MenuNode descriptions made from them. Event-loop thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/menu.hpp"
#include "shell/channel.hpp"
#include "shell/resource_table.hpp"

namespace velmora::shell {

// The kinds as the page names them.
enum class MenuKind { MenuItem, Check, Icon, Predefined, Submenu, Menu };
std::optional<MenuKind> menu_kind(std::string_view name);
const char* kind_name(MenuKind kind);

class MenuObject final : public Resource {
  public:
    MenuObject(MenuKind made_as, std::string named) : kind(made_as), id(std::move(named)) {}

    bool holds_items() const { return kind == MenuKind::Submenu || kind == MenuKind::Menu; }
    // Whether `other` is this object or sits anywhere below it.
    bool contains(const MenuObject& other) const;
    // Places `entries` at `position` (0 to the number of items), all or none.
    Status insert(const std::vector<std::shared_ptr<MenuObject>>& entries, std::size_t position);
    // The first item with this id, searching submenus depth first.
    std::shared_ptr<MenuObject> find(std::string_view wanted) const;

    void abandon() override;

    const MenuKind kind;
    const std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<host::Accelerator> accelerator;
    std::shared_ptr<const RgbaImage> icon;
    // The icon's pixels in the document's bound, while the item holds an icon decoded for it.
    ResourceReservation icon_room;
    // Predefined items: what the item does, or nothing where this desktop has no such item
    // (macOS's Hide, Hide Others, Show All, Services, Bring All to Front).
    std::optional<host::StandardItem> standard;
    host::AboutInfo about;
    std::vector<std::shared_ptr<MenuObject>> items;
    // Where activations go: the page channel given when the item was made.
    std::shared_ptr<Channel> handler;
};

// A predefined item from its page form: "Copy", or { "About": { name, version, copyright } }.
// `app` fills what an About item leaves out.
Result<std::shared_ptr<MenuObject>> predefined_item(const bridge::Json& spec, std::string id,
                                                    const host::AboutInfo& app);

// What the backend shows for the items of `menu`. `activated` is called with the item the user
// picked (a check item has flipped already).
using ActivationHandler = std::function<void(const std::shared_ptr<MenuObject>&)>;
std::vector<host::MenuNode> menu_nodes(const MenuObject& menu, const ActivationHandler& activated);

}  // namespace velmora::shell
