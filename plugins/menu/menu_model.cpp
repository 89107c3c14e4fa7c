/*
 * Holds the tree behind the menu commands and translates it for the host. Items are shared
 * objects, and the tree must stay free of cycles because the methods here recurse through `items`
 * without a guard; insert() is what keeps it so. Predefined items are made from a fixed table, and
 * menu_nodes() turns a finished tree into host nodes that refer back to clickable items only
 * weakly.
 */
#include "plugins/menu/menu_model.hpp"

#include <array>
#include <utility>

namespace velmora::shell {
namespace {

// Read in both directions, by menu_kind() and kind_name(), so these names are what the page sends
// and receives. A new kind needs a row here, or its name comes out empty.
constexpr std::array<std::pair<MenuKind, const char*>, 6> k_kinds = {{
    {MenuKind::MenuItem, "MenuItem"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
    {MenuKind::Predefined, "Predefined"},
    {MenuKind::Submenu, "Submenu"},
    {MenuKind::Menu, "Menu"},
}};

struct Predefined {
    const char* name;
    // Empty where the host has no such item. The page can still create one, but menu_nodes()
    // leaves it out.
    std::optional<host::StandardItem> standard;
    const char* text;
    const char* accelerator;  // shown beside the item; empty for none
};

using host::StandardItem;
// The size must equal the number of rows: a spare entry would have a null name, and
// predefined_item() compares names without testing for null. Shortcuts are a key with an optional
// "Shift+" in front; Control is implied.
constexpr std::array<Predefined, 18> k_predefined = {{
    {"Separator", StandardItem::Separator, "", ""},
    {"Copy", StandardItem::Copy, "Copy", "C"},
    {"Cut", StandardItem::Cut, "Cut", "X"},
    {"Paste", StandardItem::Paste, "Paste", "V"},
    {"SelectAll", StandardItem::SelectAll, "Select All", "A"},
    {"Undo", StandardItem::Undo, "Undo", "Z"},
    {"Redo", StandardItem::Redo, "Redo", "Shift+Z"},
    {"Minimize", StandardItem::Minimize, "Minimize", ""},
    {"Maximize", StandardItem::Maximize, "Maximize", ""},
    {"Fullscreen", StandardItem::Fullscreen, "Toggle Full Screen", ""},
    {"CloseWindow", StandardItem::CloseWindow, "Close Window", "W"},
    {"Quit", StandardItem::Quit, "Quit", "Q"},
    {"About", StandardItem::About, "About", ""},
    {"Hide", std::nullopt, "Hide", ""},
    {"HideOthers", std::nullopt, "Hide Others", ""},
    {"ShowAll", std::nullopt, "Show All", ""},
    {"Services", std::nullopt, "Services", ""},
    {"BringAllToFront", std::nullopt, "Bring All to Front", ""},
}};

std::string about_text(const bridge::Json& details, std::string_view key,
                       const std::string& fallback) {
    if (details.is_object() && details.contains(key) && details[std::string(key)].is_string())
        return details[std::string(key)].get<std::string>();
    return fallback;
}

}  // namespace

std::optional<MenuKind> menu_kind(std::string_view name) {
    for (const auto& [kind, text] : k_kinds)
        if (name == text) return kind;
    return std::nullopt;
}

const char* kind_name(MenuKind kind) {
    for (const auto& [k, text] : k_kinds)
        if (k == kind) return text;
    return "";
}

// Tells whether `other` is this very object or sits anywhere below it. Counting itself lets
// insert() refuse a menu placed directly into itself.
bool MenuObject::contains(const MenuObject& other) const {
    if (this == &other) return true;
    for (const auto& item : items)
        if (item->contains(other)) return true;
    return false;
}

// Checks every entry before changing anything, so a refused call leaves the menu as it was.
// `entries` must not be this object's own `items`, since a vector cannot insert a range of itself.
Status MenuObject::insert(const std::vector<std::shared_ptr<MenuObject>>& entries,
                          std::size_t position) {
    if (!holds_items()) return fail(std::string("a ") + kind_name(kind) + " holds no items");
    if (position > items.size())
        return fail("position " + std::to_string(position) + " is past the end of the menu (" +
                    std::to_string(items.size()) + " items)");
    for (const auto& entry : entries) {
        if (entry->kind == MenuKind::Menu)
            return fail("a Menu cannot be placed inside another menu");
        // If submenu B is inside A, inserting A into B is refused because A contains B; allowing
        // it would make find() and menu_nodes() recurse forever.
        if (entry->contains(*this)) return fail("a submenu cannot be placed inside itself");
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), entries.begin(),
                 entries.end());
    return Ok{};
}

// Searches depth first in menu order, each item before its own children and those before the next
// sibling. With duplicate ids, the first one met that way wins.
std::shared_ptr<MenuObject> MenuObject::find(std::string_view wanted) const {
    for (const auto& item : items) {
        if (item->id == wanted) return item;
        if (auto found = item->find(wanted)) return found;
    }
    return nullptr;
}

// Passes the call down the whole tree, so handlers of nested items are reached as well as this
// object's own.
void MenuObject::abandon() {
    if (handler) handler->abandon();
    for (const auto& item : items) item->abandon();
}

// Accepts a bare name such as "Copy" or an object with one key, the name, whose value holds
// details. Only About uses the details.
Result<std::shared_ptr<MenuObject>> predefined_item(const bridge::Json& spec, std::string id,
                                                    const host::AboutInfo& app) {
    std::string name;
    bridge::Json details;
    if (spec.is_string()) {
        name = spec.get<std::string>();
    } else if (spec.is_object() && spec.size() == 1) {
        name = spec.begin().key();
        details = spec.begin().value();
    } else {
        return fail("invalid predefined item " + bridge::Reply::dump(spec) +
                    ": expected a name such as \"Copy\" or { \"About\": {...} }");
    }
    for (const Predefined& known : k_predefined) {
        if (name != known.name) continue;
        auto item = std::make_shared<MenuObject>(MenuKind::Predefined, std::move(id));
        item->standard = known.standard;
        item->text = known.text;
        // Tests the first character, so the table must use "" and not null for no shortcut.
        if (*known.accelerator) {
            host::Accelerator shortcut;
            shortcut.control = true;
            std::string_view key = known.accelerator;
            // "Shift+Z" sets shift, drops the six characters of the prefix and leaves "Z", giving
            // Control+Shift+Z.
            if (key.starts_with("Shift+")) shortcut.shift = true, key.remove_prefix(6);
            shortcut.key = std::string(key);
            item->accelerator = shortcut;
        }
        if (known.standard == StandardItem::About) {
            item->about = {about_text(details, "name", app.name),
                           about_text(details, "version", app.version),
                           about_text(details, "copyright", app.copyright)};
            // Built from the merged details, so a name from the page shows in the label as well.
            item->text = "About " + item->about.name;
        }
        return item;
    }
    return fail("unknown predefined item " + name);
}

// Copies the present state of a menu's items into host nodes, submenus included. Later edits do
// not reach nodes already built.
std::vector<host::MenuNode> menu_nodes(const MenuObject& menu, const ActivationHandler& activated) {
    std::vector<host::MenuNode> nodes;
    for (const std::shared_ptr<MenuObject>& item : menu.items) {
        host::MenuNode node;
        node.text = item->text;
        node.enabled = item->enabled;
        node.accelerator = item->accelerator;
        node.icon = item->icon;
        switch (item->kind) {
            case MenuKind::Predefined:
                // Continues the loop, not the switch, so no node is added and node positions can
                // differ from item positions: Copy, Hide, Paste gives two nodes.
                if (!item->standard) continue;  // not on this desktop
                node.kind = host::MenuNode::Kind::Standard;
                node.standard = *item->standard;
                node.about = item->about;
                break;
            case MenuKind::Submenu:
            // insert() lets no Menu in as a child; the case keeps the switch complete.
            case MenuKind::Menu:
                node.kind = host::MenuNode::Kind::Submenu;
                node.children = menu_nodes(*item, activated);
                break;
            case MenuKind::Check:
                node.kind = host::MenuNode::Kind::Check;
                node.checked = item->checked;
                break;
            case MenuKind::MenuItem:
            case MenuKind::Icon:
                node.kind = host::MenuNode::Kind::Item;
                break;
        }
        // Only these two kinds report activation to the page; standard items and submenus get no
        // callback.
        if (node.kind == host::MenuNode::Kind::Item || node.kind == host::MenuNode::Kind::Check) {
            // The description may outlive the item (a popup still open when the page closes it).
            node.activated = [weak = std::weak_ptr<MenuObject>(item), activated] {
                // The lock also holds the item for the length of the call, so the handler may drop
                // other references to it.
                if (auto alive = weak.lock()) activated(alive);
            };
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

}  // namespace velmora::shell
