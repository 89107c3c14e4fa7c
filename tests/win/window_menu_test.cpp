// Native menus on a real window of the backend (under wine and Xvfb): the menu bar the core
// describes is the window's (GetMenu), and a command message, an accelerator key (in the
// message loop or taken by the web view) or a pick in a popup activates its item.
#include <chrono>
#include <string>
#include <vector>

#include "host/win32/win32_menus.hpp"
#include "plugins/menu/menu_commands.hpp"
#include "tests/unit/shell/posted_tasks.hpp"
#include "tests/unit/shell/shell_fixture.hpp"
#include "tests/win/window_fixture.hpp"

namespace velmora::host::win32 {
namespace {

using Kind = MenuNode::Kind;

MenuNode item(Kind kind, std::string text, std::vector<std::string>& picked, std::string id) {
    MenuNode node;
    node.kind = kind;
    node.text = std::move(text);
    node.activated = [&picked, id] { picked.push_back(id); };
    return node;
}

MenuNode submenu(std::string text, std::vector<MenuNode> children) {
    MenuNode node;
    node.kind = Kind::Submenu;
    node.text = std::move(text);
    node.children = std::move(children);
    return node;
}

MenuNode standard(StandardItem which, std::string text) {
    MenuNode node;
    node.kind = Kind::Standard;
    node.standard = which;
    node.text = std::move(text);
    return node;
}

std::wstring text_of(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

class WindowMenu : public testing::WindowFixture {
  protected:
    // File: Open (Ctrl+O), Reload (F5), Wrap (checked), a separator, Copy (Ctrl+C);
    // More: a disabled item (Ctrl+G) and one whose text holds "&".
    std::vector<MenuNode> bar() {
        MenuNode open = item(Kind::Item, "Open", picked, "open");
        open.accelerator = Accelerator{true, false, false, false, "O"};
        MenuNode reload = item(Kind::Item, "Reload", picked, "reload");
        reload.accelerator = Accelerator{false, false, false, false, "F5"};
        MenuNode wrap = item(Kind::Check, "Wrap", picked, "wrap");
        wrap.checked = true;
        MenuNode copy = standard(StandardItem::Copy, "Copy");
        copy.accelerator = Accelerator{true, false, false, false, "C"};
        MenuNode gone = item(Kind::Item, "Gone", picked, "gone");
        gone.enabled = false;
        gone.accelerator = Accelerator{true, false, false, false, "G"};
        return {submenu("File", {open, reload, wrap, standard(StandardItem::Separator, ""), copy}),
                submenu("More", {gone, item(Kind::Item, "A & B", picked, "ab")})};
    }
    // Hands a key press to the message loop's accelerator step, as if typed in `target`.
    bool press(HWND target, WORD key, bool control) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(keys);
        MSG message{target, WM_KEYDOWN, key, 0, 0, {}};
        const bool translated = translate_menu_accelerator(message);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
        return translated;
    }

    std::vector<std::string> picked;
};

TEST_F(WindowMenu, TheBarIsTheWindowsMenuWithEveryKindOfItem) {
    HWND hwnd = create();
    ASSERT_NE(hwnd, nullptr);
    set_window_menu_bar(state, bar());

    HMENU menu = GetMenu(hwnd);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(text_of(menu, 0), L"File");
    EXPECT_EQ(text_of(menu, 1), L"More");
    HMENU file = GetSubMenu(menu, 0);
    HMENU more = GetSubMenu(menu, 1);
    ASSERT_EQ(GetMenuItemCount(file), 5);
    EXPECT_EQ(text_of(file, 0), L"Open\tCtrl+O");
    EXPECT_EQ(text_of(file, 1), L"Reload\tF5");
    EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(file, 3, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(text_of(file, 4), L"Copy\tCtrl+C");
    EXPECT_TRUE(GetMenuState(more, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(text_of(more, 1), L"A && B");

    // A command message activates the item; a check item flips first.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(GetMenuItemID(file, 0), 0), 0);
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(GetMenuItemID(file, 2), 0), 0);
    EXPECT_EQ(picked, (std::vector<std::string>{"open", "wrap"}));
    EXPECT_FALSE(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED);

    // Removing the bar takes it off the window.
    set_window_menu_bar(state, std::nullopt);
    EXPECT_EQ(GetMenu(hwnd), nullptr);
}

TEST_F(WindowMenu, AcceleratorsActivateTheirItemFromAnyWindowInsideAndFromTheWebView) {
    HWND hwnd = create();
    ASSERT_NE(hwnd, nullptr);
    set_window_menu_bar(state, bar());
    // The web view's windows are children of the window.
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hwnd,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);

    EXPECT_TRUE(press(hwnd, VK_F5, false));
    EXPECT_TRUE(press(child, 'O', true));
    EXPECT_FALSE(press(child, 'O', false));
    // Editing keys stay with the page; a disabled item's key does nothing.
    EXPECT_FALSE(press(child, 'C', true));
    EXPECT_FALSE(press(child, 'G', true));
    EXPECT_EQ(picked, (std::vector<std::string>{"reload", "open"}));

    // The same keys as the web view hands them over, modifiers exact.
    EXPECT_TRUE(run_menu_accelerator(state, 'O', FCONTROL));
    EXPECT_TRUE(run_menu_accelerator(state, VK_F5, 0));
    EXPECT_FALSE(run_menu_accelerator(state, 'O', FCONTROL | FSHIFT));
    EXPECT_FALSE(run_menu_accelerator(state, 'C', FCONTROL));
    EXPECT_FALSE(run_menu_accelerator(state, 'G', FCONTROL));
    EXPECT_EQ(picked, (std::vector<std::string>{"reload", "open", "open", "reload"}));

    set_window_menu_bar(state, std::nullopt);
    EXPECT_FALSE(press(hwnd, VK_F5, false));
    EXPECT_FALSE(run_menu_accelerator(state, VK_F5, 0));
    EXPECT_EQ(picked.size(), 4u);
}

// While the popup's own message loop runs, a timer finds the menu's window and picks its first
// item with the keyboard; it gives up (closing the menu) after about ten seconds.
struct PopupDriver {
    bool shown = false;
    RECT frame{};  // the menu's, on the screen
    int ticks = 0;
};
PopupDriver* popup_driver = nullptr;

void CALLBACK drive_popup(HWND, UINT, UINT_PTR, DWORD) {
    if (popup_driver->shown) return;
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu && IsWindowVisible(menu)) {
        popup_driver->shown = true;
        GetWindowRect(menu, &popup_driver->frame);
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    } else if (++popup_driver->ticks > 500) {
        EndMenu();
    }
}

TEST_F(WindowMenu, APopupOpensAtThePositionAndReportsThePick) {
    HWND hwnd = create();
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    PopupDriver driver;
    popup_driver = &driver;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, drive_popup);
    const Status shown = popup_window_menu(
        state,
        {item(Kind::Item, "First", picked, "first"), item(Kind::Item, "Second", picked, "second")},
        PhysicalPosition{20, 20});
    KillTimer(nullptr, timer);
    popup_driver = nullptr;
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_TRUE(driver.shown);
    // Its top-left corner is at the position, which is in the content area's pixels.
    POINT expected{20, 20};
    ClientToScreen(hwnd, &expected);
    EXPECT_EQ(driver.frame.left, expected.x);
    EXPECT_EQ(driver.frame.top, expected.y);
    EXPECT_EQ(picked, (std::vector<std::string>{"first"}));
}

TEST_F(WindowMenu, WindowsTheHostDoesNotKnowAreRefused) {
    Menus* menus = state.host->menus();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus->set_menu_bar("elsewhere", std::vector<MenuNode>{}).error(),
              "window not found: elsewhere");
    EXPECT_EQ(menus->popup("elsewhere", {}, std::nullopt).error(), "window not found: elsewhere");
    HWND hwnd = create();
    ASSERT_NE(hwnd, nullptr);
    // Hidden windows show no popup.
    EXPECT_EQ(popup_window_menu(state, {}, std::nullopt).error(), "the window main is not shown");
}

// The host as the shell's menu group sees it, with the fixture's window as its only one: the
// backend's own menus on the real window, a web view that records the scripts it is given.
class OneWindowHost final : public Host {
  public:
    WindowState* window_state = nullptr;
    std::vector<std::string> evaluated;

    void post(std::function<void()> task) override { tasks.post(std::move(task)); }
    Status create_window(const WindowSetup&, WebViewHooks) override {
        return fail("no windows are made here");
    }
    void evaluate_script(const std::string&, const std::string& script) override {
        evaluated.push_back(script);
    }
    bool has_webview(const std::string& label) const override { return find(label) != nullptr; }
    Window* window(const std::string& label) override {
        WindowState* found = find(label);
        return found ? &found->native : nullptr;
    }
    std::vector<std::string> window_labels() const override {
        return window_state ? std::vector<std::string>{window_state->label}
                            : std::vector<std::string>{};
    }
    bool on_loop_thread() const override { return true; }
    Desktop& desktop() override { return m_desktop; }
    Menus* menus() override { return &m_menus; }
    int run(std::function<void()> ready) override {
        ready();
        return 0;
    }
    void run_posted() { tasks.run_posted(); }
    bool run_posted_until(const std::function<bool()>& done, std::chrono::seconds timeout) {
        return tasks.run_posted_until(done, timeout);
    }

  private:
    WindowState* find(const std::string& label) const {
        return window_state && window_state->label == label ? window_state : nullptr;
    }
    shell::testing::PostedTasks tasks;
    Win32Desktop m_desktop;
    Win32Menus m_menus{[this](const std::string& label) { return find(label); }};
};

class WindowMenuCommands : public testing::WindowFixture {
  protected:
    using Json = bridge::Json;

    std::pair<bool, Json> call(const std::string& command, Json args) {
        auto reply = core.call_and_wait(handler, "plugin:menu|" + command, std::move(args));
        EXPECT_TRUE(reply.has_value()) << command;
        if (!reply) return {false, Json()};
        return {reply->kind == bridge::Reply::Kind::JsonSuccess, Json::parse(reply->json)};
    }
    // Makes a menu object with its activations on page channel `channel`; answers [rid, id].
    Json make(const std::string& kind, Json options, int channel = 0) {
        Json args = {{"kind", kind}, {"options", std::move(options)}};
        if (channel != 0) args["handler"] = "__CHANNEL__:" + std::to_string(channel);
        auto [ok, made] = call("new", args);
        EXPECT_TRUE(ok) << made;
        return made;
    }
    // What reached the page so far, joined.
    std::string page_scripts() {
        core.host.run_posted();
        std::string all;
        for (const std::string& script : core.host.evaluated) all += script + "\n";
        return all;
    }

    shell::testing::ShellOver<OneWindowHost> core;
    bridge::CommandHandler handler =
        shell::table_handler("menu", shell::menu_commands(), core.services);
};

TEST_F(WindowMenuCommands, AMenuSetByThePageIsTheWindowsAndReportsOnTheItemsChannel) {
    HWND hwnd = create();
    ASSERT_NE(hwnd, nullptr);
    core.host.window_state = &state;

    const Json open =
        make("MenuItem", {{"id", "open"}, {"text", "Open"}, {"accelerator", "CmdOrCtrl+O"}}, 7);
    const Json wrap = make("Check", {{"id", "wrap"}, {"text", "Wrap"}, {"checked", true}}, 8);
    const Json file =
        make("Submenu",
             {{"text", "File"},
              {"items", {Json::array({open[0], "MenuItem"}), Json::array({wrap[0], "Check"})}}});
    const Json menu = make("Menu", {{"items", {Json::array({file[0], "Submenu"})}}});
    EXPECT_EQ(call("set_as_window_menu", {{"rid", menu[0]}}), (std::pair<bool, Json>{true, {}}));

    HMENU bar = GetMenu(hwnd);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(text_of(bar, 0), L"File");
    HMENU items = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(items), 2);
    EXPECT_EQ(text_of(items, 0), L"Open\tCtrl+O");
    EXPECT_TRUE(GetMenuState(items, 1, MF_BYPOSITION) & MF_CHECKED);

    // A click's command message and the key the web view hands over both reach the page on the
    // item's own channel.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(GetMenuItemID(items, 0), 0), 0);
    EXPECT_NE(page_scripts().find(R"(runCallback(7, { message: "open", index: 0 }))"),
              std::string::npos)
        << page_scripts();
    EXPECT_TRUE(run_menu_accelerator(state, 'O', FCONTROL));
    EXPECT_NE(page_scripts().find(R"(runCallback(7, { message: "open", index: 1 }))"),
              std::string::npos)
        << page_scripts();

    // A check item flips, in the page's model and on the window's menu bar shown again.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(GetMenuItemID(items, 1), 0), 0);
    EXPECT_NE(page_scripts().find(R"(runCallback(8, { message: "wrap", index: 0 }))"),
              std::string::npos)
        << page_scripts();
    EXPECT_EQ(call("is_checked", {{"rid", wrap[0]}, {"kind", "Check"}}).second, false);
    bar = GetMenu(hwnd);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(GetMenuState(GetSubMenu(bar, 0), 1, MF_BYPOSITION) & MF_CHECKED);
}

}  // namespace
}  // namespace velmora::host::win32
