// Menus: accelerators as pages write them, and the menu group through its command table against
// a backend that records the menu bars and popups it is asked to show.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>

#include "plugins/image/image_commands.hpp"
#include "plugins/menu/accelerator.hpp"
#include "plugins/menu/menu_commands.hpp"
#include "plugins/resources/resources_commands.hpp"
#include "plugins/webview/webview_commands.hpp"
#include "shell/command_table.hpp"
#include "tests/unit/shell/fake_window.hpp"
#include "tests/unit/shell/image_fixtures.hpp"
#include "tests/unit/shell/shell_fixture.hpp"
#include "tests/unit/support/scratch_directory.hpp"

namespace velmora::shell {
namespace {

using bridge::Json;
using host::MenuNode;

// Modifiers and keys are matched regardless of case and through aliases: "alt+f4" gives the key
// "F4", while "KeyA", "Digit1" and "ArrowUp" shrink to "A", "1" and "Up". CmdOrCtrl sets the
// control flag here, not super.
TEST(Accelerator, ReadsWhatPagesWrite) {
    const auto accelerator = [](bool control, bool shift, bool alt, bool super, std::string key) {
        return host::Accelerator{control, shift, alt, super, std::move(key)};
    };
    const std::pair<const char*, host::Accelerator> cases[] = {
        {"CmdOrCtrl+Shift+N", accelerator(true, true, false, false, "N")},
        {"alt+f4", accelerator(false, false, true, false, "F4")},
        {"Ctrl++", accelerator(true, false, false, false, "+")},
        {"Control+Plus", accelerator(true, false, false, false, "+")},
        {"Super+ArrowUp", accelerator(false, false, false, true, "Up")},
        {"Shift+KeyA", accelerator(false, true, false, false, "A")},
        {"Option+Digit1", accelerator(false, false, true, false, "1")},
        {"Escape", accelerator(false, false, false, false, "Escape")},
        {"Ctrl+/", accelerator(true, false, false, false, "/")},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse_accelerator(text);
        ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error();
        EXPECT_EQ(*parsed, expected) << text;
    }
    // A plus sign is both separator and key, so the edge cases lie close together: "Ctrl++" above
    // is valid and means the plus key, "Ctrl+" ends before any key, and "Ctrl++A" leaves an empty
    // part between two separators.
    const std::pair<const char*, const char*> invalid[] = {
        {"", "no key"},
        {"Ctrl+", "no key"},
        {"Ctrl+Shift", "no key after the modifiers"},
        {"Hyper+A", "unknown modifier Hyper"},
        {"Ctrl+F25", "unknown key F25"},
        {"Ctrl+Enterr", "unknown key Enterr"},
        {"Ctrl++A", "an empty part"},
    };
    for (const auto& [text, why] : invalid) {
        auto parsed = parse_accelerator(text);
        ASSERT_FALSE(parsed.ok()) << text;
        // The message quotes the text exactly as the page wrote it, before any change of case or
        // alias.
        EXPECT_EQ(parsed.error(), std::string("invalid accelerator \"") + text + "\": " + why);
    }
}

// Drives the menu, image and resources groups over one set of services, so a rid made by one group
// can be used or closed through another. The window "main" is there before any test body runs.
struct MenuCommands : ::testing::Test {
    MenuCommands() { shell.host.windows.push_back(std::make_unique<testing::FakeWindow>("main")); }

    // The reply of one call: the JSON value, or the failure text.
    std::pair<bool, Json> call(const std::string& command, Json args = Json::object(),
                               const std::string& plugin = "menu") {
        // Any plugin name other than "menu" and "image" falls through to the resources handler.
        const auto& handler = plugin == "menu" ? menus : plugin == "image" ? images : resources;
        auto reply =
            shell.call_and_wait(handler, "plugin:" + plugin + "|" + command, std::move(args));
        EXPECT_TRUE(reply.has_value()) << command;
        // EXPECT_TRUE above does not leave the function, so an absent reply has to be turned away
        // before it is dereferenced.
        if (!reply) return {false, Json()};
        // A failure text travels as a JSON string, so both outcomes are parsed the same way and
        // tests can compare `second` directly with the expected words.
        return {reply->kind == bridge::Reply::Kind::JsonSuccess, Json::parse(reply->json)};
    }
    // Makes an object; answers its [rid, id].
    Json make(const std::string& kind, Json options, std::optional<int> channel = std::nullopt) {
        Json args = {{"kind", kind}, {"options", std::move(options)}};
        // The page's channel is passed as a marker string, for example "__CHANNEL__:7". Without a
        // channel the `handler` argument is left out altogether.
        if (channel) args["handler"] = "__CHANNEL__:" + std::to_string(*channel);
        auto [ok, made] = call("new", args);
        EXPECT_TRUE(ok) << made;
        return made;
    }
    // Turns the [rid, id] answer of `make` into the [rid, kind] pair by which item lists name
    // their entries.
    static Json ref(const Json& made, const char* kind) { return Json::array({made[0], kind}); }

    // Reads the recorded bar afresh at each call, so a test sees the latest state. Tests that
    // expect no bar at all ask `bars.empty()` instead, since indexing a standard map would itself
    // add an entry for "main".
    const std::vector<MenuNode>& bar() { return shell.host.menus_double.bars["main"]; }
    // The scripts sent to the page so far, joined.
    std::string page_scripts() {
        // Scripts wait for posted work on the loop, so that work is run first; otherwise the
        // latest ones would be missing from the result.
        shell.host.run_posted();
        std::string all;
        for (const auto& evaluated : shell.host.evaluated) all += evaluated.script + "\n";
        return all;
    }

    // Must stay the first member: the handlers below are built from `shell.services`, and members
    // are initialised in the order they are declared.
    testing::ShellFixture shell;
    bridge::CommandHandler menus = table_handler("menu", menu_commands(), shell.services);
    bridge::CommandHandler images = table_handler("image", image_commands(), shell.services);
    bridge::CommandHandler resources =
        table_handler("resources", resources_commands(), shell.services);
};

TEST_F(MenuCommands, AWindowMenuShowsWhatThePageBuiltAndFollowsItsChanges) {
    // Two by two pixels of four bytes each make the 16 bytes of `rgba`. The answer is used further
    // down as the icon of a menu item.
    const Json icon =
        call("new", {{"rgba", std::vector<int>(16, 9)}, {"width", 2}, {"height", 2}}, "image")
            .second;
    const Json open =
        make("MenuItem", {{"id", "open"}, {"text", "Open"}, {"accelerator", "CmdOrCtrl+O"}}, 7);
    const Json wrap = make("Check", {{"id", "wrap"}, {"text", "Wrap"}, {"checked", true}}, 8);
    const Json line = make("Predefined", {{"item", "Separator"}});
    const Json hide = make("Predefined", {{"item", "Hide"}});
    // `icon` is a resource id here; other tests give the same option as encoded bytes or as a file
    // path.
    const Json photo = make("Icon", {{"text", "Photo"}, {"icon", icon}, {"enabled", false}});
    const Json more = make("Submenu", {{"text", "More"}, {"items", {ref(photo, "Icon")}}});
    const Json menu =
        make("Menu", {{"items",
                       {ref(open, "MenuItem"), ref(wrap, "Check"), ref(line, "Predefined"),
                        ref(hide, "Predefined"), ref(more, "Submenu")}}});
    // The answer is the menu that held the place before, and null means there was none.
    EXPECT_TRUE(call("set_as_window_menu", {{"rid", menu[0]}}).second.is_null());

    // Five items went in and four are shown: open, wrap, the separator and the submenu. Leaving
    // out Hide moves the submenu from position 4 to 3. The assertion is fatal because the lines
    // below index up to 3.
    ASSERT_EQ(bar().size(), 4u) << "Hide has no place on this desktop";
    EXPECT_EQ(bar()[0].text, "Open");
    EXPECT_EQ(bar()[0].accelerator, (host::Accelerator{true, false, false, false, "O"}));
    EXPECT_EQ(bar()[1].kind, MenuNode::Kind::Check);
    EXPECT_TRUE(bar()[1].checked);
    EXPECT_EQ(bar()[2].kind, MenuNode::Kind::Standard);
    EXPECT_EQ(bar()[2].standard, host::StandardItem::Separator);
    ASSERT_EQ(bar()[3].children.size(), 1u);
    EXPECT_FALSE(bar()[3].children[0].enabled);
    ASSERT_TRUE(bar()[3].children[0].icon);
    EXPECT_EQ(bar()[3].children[0].icon->width, 2);

    // Every change is shown at once.
    EXPECT_TRUE(
        call("set_text", {{"rid", open[0]}, {"kind", "MenuItem"}, {"text", "Open…"}}).first);
    // The menu is not set on the window again: changing an item by its rid is enough to renew the
    // bar that shows it.
    EXPECT_EQ(bar()[0].text, "Open…");
    // Positions count from zero, so 2 is the separator; open, wrap and the submenu remain.
    EXPECT_TRUE(call("remove_at", {{"rid", menu[0]}, {"kind", "Menu"}, {"position", 2}}).first);
    EXPECT_EQ(bar().size(), 3u);
    EXPECT_EQ(call("text", {{"rid", open[0]}, {"kind", "MenuItem"}}).second, "Open…");

    // Picking an item sends its id on its channel; a check item flips first.
    bar()[0].activated();
    // The quotes are part of the search, so the id must appear in the script as a complete string
    // literal.
    EXPECT_NE(page_scripts().find("\"open\""), std::string::npos) << page_scripts();
    bar()[1].activated();
    // The item started out checked, so one activation leaves it false. The item's own state is
    // asked first, and the bar is compared after the posted work has run.
    EXPECT_EQ(call("is_checked", {{"rid", wrap[0]}, {"kind", "Check"}}).second, false);
    shell.host.run_posted();
    EXPECT_FALSE(bar()[1].checked);
}

// The list grows out of order on purpose: append gives [b], prepend gives [a, b], and insert at 2
// gives [a, b, sub]. A position equal to the current size is therefore accepted and places the
// item at the end.
TEST_F(MenuCommands, ItemListsAnswerByRidAndKind) {
    const Json a = make("MenuItem", {{"id", "a"}, {"text", "A"}});
    const Json b = make("MenuItem", {{"id", "b"}, {"text", "B"}});
    const Json c = make("Check", {{"id", "c"}, {"text", "C"}});
    const Json sub = make("Submenu", {{"text", "Sub"}, {"items", {ref(c, "Check")}}});
    const Json menu = make("Menu", Json::object());
    const Json rid_kind = {{"rid", menu[0]}, {"kind", "Menu"}};

    EXPECT_TRUE(
        call("append", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", {ref(b, "MenuItem")}}})
            .first);
    // `items` is a single [rid, kind] pair here and not a list of pairs; the command takes both
    // forms.
    EXPECT_TRUE(
        call("prepend", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", ref(a, "MenuItem")}}).first);
    EXPECT_TRUE(
        call(
            "insert",
            {{"rid", menu[0]}, {"kind", "Menu"}, {"items", {ref(sub, "Submenu")}}, {"position", 2}})
            .first);
    const Json items = call("items", rid_kind).second;
    ASSERT_EQ(items.size(), 3u);
    // An entry carries the rid the page already knows, so it can be matched with the object the
    // page made.
    EXPECT_EQ(items[0], (Json{{"rid", a[0]}, {"id", "a"}, {"kind", "MenuItem"}}));
    EXPECT_EQ(items[2]["kind"], "Submenu");

    // `get` searches submenus too; an item whose rid the page closed comes back under a new one.
    EXPECT_TRUE(call("close", {{"rid", c[0]}}, "resources").first);
    const Json found = call("get", {{"rid", menu[0]}, {"kind", "Menu"}, {"id", "c"}}).second;
    EXPECT_EQ(found["id"], "c");
    // Closing the rid took away only the page's handle. The check item itself lives on in the
    // submenu, which is why it can still be found and needs a fresh rid.
    EXPECT_NE(found["rid"], c[0]);
    EXPECT_TRUE(call("get", {{"rid", menu[0]}, {"kind", "Menu"}, {"id", "none"}}).second.is_null());

    EXPECT_TRUE(
        call("remove", {{"rid", menu[0]}, {"kind", "Menu"}, {"item", ref(b, "MenuItem")}}).first);
    // The second removal of the same item is a failure with a text, not a silent success.
    EXPECT_EQ(
        call("remove", {{"rid", menu[0]}, {"kind", "Menu"}, {"item", ref(b, "MenuItem")}}).second,
        "the item is not in this menu");
    // Removing past the end answers null and changes nothing, unlike `insert`, which fails when
    // its position is past the end.
    EXPECT_TRUE(
        call("remove_at", {{"rid", menu[0]}, {"kind", "Menu"}, {"position", 9}}).second.is_null());
    // Only b has gone; a and the submenu are left.
    EXPECT_EQ(call("items", rid_kind).second.size(), 2u);
}

TEST_F(MenuCommands, WrongRequestsFailWithATextAndChangeNothing) {
    const Json item = make("MenuItem", {{"text", "Item"}});
    const Json check = make("Check", {{"text", "Check"}});
    const Json inner = make("Submenu", {{"text", "Inner"}});
    // The outer submenu already holds the inner one, so appending outer to inner below would close
    // a cycle.
    const Json outer = make("Submenu", {{"text", "Outer"}, {"items", {ref(inner, "Submenu")}}});
    const Json menu = make("Menu", Json::object());
    // One expected text names the check item's rid, which is known only at run time.
    const std::string rid = check[0].dump();

    // The rows share the objects made above, and each row relies on the earlier ones having
    // changed nothing. Byte lists given as icons reach the image decoder: {1, 2, 3} matches no
    // known format, while {0, 0, 1, 0} starts like an ICO file and then ends too early.
    const std::tuple<const char*, Json, std::string> cases[] = {
        {"new", {{"kind", "Toggle"}, {"options", Json::object()}}, "unknown menu item kind Toggle"},
        {"new", {{"kind", "MenuItem"}, {"options", Json::object()}}, "a menu item needs `text`"},
        {"new",
         {{"kind", "MenuItem"}, {"options", {{"text", "X"}, {"accelerator", "Ctrl+"}}}},
         "invalid accelerator \"Ctrl+\": no key"},
        {"new",
         {{"kind", "Predefined"}, {"options", {{"item", "Teleport"}}}},
         "unknown predefined item Teleport"},
        {"new",
         {{"kind", "Icon"}, {"options", {{"text", "X"}, {"icon", 99999}}}},
         "resource id 99999 not found"},
        {"new",
         {{"kind", "Icon"}, {"options", {{"text", "X"}, {"icon", {1, 2, 3}}}}},
         "unsupported image format: expected PNG, JPEG or ICO"},
        {"set_icon",
         {{"rid", inner[0]}, {"kind", "Submenu"}, {"icon", {0, 0, 1, 0}}},
         "invalid ICO image: directory cut short"},
        {"append",
         {{"rid", inner[0]}, {"kind", "Submenu"}, {"items", {ref(outer, "Submenu")}}},
         "a submenu cannot be placed inside itself"},
        {"append",
         {{"rid", outer[0]}, {"kind", "Submenu"}, {"items", {ref(menu, "Menu")}}},
         "a Menu cannot be placed inside another menu"},
        {"append",
         {{"rid", item[0]}, {"kind", "MenuItem"}, {"items", {ref(check, "Check")}}},
         "a MenuItem holds no items"},
        {"insert",
         {{"rid", menu[0]}, {"kind", "Menu"}, {"items", {ref(item, "MenuItem")}}, {"position", 1}},
         "position 1 is past the end of the menu (0 items)"},
        {"text",
         {{"rid", check[0]}, {"kind", "MenuItem"}},
         "resource id " + rid + " is a Check, not a MenuItem"},
        {"is_checked", {{"rid", item[0]}, {"kind", "MenuItem"}}, "a MenuItem cannot be checked"},
        {"set_as_window_menu", {{"rid", outer[0]}}, "a Submenu cannot be a window menu"},
        {"set_as_window_menu",
         {{"rid", menu[0]}, {"window", "nowhere"}},
         "window not found: nowhere"},
        {"popup",
         {{"rid", menu[0]}, {"kind", "Menu"}, {"window", "nowhere"}},
         "window not found: nowhere"},
        {"set_as_help_menu_for_nsapp",
         {{"rid", menu[0]}},
         "a Menu cannot be a Window or Help menu"},
    };
    for (const auto& [command, args, text] : cases) {
        auto [ok, reply] = call(command, args);
        EXPECT_FALSE(ok) << command;
        EXPECT_EQ(reply, text) << command;
    }
    // The refused append must not have left the outer submenu behind in the inner one.
    EXPECT_EQ(call("items", {{"rid", inner[0]}, {"kind", "Submenu"}}).second, Json::array());
    // Neither the wrong kind of object nor the unknown window led to a bar being shown.
    EXPECT_TRUE(shell.host.menus_double.bars.empty());
}

// Icons given as files are decoded on a worker, and their pixels count within the document's
// bound for as long as an item holds them.
TEST_F(MenuCommands, IconFilesAreDecodedOffTheLoopWithinTheDocumentsBound) {
    // These 2 by 2 pixels take 16 bytes once decoded, and that is the size all the sums about the
    // bound below use, not the length of the PNG.
    const RgbaImage pixels{2, 2, std::vector<std::uint8_t>(16, 200)};
    const std::vector<std::uint8_t> png = testing::png_of(pixels);
    const velmora::testing::ScratchDirectory scratch("menu-icon-");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any command reads it.
    std::ofstream(scratch / "icon.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    // With every worker held, the call leaves the loop unanswered: its icon waits for a worker.
    std::promise<void> held;
    // Several tasks wait for the same event, so each holds its own copy of a shared future.
    const std::shared_future<void> gate = held.get_future().share();
    const auto release = [](std::promise<void>* promise) { promise->set_value(); };
    // Opens the gate when it is reset or goes out of scope, so a failed ASSERT that leaves the
    // test early also lets the workers go. It is declared after `held` and thus destroyed before
    // it, while the promise still exists.
    std::unique_ptr<std::promise<void>, decltype(release)> workers_held(&held, release);
    // One blocking task per worker leaves none free to decode.
    for (int i = 0; i < testing::ShellFixture::k_workers; ++i)
        shell.workers.submit([gate] { gate.wait(); });
    // The call is only started here. Waiting for its reply at this point would never end, because
    // the workers stay blocked until the gate opens further down.
    const auto pending = shell.start_call(
        menus, "plugin:menu|new",
        {{"kind", "Icon"}, {"options", {{"id", "photo"}, {"text", "Photo"}, {"icon", png}}}});
    ASSERT_TRUE(pending);
    EXPECT_EQ(shell.host.posted(), 0u) << "answered on the loop: the icon was decoded there";
    workers_held.reset();
    const auto reply = shell.wait_for(pending);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->kind, bridge::Reply::Kind::JsonSuccess) << reply->json;
    const Json photo = Json::parse(reply->json);
    const Json more = make("Submenu", {{"text", "More"}, {"items", {ref(photo, "Icon")}}});
    const Json menu = make("Menu", {{"items", {ref(more, "Submenu")}}});
    ASSERT_TRUE(call("set_as_window_menu", {{"rid", menu[0]}}).first);
    ASSERT_TRUE(bar().at(0).children.at(0).icon);
    // PNG is lossless, so the decoded pixels must equal the ones encoded above.
    EXPECT_EQ(bar()[0].children[0].icon->rgba, pixels.rgba);

    const Json submenu_icon = {{"rid", more[0]}, {"kind", "Submenu"}};
    Json by_path = submenu_icon;
    // A string is taken as the path of an image file, whereas the item above got its bytes inline.
    by_path["icon"] = (scratch / "icon.png").string();
    EXPECT_TRUE(call("set_icon", by_path).first);
    ASSERT_TRUE(bar().at(0).icon);
    EXPECT_EQ(bar()[0].icon->width, 2);

    // Two icons of 16 bytes are held: the bound has no room for the rest of it.
    ResourceReservation rest = shell.resources.reserve("main");
    // Photo and the submenu hold 16 bytes each, 32 together. Adding the limit less 16 would go 16
    // bytes over, so the reservation is refused.
    EXPECT_FALSE(rest.resize(k_max_document_resource_bytes - 16));
    Json none = submenu_icon;
    none["icon"] = nullptr;
    // A null icon clears the submenu's picture and gives its 16 bytes back. The 16 of the photo
    // and the limit less 16 then fill the bound exactly, which is allowed.
    EXPECT_TRUE(call("set_icon", none).first);
    ASSERT_TRUE(rest.resize(k_max_document_resource_bytes - 16));

    // Now the bound is full but for one icon's room, and the next icon fails with its text.
    const auto [made, refused] =
        call("new", {{"kind", "Icon"}, {"options", {{"text", "Again"}, {"icon", png}}}});
    EXPECT_FALSE(made);
    EXPECT_EQ(refused,
              "the resources of this document would hold more than the limit of 512 MiB; close "
              "some first");
    // The same path worked earlier; only the lack of room makes it fail now.
    EXPECT_FALSE(call("set_icon", by_path).first);
    // The icon was cleared before, so "as it was" means null here.
    EXPECT_EQ(bar()[0].icon, nullptr) << "a failed icon leaves the item as it was";
}

TEST_F(MenuCommands, PopupsGoWhereThePageSays) {
    const Json item = make("MenuItem", {{"text", "Item"}});
    const Json menu = make("Menu", {{"items", {ref(item, "MenuItem")}}});
    const Json rid_kind = {{"rid", menu[0]}, {"kind", "Menu"}};
    EXPECT_TRUE(call("popup", rid_kind).first);
    Json at_logical = rid_kind;
    at_logical["at"] = {{"type", "Logical"}, {"x", 3}, {"y", 4.4}};
    EXPECT_TRUE(call("popup", at_logical).first);
    Json at_physical = rid_kind;
    at_physical["at"] = {{"type", "Physical"}, {"x", 3}, {"y", 4}};
    EXPECT_TRUE(call("popup", at_physical).first);

    const auto& popups = shell.host.menus_double.popups;
    ASSERT_EQ(popups.size(), 3u);
    // Without `at` the backend gets no position at all, rather than a zero one.
    EXPECT_FALSE(popups[0].at);
    // Logical points are multiplied by the scale and rounded: 3 becomes 6, and 4.4 becomes 8.8 and
    // then 9, where cutting off would give 8. Physical points pass through unchanged.
    EXPECT_EQ(popups[1].at, (host::PhysicalPosition{6, 9})) << "the fake window's scale is 2";
    EXPECT_EQ(popups[2].at, (host::PhysicalPosition{3, 4}));
    EXPECT_EQ(popups[0].items.at(0).text, "Item");
}

TEST_F(MenuCommands, TheAppMenuServesWindowsWithoutTheirOwn) {
    const Json app =
        make("Menu", {{"items", {ref(make("MenuItem", {{"text", "App"}}), "MenuItem")}}});
    const Json own =
        make("Menu", {{"items", {ref(make("MenuItem", {{"text", "Own"}}), "MenuItem")}}});
    EXPECT_TRUE(call("set_as_app_menu", {{"rid", app[0]}}).second.is_null());
    // The window has no menu of its own yet, so it shows the app's.
    EXPECT_EQ(bar().at(0).text, "App");
    EXPECT_TRUE(call("set_as_window_menu", {{"rid", own[0]}}).second.is_null());
    EXPECT_EQ(bar().at(0).text, "Own");
    // The answer is the menu that held the place before.
    EXPECT_EQ(call("set_as_app_menu", {{"rid", own[0]}}).second, app);
}

TEST_F(MenuCommands, ABackendWithoutMenusRefusesThemAndRecordsNothing) {
    // Building menus still works without a backend for them; it is putting one in place that
    // fails.
    shell.host.has_menus = false;
    const Json menu =
        make("Menu", {{"items", {ref(make("MenuItem", {{"text", "Item"}}), "MenuItem")}}});
    for (const char* command : {"set_as_window_menu", "set_as_app_menu"}) {
        EXPECT_EQ(call(command, {{"rid", menu[0]}}),
                  std::make_pair(false, Json("menus are not available on this platform")))
            << command;
    }
    // Turning menus on and refreshing would bring up any menu the refused calls had recorded, so
    // an empty result shows that they kept nothing.
    shell.host.has_menus = true;
    shell.menu_bars.refresh();
    EXPECT_TRUE(shell.host.menus_double.bars.empty());
    // Nothing held either place.
    EXPECT_TRUE(call("set_as_window_menu", {{"rid", menu[0]}}).second.is_null());
    EXPECT_TRUE(call("set_as_app_menu", {{"rid", menu[0]}}).second.is_null());
}

TEST_F(MenuCommands, TheDefaultMenuHoldsTheUsualItems) {
    // Answers like `new`, with the rid first, so the result can be set as a window menu straight
    // away.
    const Json menu = call("create_default").second;
    EXPECT_TRUE(call("set_as_window_menu", {{"rid", menu[0]}}).first);
    std::vector<std::string> titles;
    for (const MenuNode& submenu : bar()) titles.push_back(submenu.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Window", "Help"}));
    // Quit closes the File menu, and the About item, which carries the product name from the
    // manifest, opens Help.
    EXPECT_EQ(bar()[0].children.back().standard, host::StandardItem::Quit);
    EXPECT_EQ(bar()[4].children.at(0).text, "About " + shell.manifest.identity.product_name);
}

TEST_F(MenuCommands, ANewDocumentTakesItsMenusAlongQuietly) {
    const Json item = make("MenuItem", {{"text", "Item"}}, 5);
    const Json menu = make("Menu", {{"items", {ref(item, "MenuItem")}}});
    ASSERT_TRUE(call("set_as_window_menu", {{"rid", menu[0]}}).first);
    // Work still posted from building the menu is run before counting, so that a later difference
    // can only come from the steps below.
    shell.host.run_posted();
    const std::size_t scripts_before = shell.host.evaluated.size();

    // The two calls together play the part of a page being replaced: one drops its menu bars, the
    // other its resources, among them an item with a live channel.
    shell.menu_bars.forget_webview("main");
    shell.resources.forget_webview("main");
    EXPECT_TRUE(shell.host.menus_double.bars.empty());
    shell.host.run_posted();
    // The new document never hears of the old one's channels.
    EXPECT_EQ(shell.host.evaluated.size(), scripts_before);

    // Closing an item while its document lives ends its channel in the page.
    const Json other = make("MenuItem", {{"text", "Other"}}, 6);
    EXPECT_TRUE(call("close", {{"rid", other[0]}}, "resources").first);
    EXPECT_NE(page_scripts().find("end: true"), std::string::npos) << page_scripts();
}

TEST_F(MenuCommands, DeveloperToolsOpenOnlyWhereTheWindowRecordAllowsThem) {
    const auto webview = table_handler("webview", webview_commands(), shell.services);
    auto refused =
        shell.call_and_wait(webview, "plugin:webview|internal_toggle_devtools", Json::object());
    ASSERT_TRUE(refused);
    // This is the raw reply, not one parsed by `call`, so the failure text still has its JSON
    // quotes.
    EXPECT_EQ(refused->json, "\"developer tools are turned off for the web view main\"");
    EXPECT_TRUE(shell.host.devtools_toggled.empty());

    // The handler was built before this change, so the second call succeeds only if the window
    // record is read at the time of each call.
    shell.manifest.app.windows.at(0).devtools = true;
    auto toggled =
        shell.call_and_wait(webview, "plugin:webview|internal_toggle_devtools", Json::object());
    ASSERT_TRUE(toggled);
    EXPECT_EQ(toggled->kind, bridge::Reply::Kind::JsonSuccess) << toggled->json;
    EXPECT_EQ(shell.host.devtools_toggled, std::vector<std::string>{"main"});
}

}  // namespace
}  // namespace velmora::shell
