/*
 * Answers the page's calls that build, edit and show menus. The JSON of a call is bound to an
 * argument struct through that struct's `keys`; the command then turns the resource id into a
 * shared MenuObject, checks that its kind suits the operation, and reads or changes it in place.
 * Objects travel back to the page as resource ids registered for the calling webview. Commands
 * that edit an existing object refresh the menu bars once the edit has succeeded. `new` and
 * `set_icon` may have to wait for an icon, so they answer through the responder instead of
 * returning a result.
 */
#include "plugins/menu/menu_commands.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "plugins/image/image_commands.hpp"
#include "plugins/menu/accelerator.hpp"
#include "plugins/menu/menu_bars.hpp"
#include "plugins/menu/menu_model.hpp"

namespace velmora::shell {
namespace {

using Object = std::shared_ptr<MenuObject>;

// Ids for items the page leaves unnamed; unique within the process.
std::string next_item_id() {
    // The counter is atomic, so two threads asking at once still get different numbers. It is
    // incremented before use, which makes the first id "item-1".
    static std::atomic<std::uint64_t> counter{0};
    return "item-" + std::to_string(++counter);
}

// Resolves a resource id within the calling webview and checks it against the kind the page claims
// it has. An empty `kind` skips that check, which is how commands whose arguments carry only a rid
// use it.
Result<Object> lookup(CommandContext& context, std::uint32_t rid, std::string_view kind) {
    auto object =
        context.resources().get<MenuObject>(context.webview_label(), rid, "a menu or a menu item");
    if (!object) return Failure{object.error()};
    if (!kind.empty() && kind != kind_name((*object)->kind))
        return fail("resource id " + std::to_string(rid) + " is a " + kind_name((*object)->kind) +
                    ", not a " + std::string(kind));
    return *object;
}

// The object `rid` if it is one of `allowed`; `doing` names the operation in the failure.
Result<Object> lookup_for(CommandContext& context, std::uint32_t rid, std::string_view kind,
                          std::initializer_list<MenuKind> allowed, std::string_view doing) {
    // The page's own claim is checked first, so a wrong `kind` is reported as such before
    // `allowed` matters. A Check sent correctly as "Check" to `popup` gets past this and then
    // fails with "a Check cannot pop up".
    Result<Object> object = lookup(context, rid, kind);
    if (!object) return object;
    for (MenuKind k : allowed)
        if ((*object)->kind == k) return object;
    return fail(std::string("a ") + kind_name((*object)->kind) + " cannot " + std::string(doing));
}

// [rid, id], as `new` answers and the page API reads.
Json handle(CommandContext& context, const Object& object) {
    // The object is registered under the same webview label that lookup() searches by, so the rid
    // answered here can be used in that webview's next call.
    return Json::array({context.resources().add(context.webview_label(), object), object->id});
}
// { rid, id, kind }, as item lists answer.
Json description(CommandContext& context, const Object& object) {
    return {{"rid", context.resources().add(context.webview_label(), object)},
            {"id", object->id},
            {"kind", kind_name(object->kind)}};
}

// Tells the menu bars that an object has changed. Callers do this after their last failure return,
// so a refused command leaves the bars alone.
void refresh(CommandContext& context) {
    context.menu_bars().refresh();
}

// An item reference as the page sends it: [rid, kind].
Result<std::pair<std::uint32_t, std::string>> as_reference(const Json& value) {
    // The size is tested before either element is indexed. [7, "Check"] gives the pair (7,
    // "Check"), while [7] or [7, 1] is a type mismatch.
    if (!value.is_array() || value.size() != 2 || !value[1].is_string())
        return bridge::type_mismatch(value, "a menu item reference [rid, kind]");
    Result<std::uint32_t> rid = bridge::as_u32(value[0]);
    if (!rid) return Failure{rid.error()};
    return std::pair{*rid, value[1].get<std::string>()};
}

// Resolves a whole list before anything is done with it: the first bad entry fails the call, so
// callers never insert part of a list. Order and duplicates are kept as sent.
Result<std::vector<Object>> references(CommandContext& context, const Json& list) {
    if (!list.is_array()) return bridge::type_mismatch(list, "a list of menu items");
    std::vector<Object> objects;
    for (const Json& entry : list) {
        auto reference = as_reference(entry);
        if (!reference) return Failure{reference.error()};
        Result<Object> object = lookup(context, reference->first, reference->second);
        if (!object) return Failure{object.error()};
        objects.push_back(*object);
    }
    return objects;
}

host::AboutInfo app_about(CommandContext& context) {
    const auto& manifest = context.manifest();
    return {manifest.identity.product_name, manifest.identity.version,
            manifest.packaging.copyright.value_or("")};
}

// Takes the icon `value` names, then runs `then` with it on the event loop and answers the call
// with its result. A null value is no icon, and a rid is taken at once; the path or bytes of an
// image file are read and decoded on a worker, so that a large or slow file never holds up the
// loop.
using WithIcon = std::function<Result<Json>(HeldImage)>;
void with_icon(const std::shared_ptr<CommandContext>& context, Json value, WithIcon then) {
    // `then` runs before this call returns here and for a held image; only the worker path below
    // answers later.
    if (value.is_null()) return answer(context->responder(), then(HeldImage{}));
    if (names_held_image(value)) {
        Result<HeldImage> icon =
            image_argument(context->resources(), context->webview_label(), value);
        if (!icon) return context->responder().reject(icon.error());
        return answer(context->responder(), then(std::move(*icon)));
    }
    // The shared pointer to the context is captured by value, which keeps the context and its
    // responder alive until the answer is sent, long after the command itself has returned.
    context->workers().submit([context, value = std::move(value), then = std::move(then)] {
        // The result sits behind a shared pointer so that the posted closure stays copyable and
        // can still move the image out: the captured pointer is const in the lambda, but what it
        // points to is not.
        auto icon = std::make_shared<Result<HeldImage>>(
            image_argument(context->resources(), context->webview_label(), value));
        // Control goes back to the event loop before `then` runs, because `then` changes menu
        // objects and the commands touch those on the loop only.
        context->host().post([context, icon, then] {
            if (!*icon) return context->responder().reject(icon->error());
            answer(context->responder(), then(std::move(**icon)));
        });
    });
}

// Both members come from one HeldImage and are replaced as a pair; setting one alone would leave
// the item with parts of two different images. An empty HeldImage clears the icon.
void set_icon_of(MenuObject& item, HeldImage icon) {
    item.icon = std::move(icon.image);
    item.icon_room = std::move(icon.room);
}

// ---- new and create_default ----

struct NewArgs {
    std::string kind;
    // Kept as raw JSON because the options that apply depend on `kind`; made_object() reads them
    // one by one.
    Json options;
    // Id of the page's channel for activations. Without one the object is made with no handler.
    std::optional<std::uint32_t> handler;
    // Ties each name in the page's call to the member that receives it. A further argument to a
    // field is the function that checks and converts the raw value.
    static constexpr auto keys =
        std::tuple{field("kind", &NewArgs::kind), any_field("options", &NewArgs::options),
                   optional_field("handler", &NewArgs::handler, bridge::as_channel_id)};
};

// Reads a string option. Absent and null count as the same thing: a failure if the option is
// required, otherwise an empty string, so the caller cannot tell a missing optional text from an
// empty one.
Result<std::string> option_text(const Json& options, const char* key, bool required) {
    // `contains` has to come first, since indexing a const JSON object with a key it lacks is
    // undefined.
    if (!options.contains(key) || options[key].is_null()) {
        if (required) return fail(std::string("a menu item needs `") + key + "`");
        return std::string();
    }
    if (!options[key].is_string())
        return fail(std::string("invalid `") + key +
                    "`: " + bridge::type_mismatch(options[key], "a string").text);
    return options[key].get<std::string>();
}

// Reads a boolean option, with `fallback` standing in for absent or null. Numbers and strings are
// refused, not converted, so 0 or "false" is an error.
Result<bool> option_flag(const Json& options, const char* key, bool fallback) {
    if (!options.contains(key) || options[key].is_null()) return fallback;
    if (!options[key].is_boolean())
        return fail(std::string("invalid `") + key +
                    "`: " + bridge::type_mismatch(options[key], "a boolean").text);
    return options[key].get<bool>();
}

// The object the options describe, all but its icon and its handler.
Result<Object> made_object(CommandContext& context, MenuKind kind, const Json& options) {
    // An id the page gives as "" is treated like no id at all and replaced by a generated one.
    Result<std::string> id = option_text(options, "id", false);
    if (!id) return Failure{id.error()};
    if (id->empty()) *id = next_item_id();

    Object object;
    // A predefined item is built from the table in the menu model, which already supplies its text
    // and shortcut; the options read below can then override them.
    if (kind == MenuKind::Predefined) {
        if (!options.contains("item")) return fail("a predefined menu item needs `item`");
        auto made = predefined_item(options["item"], *id, app_about(context));
        if (!made) return Failure{made.error()};
        object = *made;
    } else {
        object = std::make_shared<MenuObject>(kind, *id);
    }

    const bool has_text = kind != MenuKind::Menu;
    if (has_text) {
        // Text is required for every kind but Menu, which has none, and Predefined, which brings
        // its own.
        Result<std::string> text = option_text(options, "text", kind != MenuKind::Predefined);
        if (!text) return Failure{text.error()};
        // An empty text must not wipe a predefined label: `item: "Copy"` without `text` stays
        // "Copy", while a text of "Duplicate" replaces it. For other kinds an empty string is
        // stored as given.
        if (!text->empty() || kind != MenuKind::Predefined) object->text = *text;
    }
    Result<bool> enabled = option_flag(options, "enabled", true);
    if (!enabled) return Failure{enabled.error()};
    object->enabled = *enabled;
    // `checked` is read for Check items only; on another kind the option is ignored, even if it is
    // not a boolean.
    if (kind == MenuKind::Check) {
        Result<bool> checked = option_flag(options, "checked", false);
        if (!checked) return Failure{checked.error()};
        object->checked = *checked;
    }
    // A given accelerator replaces the one a predefined item got from the table; null or none
    // leaves that one in place.
    if (options.contains("accelerator") && !options["accelerator"].is_null()) {
        if (!options["accelerator"].is_string())
            return fail("invalid `accelerator`: expected a string");
        auto accelerator = parse_accelerator(options["accelerator"].get<std::string>());
        if (!accelerator) return Failure{accelerator.error()};
        object->accelerator = *accelerator;
    }
    // Children must already exist as resources of this webview. insert() applies the same rules as
    // the later commands, so `items` on a kind that holds none is refused, and so is a Menu among
    // the entries.
    if (options.contains("items")) {
        auto entries = references(context, options["items"]);
        if (!entries) return Failure{entries.error()};
        const Status placed = object->insert(*entries, 0);
        if (!placed) return Failure{placed.error()};
    }
    return object;
}

// Runs in two stages: everything that can be checked at once is checked here, and the icon,
// handler and resource id follow in the continuation once the icon is there.
void new_object(std::shared_ptr<CommandContext> context, NewArgs args) {
    const std::optional<MenuKind> kind = menu_kind(args.kind);
    if (!kind) return context->responder().reject("unknown menu item kind " + args.kind);
    // Null options become an empty object, so the page is told which option is missing instead of
    // getting a type mismatch.
    const Json options = args.options.is_null() ? Json::object() : args.options;
    if (!options.is_object())
        return context->responder().reject(
            bridge::type_mismatch(options, "menu item options").text);
    // Built before the icon is looked at, so faulty options are reported without reading an image
    // file.
    Result<Object> object = made_object(*context, *kind, options);
    if (!object) return context->responder().reject(object.error());
    // The handler's channel is made last: one made for a call that then fails would end in the
    // page.
    with_icon(context, options.value("icon", Json()),
              [context, object = *object, handler = args.handler](HeldImage icon) -> Result<Json> {
                  set_icon_of(*object, std::move(icon));
                  if (handler) object->handler = context->channel(*handler);
                  // Registering comes last: if the icon fails, this continuation is not run, and
                  // the unfinished object is released without ever having had a resource id.
                  return handle(*context, object);
              });
}

// Builds a complete menu of predefined items in five submenus and answers its handle. The page
// decides afterwards where to show it.
Result<Json> create_default(CommandContext& context, NoArgs) {
    const host::AboutInfo about = app_about(context);
    const auto item = [&](const Json& name) {
        // The result is unwrapped without a check, so each name used below has to be present in
        // the menu model's table of predefined items.
        return predefined_item(name, next_item_id(), about).value();
    };
    // Fills `items` directly instead of through insert(). That keeps the rules insert() enforces,
    // because the objects are all new and none of them is a Menu.
    const auto submenu = [](std::string text, std::vector<Object> items) {
        auto menu = std::make_shared<MenuObject>(MenuKind::Submenu, next_item_id());
        menu->text = std::move(text);
        menu->items = std::move(items);
        return menu;
    };
    auto menu = std::make_shared<MenuObject>(MenuKind::Menu, next_item_id());
    menu->items = {
        submenu("File", {item("CloseWindow"), item("Separator"), item("Quit")}),
        submenu("Edit", {item("Undo"), item("Redo"), item("Separator"), item("Cut"), item("Copy"),
                         item("Paste"), item("Separator"), item("SelectAll")}),
        submenu("View", {item("Fullscreen")}),
        submenu("Window",
                {item("Minimize"), item("Maximize"), item("Separator"), item("CloseWindow")}),
        submenu("Help", {item(Json{{"About", nullptr}})}),
    };
    return handle(context, menu);
}

// ---- item lists ----

struct ItemsArgs {
    std::uint32_t rid = 0;
    std::string kind;
    // Either one [rid, kind] reference or a list of them; item_list() evens out the two forms.
    Json items;
    static constexpr auto keys =
        std::tuple{field("rid", &ItemsArgs::rid), field("kind", &ItemsArgs::kind),
                   any_field("items", &ItemsArgs::items)};
};

// A list of item references; a single reference is as good as a list of one.
Json item_list(const Json& items) {
    // The first element tells the forms apart. [3, "Check"] starts with a number and is wrapped to
    // [[3, "Check"]]; [[3, "Check"], [4, "Icon"]] starts with an array and is used as it is. An
    // empty array is an empty list, so nothing is inserted.
    const bool is_list = items.is_array() && (items.empty() || items[0].is_array());
    return is_list ? items : Json::array({items});
}

// Serves both `append` and `prepend`. The entries keep their own order either way: prepending [a,
// b] to a menu of [c] gives [a, b, c].
template <bool at_end>
Result<Json> add_items(CommandContext& context, ItemsArgs args) {
    // Plain lookup() is enough here because MenuObject::insert() itself refuses an object that
    // holds no items.
    auto menu = lookup(context, args.rid, args.kind);
    if (!menu) return Failure{menu.error()};
    const Json list = item_list(args.items);
    auto entries = references(context, list);
    if (!entries) return Failure{entries.error()};
    // The end position is the size before the insertion, which insert() accepts as the slot after
    // the last item.
    const Status placed = (*menu)->insert(*entries, at_end ? (*menu)->items.size() : 0);
    if (!placed) return Failure{placed.error()};
    refresh(context);
    return Json();
}

struct InsertArgs {
    std::uint32_t rid = 0;
    std::string kind;
    Json items;
    // Index the first new item will have; the items from there on move back.
    std::uint32_t position = 0;
    static constexpr auto keys = std::tuple{
        field("rid", &InsertArgs::rid), field("kind", &InsertArgs::kind),
        any_field("items", &InsertArgs::items), field("position", &InsertArgs::position)};
};

Result<Json> insert(CommandContext& context, InsertArgs args) {
    auto menu = lookup(context, args.rid, args.kind);
    if (!menu) return Failure{menu.error()};
    const Json list = item_list(args.items);
    auto entries = references(context, list);
    if (!entries) return Failure{entries.error()};
    // With three items in the menu, positions 0 to 3 are accepted and 4 is a failure, whereas
    // remove_at() answers null for a position out of range.
    const Status placed = (*menu)->insert(*entries, args.position);
    if (!placed) return Failure{placed.error()};
    refresh(context);
    return Json();
}

struct RemoveArgs {
    std::uint32_t rid = 0;
    std::string kind;
    // Exactly one [rid, kind] reference; lists are not accepted here.
    Json item;
    static constexpr auto keys =
        std::tuple{field("rid", &RemoveArgs::rid), field("kind", &RemoveArgs::kind),
                   any_field("item", &RemoveArgs::item)};
};

// Takes one item out of a menu by identity. The item object itself lives on while its resource or
// another menu still holds it.
Result<Json> remove(CommandContext& context, RemoveArgs args) {
    auto menu =
        lookup_for(context, args.rid, args.kind, {MenuKind::Menu, MenuKind::Submenu}, "hold items");
    if (!menu) return Failure{menu.error()};
    auto reference = as_reference(args.item);
    if (!reference) return Failure{reference.error()};
    auto item = lookup(context, reference->first, reference->second);
    if (!item) return Failure{item.error()};
    auto& items = (*menu)->items;
    // Compares shared pointers, not ids, and looks only at direct children: an item inside a
    // nested submenu is not found. If the same item was inserted twice, just the first occurrence
    // goes.
    const auto found = std::find(items.begin(), items.end(), *item);
    if (found == items.end()) return fail("the item is not in this menu");
    items.erase(found);
    refresh(context);
    return Json();
}

struct PositionArgs {
    std::uint32_t rid = 0;
    std::string kind;
    std::uint32_t position = 0;
    static constexpr auto keys =
        std::tuple{field("rid", &PositionArgs::rid), field("kind", &PositionArgs::kind),
                   field("position", &PositionArgs::position)};
};

// Takes out the item at an index and answers its description, or null if there is no such index.
Result<Json> remove_at(CommandContext& context, PositionArgs args) {
    auto menu =
        lookup_for(context, args.rid, args.kind, {MenuKind::Menu, MenuKind::Submenu}, "hold items");
    if (!menu) return Failure{menu.error()};
    auto& items = (*menu)->items;
    // With three items, position 2 removes the last one and position 3 changes nothing, so the
    // bars need no refresh.
    if (args.position >= items.size()) return Json();
    // This copy keeps the item alive past the erase, which may drop the last other reference, so
    // that it can still be described.
    Object removed = items[args.position];
    items.erase(items.begin() + args.position);
    refresh(context);
    return description(context, removed);
}

// Arguments of the commands that only read from one object.
struct RidKindArgs {
    std::uint32_t rid = 0;
    std::string kind;
    static constexpr auto keys =
        std::tuple{field("rid", &RidKindArgs::rid), field("kind", &RidKindArgs::kind)};
};

// Lists the direct children in menu order. Describing an item also registers it for the calling
// webview, so the page can use items it did not create itself.
Result<Json> items(CommandContext& context, RidKindArgs args) {
    auto menu =
        lookup_for(context, args.rid, args.kind, {MenuKind::Menu, MenuKind::Submenu}, "hold items");
    if (!menu) return Failure{menu.error()};
    Json list = Json::array();
    for (const Object& item : (*menu)->items) list.push_back(description(context, item));
    return list;
}

struct GetArgs {
    std::uint32_t rid = 0;
    std::string kind;
    std::string id;
    static constexpr auto keys = std::tuple{
        field("rid", &GetArgs::rid), field("kind", &GetArgs::kind), field("id", &GetArgs::id)};
};

// Looks for an id at any depth below the menu, but not on the menu itself. No match is a normal
// answer of null, not a failure.
Result<Json> get(CommandContext& context, GetArgs args) {
    auto menu =
        lookup_for(context, args.rid, args.kind, {MenuKind::Menu, MenuKind::Submenu}, "hold items");
    if (!menu) return Failure{menu.error()};
    const Object found = (*menu)->find(args.id);
    return found ? description(context, found) : Json();
}

// ---- showing menus ----

Result<double> as_number(const Json& value) {
    if (!value.is_number()) return bridge::type_mismatch(value, "a number");
    return value.get<double>();
}

struct PopupArgs {
    std::uint32_t rid = 0;
    std::string kind;
    std::optional<std::string> window;
    // Only known to be an object at this point; its coordinates are checked in popup().
    std::optional<Json> at;
    static constexpr auto keys =
        std::tuple{field("rid", &PopupArgs::rid), field("kind", &PopupArgs::kind),
                   optional_field("window", &PopupArgs::window),
                   optional_field("at", &PopupArgs::at, bridge::as_object)};
};

// Shows a menu at a position, or with none given leaves `at` empty for the host to deal with. The
// menu is translated to host nodes anew for each call, so edits made before it are included.
Result<Json> popup(CommandContext& context, PopupArgs args) {
    auto menu =
        lookup_for(context, args.rid, args.kind, {MenuKind::Menu, MenuKind::Submenu}, "pop up");
    if (!menu) return Failure{menu.error()};
    // Without an explicit window, the menu opens on the one the call came from.
    const std::string label = args.window.value_or(context.window_label());
    host::Window* window = context.host().window(label);
    if (!window) return fail("window not found: " + label);
    host::Menus* menus = context.host().menus();
    if (!menus) return fail("menus are not available on this platform");

    std::optional<host::PhysicalPosition> at;
    if (args.at) {
        // A missing coordinate reads as null, which as_number() refuses, so { x: 5 } alone fails
        // with the whole position quoted.
        Result<double> x = as_number(args.at->value("x", Json()));
        Result<double> y = as_number(args.at->value("y", Json()));
        if (!x || !y)
            return fail("invalid position " + bridge::Reply::dump(*args.at) +
                        ": expected { type, x, y }");
        // Logical positions are scaled; physical ones (and plain { x, y }) are taken as they are.
        const double scale =
            args.at->value("type", "") == "Logical" ? window->snapshot().scale_factor : 1.0;
        // At a scale factor of 1.5, a logical x of 10.5 becomes 15.75 and is rounded to 16; sent
        // as physical, 10.5 rounds to 11, since lround takes halves away from zero.
        at = host::PhysicalPosition{static_cast<int>(std::lround(*x * scale)),
                                    static_cast<int>(std::lround(*y * scale))};
    }
    const Status shown =
        menus->popup(label, menu_nodes(**menu, context.menu_bars().activation_handler()), at);
    if (!shown) return Failure{shown.error()};
    return Json();
}

// Carries no kind, because these commands accept one kind only and check the object itself for it.
struct MenuRidArgs {
    std::uint32_t rid = 0;
    static constexpr auto keys = std::tuple{field("rid", &MenuRidArgs::rid)};
};

// Turns the menu that was just replaced into a handle the page can hold on to, or null if there
// was none before.
Json previous_handle(CommandContext& context, const Object& previous) {
    return previous ? handle(context, previous) : Json();
}

// Puts a Menu in place as the application's menu and answers the one it replaces. The webview's
// label goes along with the menu to the menu bars.
Result<Json> set_as_app_menu(CommandContext& context, MenuRidArgs args) {
    auto menu = lookup_for(context, args.rid, "", {MenuKind::Menu}, "be an application menu");
    if (!menu) return Failure{menu.error()};
    auto previous = context.menu_bars().set_app_menu(*menu, context.webview_label());
    if (!previous) return Failure{previous.error()};
    return previous_handle(context, *previous);
}

struct WindowMenuArgs {
    std::uint32_t rid = 0;
    std::optional<std::string> window;
    static constexpr auto keys = std::tuple{field("rid", &WindowMenuArgs::rid),
                                            optional_field("window", &WindowMenuArgs::window)};
};

// Same as set_as_app_menu() but for a single window, by default the one the caller is in.
Result<Json> set_as_window_menu(CommandContext& context, WindowMenuArgs args) {
    auto menu = lookup_for(context, args.rid, "", {MenuKind::Menu}, "be a window menu");
    if (!menu) return Failure{menu.error()};
    auto previous = context.menu_bars().set_window_menu(
        args.window.value_or(context.window_label()), *menu, context.webview_label());
    if (!previous) return Failure{previous.error()};
    return previous_handle(context, *previous);
}

// macOS gives the application's Window and Help menus a special place; other desktops have no
// such place, so the submenu stays where the page put it and nothing else happens.
Result<Json> macos_only(CommandContext& context, MenuRidArgs args) {
    // The object is looked up although it is not used further, so that a bad rid or a wrong kind
    // still fails the call.
    auto submenu =
        lookup_for(context, args.rid, "", {MenuKind::Submenu}, "be a Window or Help menu");
    if (!submenu) return Failure{submenu.error()};
    return Json();
}

// ---- item state ----

constexpr std::initializer_list<MenuKind> k_with_text = {
    MenuKind::MenuItem, MenuKind::Check, MenuKind::Icon, MenuKind::Predefined, MenuKind::Submenu};
// Kinds whose enabled state can be read and set after creation. Predefined is left out, though
// made_object() does accept `enabled` for it; a Menu has neither this state nor a text here.
constexpr std::initializer_list<MenuKind> k_with_state = {MenuKind::MenuItem, MenuKind::Check,
                                                          MenuKind::Icon, MenuKind::Submenu};

Result<Json> text(CommandContext& context, RidKindArgs args) {
    auto item = lookup_for(context, args.rid, args.kind, k_with_text, "have a text");
    if (!item) return Failure{item.error()};
    return Json((*item)->text);
}

struct SetTextArgs {
    std::uint32_t rid = 0;
    std::string kind;
    std::string text;
    static constexpr auto keys =
        std::tuple{field("rid", &SetTextArgs::rid), field("kind", &SetTextArgs::kind),
                   field("text", &SetTextArgs::text)};
};

// Replaces the label of an item or submenu. This includes predefined items, whose label from the
// table is then gone.
Result<Json> set_text(CommandContext& context, SetTextArgs args) {
    auto item = lookup_for(context, args.rid, args.kind, k_with_text, "have a text");
    if (!item) return Failure{item.error()};
    (*item)->text = std::move(args.text);
    refresh(context);
    return Json();
}

// Converter for the flags in the structs below, so a value that is not a boolean is caught while
// the arguments are bound, before the command runs.
Result<bool> as_bool(const Json& value) {
    if (!value.is_boolean()) return bridge::type_mismatch(value, "a boolean");
    return value.get<bool>();
}

Result<Json> is_enabled(CommandContext& context, RidKindArgs args) {
    auto item = lookup_for(context, args.rid, args.kind, k_with_state, "be enabled or disabled");
    if (!item) return Failure{item.error()};
    return Json((*item)->enabled);
}

struct SetEnabledArgs {
    std::uint32_t rid = 0;
    std::string kind;
    // The page sends this as `enabled`, not `value`; SetCheckedArgs likewise reads its own from
    // `checked`.
    bool value = false;
    static constexpr auto keys =
        std::tuple{field("rid", &SetEnabledArgs::rid), field("kind", &SetEnabledArgs::kind),
                   field("enabled", &SetEnabledArgs::value, as_bool)};
};
struct SetCheckedArgs {
    std::uint32_t rid = 0;
    std::string kind;
    bool value = false;
    static constexpr auto keys =
        std::tuple{field("rid", &SetCheckedArgs::rid), field("kind", &SetCheckedArgs::kind),
                   field("checked", &SetCheckedArgs::value, as_bool)};
};

Result<Json> set_enabled(CommandContext& context, SetEnabledArgs args) {
    auto item = lookup_for(context, args.rid, args.kind, k_with_state, "be enabled or disabled");
    if (!item) return Failure{item.error()};
    (*item)->enabled = args.value;
    refresh(context);
    return Json();
}

// Answers the flag held in the model, which is also what a newly built host node starts out with.
Result<Json> is_checked(CommandContext& context, RidKindArgs args) {
    auto item = lookup_for(context, args.rid, args.kind, {MenuKind::Check}, "be checked");
    if (!item) return Failure{item.error()};
    return Json((*item)->checked);
}

Result<Json> set_checked(CommandContext& context, SetCheckedArgs args) {
    auto item = lookup_for(context, args.rid, args.kind, {MenuKind::Check}, "be checked");
    if (!item) return Failure{item.error()};
    (*item)->checked = args.value;
    refresh(context);
    return Json();
}

struct AcceleratorArgs {
    std::uint32_t rid = 0;
    std::string kind;
    // No value means that the shortcut is to be removed.
    std::optional<std::string> accelerator;
    static constexpr auto keys =
        std::tuple{field("rid", &AcceleratorArgs::rid), field("kind", &AcceleratorArgs::kind),
                   optional_field("accelerator", &AcceleratorArgs::accelerator)};
};

// Sets or clears the shortcut of an ordinary item. Predefined items are refused here; theirs is
// settled when they are created.
Result<Json> set_accelerator(CommandContext& context, AcceleratorArgs args) {
    auto item =
        lookup_for(context, args.rid, args.kind,
                   {MenuKind::MenuItem, MenuKind::Check, MenuKind::Icon}, "have an accelerator");
    if (!item) return Failure{item.error()};
    if (!args.accelerator) {
        (*item)->accelerator.reset();
    } else {
        // Parsed into a local first, so text that cannot be parsed leaves the item's present
        // shortcut untouched.
        auto accelerator = parse_accelerator(*args.accelerator);
        if (!accelerator) return Failure{accelerator.error()};
        (*item)->accelerator = *accelerator;
    }
    refresh(context);
    return Json();
}

struct IconArgs {
    std::uint32_t rid = 0;
    std::string kind;
    Json icon;
    static constexpr auto keys =
        std::tuple{field("rid", &IconArgs::rid), field("kind", &IconArgs::kind),
                   any_field("icon", &IconArgs::icon)};
};

// Gives an Icon item or a submenu a new icon; a null icon takes the present one away.
void set_icon(std::shared_ptr<CommandContext> context, IconArgs args) {
    auto item = lookup_for(*context, args.rid, args.kind, {MenuKind::Icon, MenuKind::Submenu},
                           "have an icon");
    if (!item) return context->responder().reject(item.error());
    // The item is captured as a shared pointer and so outlives the decoding, even if the page
    // closes its resource meanwhile. Its old icon stays until the new one has loaded, and also if
    // loading fails.
    with_icon(context, std::move(args.icon),
              [context, item = *item](HeldImage icon) -> Result<Json> {
                  set_icon_of(*item, std::move(icon));
                  refresh(*context);
                  return Json();
              });
}

}  // namespace

// Binds the names the page calls to the functions above. Those taking a shared context answer by
// themselves, the rest return their result. `append` and `prepend` are two instances of one
// template, and both nsapp commands share macos_only().
CommandTable menu_commands() {
    // Menus are shown by the window system, so every command runs on the event loop; icons are
    // decoded on a worker on the way.
    return {
        command<new_object>("new", ByDefault::Allowed),
        command<create_default>("create_default", ByDefault::Allowed),
        command<add_items<true>>("append", ByDefault::Allowed),
        command<add_items<false>>("prepend", ByDefault::Allowed),
        command<insert>("insert", ByDefault::Allowed),
        command<remove>("remove", ByDefault::Allowed),
        command<remove_at>("remove_at", ByDefault::Allowed),
        command<items>("items", ByDefault::Allowed),
        command<get>("get", ByDefault::Allowed),
        command<popup>("popup", ByDefault::Allowed),
        command<set_as_app_menu>("set_as_app_menu", ByDefault::Allowed),
        command<set_as_window_menu>("set_as_window_menu", ByDefault::Allowed),
        command<macos_only>("set_as_windows_menu_for_nsapp", ByDefault::Allowed),
        command<macos_only>("set_as_help_menu_for_nsapp", ByDefault::Allowed),
        command<text>("text", ByDefault::Allowed),
        command<set_text>("set_text", ByDefault::Allowed),
        command<is_enabled>("is_enabled", ByDefault::Allowed),
        command<set_enabled>("set_enabled", ByDefault::Allowed),
        command<is_checked>("is_checked", ByDefault::Allowed),
        command<set_checked>("set_checked", ByDefault::Allowed),
        command<set_accelerator>("set_accelerator", ByDefault::Allowed),
        command<set_icon>("set_icon", ByDefault::Allowed),
    };
}

}  // namespace velmora::shell
