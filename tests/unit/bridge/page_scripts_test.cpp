/*
 * Renders the page scripts from fixed settings and searches the resulting texts for their order,
 * for placeholders left unfilled and for secrets in the wrong script. No script engine runs here,
 * so a pass says what the text holds, not that it works in a page. The tests start from the same
 * base settings and alter their own copy before rendering.
 */
#include "bridge/page_scripts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "bridge/protocol.hpp"

namespace velmora::bridge {
namespace {

// Flags such as use_https_scheme keep their defaults here, so a test that depends on one sets it.
// The key is odd enough not to turn up in a script by chance, which lets a plain text search show
// where it went.
PageScriptSettings settings() {
    PageScriptSettings s;
    s.os_name = "linux";
    s.invoke_key = "k3y!K3Y?k3y.K3Y#k3y$";
    s.window_label = "main";
    s.webview_label = "main";
    s.message_handler_name = "velmora_ipc";
    s.path_separator = "/";
    s.path_delimiter = ":";
    return s;
}

// One plugin text and two API texts go in; with the seven built-in scripts they make the ten that
// the order test expects.
std::vector<std::string> render(const PageScriptSettings& s) {
    const std::array<std::string_view, 1> plugins{"/* opener links */"};
    const std::array<std::string_view, 2> apis{"/* page api */", "/* opener api */"};
    return render_page_scripts(s, plugins, apis);
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

TEST(PageScripts, ComeInInjectionOrder) {
    const std::vector<std::string> scripts = render(settings());
    // This must stop the test on failure: the loop indexes markers by script number, so an
    // eleventh script would read past the array.
    ASSERT_EQ(scripts.size(), 10u);
    const std::string_view markers[] = {
        "'isShell'",
        "'postMessage'",
        "'metadata'",
        "'transformCallback'",
        "plugins.path",
        "__SHELL_EVENT_PLUGIN_INTERNALS__",
        "data-shell-drag-region",
        "/* opener links */",
        "/* page api */",
        "/* opener api */",
    };
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        EXPECT_TRUE(contains(scripts[i], markers[i])) << "script " << i << " lacks " << markers[i];
    }
}

TEST(PageScripts, FillEveryPlaceholderWithJsonLiterals) {
    PageScriptSettings s = settings();
    s.window_label = R"(my "window")";
    s.use_https_scheme = true;
    s.freeze_prototype = true;
    std::vector<std::string> scripts = render(s);
    // The three scripts added here land at 10, 11 and 12, after the ten page scripts. Below,
    // back() is therefore the layer world script and size() - 2 the key holder.
    scripts.push_back(render_webview_layer_script());
    scripts.push_back(render_key_holder_script(s));
    scripts.push_back(render_webview_layer_world_script("velmora_ipc"));
    for (const std::string& script : scripts) EXPECT_FALSE(contains(script, "__TEMPLATE_"));

    EXPECT_TRUE(contains(scripts[2], R"(label: "my \"window\"")"));
    EXPECT_TRUE(contains(scripts[2], R"(label: "main")"));
    EXPECT_TRUE(contains(scripts[3], R"(const osName = "linux")"));
    EXPECT_TRUE(contains(scripts[3], "if (true) Object.freeze(Object.prototype)"));
    EXPECT_TRUE(contains(scripts[3], "const httpScheme = true ?"));
    EXPECT_TRUE(contains(scripts[4], R"(sep: "/")"));
    EXPECT_TRUE(contains(scripts[4], R"(delimiter: ":")"));
    EXPECT_TRUE(contains(scripts.back(), R"(window.webkit.messageHandlers["velmora_ipc"])"));
    EXPECT_TRUE(contains(scripts[scripts.size() - 2], "const httpScheme = true ?"));
}

// The names are written into the scripts as they are, between single quotes.
TEST(PageScripts, ProtocolNamesNeedNoEscapingAndEachHasOnePlaceholder) {
    std::set<std::string_view> placeholders;
    for (const ScriptName& name : script_names()) {
        EXPECT_TRUE(placeholders.insert(name.placeholder).second) << name.placeholder;
        EXPECT_FALSE(name.value.empty()) << name.placeholder;
        // The allowed set has no quote, backslash or line break, any of which could end or alter a
        // single-quoted literal.
        EXPECT_EQ(name.value.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:-|."),
                  std::string_view::npos)
            << name.value;
    }
}

TEST(PageScripts, TheBridgeWorldScriptsOfBothEnginesHaveEveryPlaceholderFilled) {
    PageScriptSettings s = settings();
    for (const bool shared : {false, true}) {
        s.shared_script_world = shared;
        s.drag_drop_enabled = true;
        for (const std::string& script : render_bridge_world_scripts(s))
            EXPECT_FALSE(contains(script, "__TEMPLATE_")) << script.substr(0, 200);
    }
}

TEST(PageScripts, OnlyTheKeyHolderHoldsTheInvokeKey) {
    PageScriptSettings s = settings();
    // A label shaped like a placeholder must not pull the key into another script.
    s.window_label = "__TEMPLATE_invoke_key__";
    s.webview_label = "__TEMPLATE_invoke_key__";
    // A renderer that replaced placeholders again in text it had already filled in would turn
    // these labels into the key.
    for (const std::string& script : render(s)) EXPECT_FALSE(contains(script, s.invoke_key));
    EXPECT_FALSE(contains(render_webview_layer_script(), s.invoke_key));
    EXPECT_TRUE(
        contains(render_key_holder_script(s), R"(const invokeKey = "k3y!K3Y?k3y.K3Y#k3y$")"));
}

TEST(PageScripts, OnlyTheKeyHolderAndTheFileDragScriptHoldTheMessageSeal) {
    PageScriptSettings s = settings();
    s.os_name = "windows";
    s.shared_script_world = true;
    s.drag_drop_enabled = true;
    s.message_seal = "s3al!S3AL?s3al.S3AL#";
    s.window_label = "__TEMPLATE_message_seal__";
    for (const std::string& script : render(s)) EXPECT_FALSE(contains(script, s.message_seal));
    const std::vector<std::string> world = render_bridge_world_scripts(s);
    // Without the exact count, an empty list would pass the loop below unchecked.
    ASSERT_EQ(world.size(), 2u);
    for (const std::string& script : world)
        EXPECT_TRUE(contains(script, R"(const messageSeal = "s3al!S3AL?s3al.S3AL#")"));
}

TEST(PageScripts, EveryScriptIsStrict) {
    std::vector<std::string> scripts = render_page_scripts(settings(), {}, {});
    scripts.push_back(render_webview_layer_script());
    scripts.push_back(render_key_holder_script(settings()));
    scripts.push_back(render_webview_layer_world_script("velmora_ipc"));
    // rfind with position 0 matches only at the very start. JavaScript honours the directive only
    // ahead of the first statement, so finding it further down would prove nothing.
    for (const std::string& script : scripts) EXPECT_EQ(script.rfind("'use strict'\n", 0), 0U);
}

}  // namespace
}  // namespace velmora::bridge
