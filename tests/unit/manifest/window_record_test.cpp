// Reading window records: defaults, every key under each of its spellings, and rejection.
#include <gtest/gtest.h>

#include <functional>

#include "manifest/window_record.hpp"

namespace {

using nlohmann::json;
using namespace velmora::manifest;

// An object with only a label must equal a default WindowRecord, which also fixes "main" as the
// default label. The literals after the comparison pin the defaults themselves: without them a
// changed default would alter both sides and go unnoticed.
TEST(WindowRecord, OmittedKeysTakeTheDefaults) {
    auto record = window_record_from_json(json{{"label", "main"}});
    ASSERT_TRUE(record.ok()) << record.error();
    const WindowRecord defaults;
    EXPECT_EQ(*record, defaults);
    EXPECT_EQ(record->width, 800);
    EXPECT_EQ(record->height, 600);
    EXPECT_EQ(record->url, (WindowUrl{WindowUrl::Kind::AppRelative, "index.html"}));
    EXPECT_EQ(record->title, "Shell App");
    EXPECT_TRUE(record->create && record->drag_drop_enabled && record->focusable);
    EXPECT_TRUE(record->allow_link_preview);
    EXPECT_EQ(record->title_bar_style, TitleBarStyle::Visible);
    EXPECT_EQ(record->scroll_bar_style, ScrollBarStyle::Default);

    // A second label shows that the first result does not come from ignoring the key, since "main"
    // is also the default.
    auto other = window_record_from_json(json{{"label", "second"}});
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other->label, "second");
    // No key is required, not even the label.
    EXPECT_TRUE(window_record_from_json(json::object()).ok());
}

// One table row: the spellings of a key, a value to give it and the change that value must make to
// a default record. The change is a function so that a row can set a member of whatever type the
// key has.
struct KeyCase {
    // Spellings listed together are tried one at a time and must have the same effect. The null
    // row uses this list for five unrelated keys, because their expected effect, none, is the
    // same.
    std::vector<const char*> spellings;
    json value;
    // Applied to a fresh WindowRecord to build the expected value. It must touch nothing else,
    // since the whole record is compared.
    std::function<void(WindowRecord&)> expect;
};

// Each key with a value other than its default, and what that value sets.
std::vector<KeyCase> key_cases() {
    std::array<std::uint8_t, 16> store{};
    // Gives 0, 16, 32 and so on up to 240, the same sixteen numbers as the JSON array in the
    // dataStoreIdentifier row. The largest, 15 * 16, still fits a byte.
    for (std::uint8_t i = 0; i < 16; ++i) store[i] = static_cast<std::uint8_t>(i * 16);
    // Some keys have several rows, one for each form or value tried, such as the array and the hex
    // text for backgroundColor. The row that uses `store` captures it by value because its
    // function runs after this one has returned.
    return {
        {{"label"}, "tools", [](auto& r) { r.label = "tools"; }},
        {{"create"}, false, [](auto& r) { r.create = false; }},
        {{"url"},
         "pages/a.html",
         [](auto& r) {
             // A relative path keeps its text and is marked AppRelative; the https address in a
             // later row becomes External.
             r.url = {WindowUrl::Kind::AppRelative, "pages/a.html"};
         }},
        {{"userAgent", "user-agent"}, "UA/1", [](auto& r) { r.user_agent = "UA/1"; }},
        {{"dragDropEnabled", "drag-drop-enabled"},
         false,
         [](auto& r) { r.drag_drop_enabled = false; }},
        {{"center"}, true, [](auto& r) { r.center = true; }},
        {{"x"}, 10, [](auto& r) { r.x = 10; }},
        {{"y"}, -20.5, [](auto& r) { r.y = -20.5; }},
        {{"width"}, 1024, [](auto& r) { r.width = 1024; }},
        {{"height"}, 768.5, [](auto& r) { r.height = 768.5; }},
        {{"minWidth", "min-width"}, 1, [](auto& r) { r.min_width = 1; }},
        {{"minHeight", "min-height"}, 2, [](auto& r) { r.min_height = 2; }},
        {{"maxWidth", "max-width"}, 3, [](auto& r) { r.max_width = 3; }},
        {{"maxHeight", "max-height"}, 4, [](auto& r) { r.max_height = 4; }},
        {{"preventOverflow", "prevent-overflow"}, true, [](auto& r) { r.prevent_overflow = true; }},
        {{"preventOverflow"},
         json{{"width", 5}, {"height", 4294967295u}},
         [](auto& r) {
             // The object form carries a margin, where the boolean form in the row above stores
             // true. 4294967295 is the largest 32-bit unsigned value and must be read unchanged;
             // the rejection table holds the next one up.
             r.prevent_overflow = Margin{5, 4294967295u};
         }},
        {{"resizable"}, false, [](auto& r) { r.resizable = false; }},
        {{"maximizable"}, false, [](auto& r) { r.maximizable = false; }},
        {{"minimizable"}, false, [](auto& r) { r.minimizable = false; }},
        {{"closable"}, false, [](auto& r) { r.closable = false; }},
        {{"title"}, "Tools", [](auto& r) { r.title = "Tools"; }},
        {{"fullscreen"}, true, [](auto& r) { r.fullscreen = true; }},
        {{"focus"}, false, [](auto& r) { r.focus = false; }},
        {{"focusable"}, false, [](auto& r) { r.focusable = false; }},
        {{"transparent"}, true, [](auto& r) { r.transparent = true; }},
        {{"maximized"}, true, [](auto& r) { r.maximized = true; }},
        {{"visible"}, false, [](auto& r) { r.visible = false; }},
        {{"decorations"}, false, [](auto& r) { r.decorations = false; }},
        {{"alwaysOnBottom", "always-on-bottom"}, true, [](auto& r) { r.always_on_bottom = true; }},
        {{"alwaysOnTop", "always-on-top"}, true, [](auto& r) { r.always_on_top = true; }},
        {{"visibleOnAllWorkspaces", "visible-on-all-workspaces"},
         true,
         [](auto& r) { r.visible_on_all_workspaces = true; }},
        {{"contentProtected", "content-protected"},
         true,
         [](auto& r) { r.content_protected = true; }},
        {{"skipTaskbar", "skip-taskbar"}, true, [](auto& r) { r.skip_taskbar = true; }},
        {{"windowClassname"}, "velmora", [](auto& r) { r.window_classname = "velmora"; }},
        {{"theme"}, "dark", [](auto& r) { r.theme = Theme::Dark; }},
        {{"theme"}, "light", [](auto& r) { r.theme = Theme::Light; }},
        {{"titleBarStyle", "title-bar-style"},
         "Overlay",
         [](auto& r) { r.title_bar_style = TitleBarStyle::Overlay; }},
        {{"titleBarStyle"},
         "Transparent",
         [](auto& r) { r.title_bar_style = TitleBarStyle::Transparent; }},
        {{"trafficLightPosition", "traffic-light-position"},
         json{{"x", 1}, {"y", 2.5}},
         [](auto& r) {
             // Whole and fractional JSON numbers are both accepted here, so 1 and 2.5 fit in one
             // position.
             r.traffic_light_position = Position{1, 2.5};
         }},
        {{"hiddenTitle", "hidden-title"}, true, [](auto& r) { r.hidden_title = true; }},
        {{"acceptFirstMouse", "accept-first-mouse"},
         true,
         [](auto& r) { r.accept_first_mouse = true; }},
        {{"tabbingIdentifier", "tabbing-identifier"},
         "tabs",
         [](auto& r) { r.tabbing_identifier = "tabs"; }},
        {{"additionalBrowserArgs", "additional-browser-args"},
         "--x",
         [](auto& r) { r.additional_browser_args = "--x"; }},
        {{"shadow"}, false, [](auto& r) { r.shadow = false; }},
        {{"windowEffects", "window-effects"},
         json{{"effects", {"mica", "blur"}},
              {"state", "active"},
              {"radius", 4},
              {"color", {1, 2, 3, 4}}},
         [](auto& r) {
             // This row gives all four parts. The next windowEffects row gives just an empty
             // effects list and must equal a default WindowEffects, so state, radius and color may
             // be left out.
             r.window_effects = WindowEffects{{"mica", "blur"}, "active", 4.0, Color{1, 2, 3, 4}};
         }},
        {{"windowEffects"},
         json{{"effects", json::array()}},
         [](auto& r) { r.window_effects = WindowEffects{}; }},
        {{"incognito"}, true, [](auto& r) { r.incognito = true; }},
        {{"parent"}, "main", [](auto& r) { r.parent = "main"; }},
        {{"proxyUrl", "proxy-url"},
         "socks5://127.0.0.1:9050",
         [](auto& r) { r.proxy_url = "socks5://127.0.0.1:9050"; }},
        {{"zoomHotkeysEnabled", "zoom-hotkeys-enabled"},
         true,
         [](auto& r) { r.zoom_hotkeys_enabled = true; }},
        {{"browserExtensionsEnabled", "browser-extensions-enabled"},
         true,
         [](auto& r) { r.browser_extensions_enabled = true; }},
        {{"useHttpsScheme", "use-https-scheme"}, true, [](auto& r) { r.use_https_scheme = true; }},
        {{"devtools"}, false, [](auto& r) { r.devtools = false; }},
        {{"backgroundColor", "background-color"},
         json{10, 20, 30, 40},
         [](auto& r) {
             r.background_color = Color{10, 20, 30, 40};
         }},
        {{"backgroundColor"},
         "#0a141E",
         [](auto& r) {
             // Six hex digits leave alpha at 255. 0a, 14 and 1E are 10, 20 and 30, and the mixed
             // case shows that capital and small digits are both read.
             r.background_color = Color{10, 20, 30, 255};
         }},
        {{"backgroundColor"},
         "#0a141e28",
         [](auto& r) {
             // With eight digits the last pair is alpha: 28 in hex is 40, so this equals the array
             // form 10, 20, 30, 40.
             r.background_color = Color{10, 20, 30, 40};
         }},
        {{"backgroundThrottling", "background-throttling"},
         "suspend",
         [](auto& r) { r.background_throttling = BackgroundThrottling::Suspend; }},
        {{"backgroundThrottling"},
         "disabled",
         [](auto& r) { r.background_throttling = BackgroundThrottling::Disabled; }},
        {{"backgroundThrottling"},
         "throttle",
         [](auto& r) { r.background_throttling = BackgroundThrottling::Throttle; }},
        {{"javascriptDisabled", "javascript-disabled"},
         true,
         [](auto& r) { r.javascript_disabled = true; }},
        {{"allowLinkPreview", "allow-link-preview"},
         false,
         [](auto& r) { r.allow_link_preview = false; }},
        {{"disableInputAccessoryView", "disable-input-accessory-view",
          "disable_input_accessory_view"},
         true,
         [](auto& r) { r.disable_input_accessory_view = true; }},
        {{"dataDirectory", "data-directory"},
         "/tmp/profile",
         [](auto& r) { r.data_directory = "/tmp/profile"; }},
        {{"dataStoreIdentifier", "data-store-identifier"},
         json{0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240},
         [store](auto& r) { r.data_store_identifier = store; }},
        {{"scrollBarStyle", "scroll-bar-style"},
         "fluentOverlay",
         [](auto& r) { r.scroll_bar_style = ScrollBarStyle::FluentOverlay; }},
        {{"url"},
         "https://other.example/start",
         [](auto& r) {
             r.url = {WindowUrl::Kind::External, "https://other.example/start"};
         }},
        // null leaves an optional key unset.
        {{"x", "userAgent", "theme", "preventOverflow", "dataStoreIdentifier"},
         nullptr,
         [](auto&) {}},
    };
}

// Each spelling is read in a record of its own, because giving two spellings of one key is an
// error, as the rejection table shows for minWidth.
TEST(WindowRecord, EveryKeyUnderEachSpellingSetsItsOwnMember) {
    for (const KeyCase& c : key_cases()) {
        WindowRecord expected;
        c.expect(expected);
        for (const char* spelling : c.spellings) {
            auto record = window_record_from_json(json{{spelling, c.value}});
            ASSERT_TRUE(record.ok()) << spelling << ": " << record.error();
            // Comparing the whole record also catches a key that sets the wrong member or changes
            // a second one.
            EXPECT_EQ(*record, expected) << spelling << " = " << c.value.dump();
        }
    }
}

// Each row must fail with an error that names the offending key. Key names are matched exactly, so
// Label and user_agent are refused. Enum texts are too, so Dark fails where dark is read. A fault
// inside a nested object or array is reported under the outer key.
TEST(WindowRecord, RejectsTheWholeRecordNamingTheKey) {
    struct Case {
        json record;
        // The backticks are part of the expected text, so a longer key that merely contains the
        // name cannot satisfy the search.
        const char* named;
    };
    // Many rows sit just outside what is accepted: 4294967296 is one more than a margin can hold,
    // 256 is one more than a colour byte, and #12345 is one digit short. The sixteen -1 values
    // have the right length for dataStoreIdentifier, so only their range can be at fault. A null
    // label fails although null is allowed for optional keys.
    const Case cases[] = {
        {json{{"label", "main"}, {"width", 800}, {"colour", "red"}}, "`colour`"},
        {json{{"user_agent", "UA"}}, "`user_agent`"},
        {json{{"window-classname", "x"}}, "`window-classname`"},
        {json{{"Label", "main"}}, "`Label`"},
        {json{{"minWidth", 1}, {"min-width", 2}}, "`minWidth`"},
        {json{{"label", nullptr}}, "`label`"},
        {json{{"create", 1}}, "`create`"},
        {json{{"width", "800"}}, "`width`"},
        {json{{"height", true}}, "`height`"},
        {json{{"x", "1"}}, "`x`"},
        {json{{"url", 5}}, "`url`"},
        {json{{"theme", "Dark"}}, "`theme`"},
        {json{{"titleBarStyle", "visible"}}, "`titleBarStyle`"},
        {json{{"scroll-bar-style", "fluent-overlay"}}, "`scroll-bar-style`"},
        {json{{"backgroundThrottling", "off"}}, "`backgroundThrottling`"},
        {json{{"preventOverflow", json{{"width", -1}, {"height", 2}}}}, "`preventOverflow`"},
        {json{{"preventOverflow", json{{"width", 1}}}}, "`preventOverflow`"},
        {json{{"preventOverflow", json{{"width", 4294967296u}, {"height", 1}}}},
         "`preventOverflow`"},
        {json{{"preventOverflow", 1}}, "`preventOverflow`"},
        {json{{"trafficLightPosition", json{{"x", 1}, {"y", 2}, {"z", 3}}}},
         "`trafficLightPosition`"},
        {json{{"backgroundColor", json{1, 2, 3}}}, "`backgroundColor`"},
        {json{{"backgroundColor", json{256, 0, 0, 0}}}, "`backgroundColor`"},
        {json{{"backgroundColor", json{1.5, 0, 0, 0}}}, "`backgroundColor`"},
        {json{{"backgroundColor", "#12345"}}, "`backgroundColor`"},
        {json{{"backgroundColor", "#gg0000"}}, "`backgroundColor`"},
        {json{{"backgroundColor", "112233"}}, "`backgroundColor`"},
        {json{{"windowEffects", json{{"effects", {"mica"}}, {"extra", 1}}}}, "`windowEffects`"},
        {json{{"windowEffects", json{{"state", "active"}}}}, "`windowEffects`"},
        {json{{"windowEffects", json{{"effects", {1}}}}}, "`windowEffects`"},
        {json{{"dataStoreIdentifier", json::array({1, 2, 3})}}, "`dataStoreIdentifier`"},
        {json{{"dataStoreIdentifier", json(std::vector<int>(16, -1))}}, "`dataStoreIdentifier`"},
        {json{{"proxyUrl", "127.0.0.1:3128"}}, "`proxyUrl`"},
        {json{{"devtools", "yes"}}, "`devtools`"},
    };
    for (const Case& c : cases) {
        auto record = window_record_from_json(c.record);
        ASSERT_FALSE(record.ok()) << c.record.dump();
        EXPECT_NE(record.error().find(c.named), std::string::npos) << record.error();
    }
}

TEST(WindowRecord, RejectsWhatIsNotAnObject) {
    // The empty array holds no bad entry that could cause the refusal, so only its type can be at
    // fault.
    for (const json& value : {json::array(), json(nullptr), json("main"), json(1)}) {
        EXPECT_FALSE(window_record_from_json(value).ok()) << value.dump();
    }
}

}  // namespace
