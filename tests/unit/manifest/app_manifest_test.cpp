// The compiled-in manifest's values, and the failures of building one from bad texts.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include <velmora/build_config.hpp>

#include "manifest/app_manifest.hpp"

namespace {

using velmora::manifest::AppManifest;
using velmora::manifest::build_manifest;
using velmora::manifest::build_manifest_from;
using velmora::manifest::ManifestSource;

// Builds the manifest on first use and shares it between the tests. If the build fails, the
// exception leaves the static uninitialised, so each later caller tries again and fails with the
// same kind of message instead of reading a broken manifest.
const AppManifest& manifest() {
    static const AppManifest built = [] {
        auto result = build_manifest();
        if (!result) throw std::runtime_error(result.error());
        return std::move(result).value();
    }();
    return built;
}

TEST(AppManifest, CompiledInValues) {
    const AppManifest& m = manifest();
    const auto& version = m.package.version;
    struct Case {
        const char* setting;
        std::string actual;
        std::string expected;
    };
    // The version parts are joined with bars so that one row covers all five; the end of "0|1|0||"
    // stands for an empty pre-release and an empty build part. The front-end address is compared
    // after parsing the configured text, so both sides have the same normal form, and the
    // development address must equal it.
    const Case cases[] = {
        {"product name", m.identity.product_name, "velmora-app"},
        {"version", m.identity.version, "0.1.0"},
        {"identifier", m.identity.identifier, "com.brenk.velmora-app"},
        {"package name", m.package.name, "velmora-app"},
        {"package version",
         std::to_string(version.major) + "|" + std::to_string(version.minor) + "|" +
             std::to_string(version.patch) + "|" + version.pre_release + "|" + version.build,
         "0|1|0||"},
        {"authors", m.package.authors, "you"},
        {"description", m.package.description, "A Shell App"},
        {"build package name", m.package.build_package_name, "velmora-app"},
        {"front-end address", m.frontend.frontend_address.str(),
         velmora::Url::parse(velmora::build_config::frontend_url)->str()},
        {"development address", m.frontend.development_address.str(),
         m.frontend.frontend_address.str()},
        {"licence file", m.packaging.licence_file.value_or("<unset>"), "../src/license.rtf"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.setting;

    // Unset is different from empty here: these settings must hold no value at all.
    EXPECT_FALSE(m.identity.schema.has_value());
    EXPECT_FALSE(m.identity.main_executable_name.has_value());
    // The order of the icons is compared too, not just the set of names.
    EXPECT_EQ(m.packaging.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png",
                                                           "icons/icon.icns", "icons/icon.ico"}));
    EXPECT_FALSE(std::holds_alternative<velmora::manifest::install_mode::FixedRuntime>(
        m.packaging.webview_install_mode));
}

TEST(AppManifest, SecurityAndAppGroup) {
    const AppManifest& m = manifest();
    EXPECT_TRUE(m.app.with_global_page_api);
    // The shell's page API first, then the opener's module, which extends what it built.
    ASSERT_EQ(m.global_page_api_scripts.size(), 2u);
    // Each script is recognised by a fragment it contains, so its remaining text can change
    // without breaking the test, while swapping the two would fail.
    EXPECT_NE(m.global_page_api_scripts.front().find("'__SHELL__'"), std::string_view::npos);
    EXPECT_NE(m.global_page_api_scripts.back().find("plugin:opener|reveal_item_in_dir"),
              std::string_view::npos);
    EXPECT_FALSE(m.app.tray_icon.has_value());
    EXPECT_FALSE(m.app.macos_private_api);
    const auto& security = m.app.security;
    // A missing policy is expected, which is not the same as a policy with empty text.
    EXPECT_FALSE(security.content_security_policy.has_value());
    EXPECT_FALSE(security.development_content_security_policy.has_value());
    EXPECT_FALSE(security.freeze_prototype);
    EXPECT_FALSE(security.disable_asset_csp_modification);
    EXPECT_FALSE(security.asset_protocol.enabled);
    EXPECT_TRUE(security.asset_protocol.scope.empty());
    EXPECT_EQ(security.pattern, velmora::manifest::Pattern::Brownfield);
    EXPECT_TRUE(security.inline_capabilities.empty());
    EXPECT_FALSE(security.response_headers.has_value());
}

TEST(AppManifest, OneMainWindowDifferingFromTheDefaultsOnlyInTitle) {
    const AppManifest& m = manifest();
    ASSERT_EQ(m.app.windows.size(), 1u);
    const auto& window = m.app.windows.front();
    // Starts from the record's own defaults and changes the title, so any other difference covered
    // by the comparison fails the test.
    velmora::manifest::WindowRecord expected;
    expected.title = "velmora-app";
    EXPECT_EQ(window, expected);

    // The comparison above would still pass if a default changed, because both sides would change
    // together. These literal values pin the defaults themselves.
    EXPECT_EQ(window.label, "main");
    EXPECT_TRUE(window.create);
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 600);
    EXPECT_FALSE(window.x.has_value());
    EXPECT_FALSE(window.y.has_value());
    EXPECT_FALSE(window.center);
    // The flags are joined, so a failure here tells that one of them is off but not which.
    EXPECT_TRUE(window.resizable && window.maximizable && window.minimizable && window.closable);
    EXPECT_TRUE(window.decorations && window.shadow && window.visible && window.focus);
    EXPECT_EQ(window.url.kind, velmora::manifest::WindowUrl::Kind::AppRelative);
    EXPECT_EQ(window.url.value, "index.html");
}

TEST(AppManifest, EmbeddedDataAndPluginSettings) {
    const AppManifest& m = manifest();
    EXPECT_TRUE(m.assets.empty());
    EXPECT_TRUE(m.plugins.empty());
    // Asking for the settings of a plugin that has none gives JSON null, not an error.
    EXPECT_TRUE(m.plugin_settings("opener").is_null());
    // 32 by 32 pixels with four bytes each, 4096 bytes in all.
    EXPECT_EQ(m.default_window_icon.rgba.size(), 32u * 32u * 4u);
}

TEST(AppManifest, BadSourceTextsFailTheBuild) {
    // This source has to build first; otherwise the failures below could come from the texts the
    // cases leave unchanged.
    const ManifestSource good{"https://app.velmora.example/", "https://app.velmora.example/",
                              "0.1.0"};
    ASSERT_TRUE(build_manifest_from(good).ok());

    struct Case {
        ManifestSource source;
        const char* fragment;
    };
    // Each case spoils one text: an address without a scheme, an empty one, a relative one, a
    // version with two numbers and one with a leading letter. Address failures must name the
    // address concerned, version failures must quote the bad text.
    const Case cases[] = {
        {{"app.velmora.example/", good.development_address, good.version}, "front-end address"},
        {{"", good.development_address, good.version}, "front-end address"},
        {{good.frontend_address, "/relative", good.version}, "development address"},
        {{good.frontend_address, good.development_address, "0.1"}, "0.1"},
        {{good.frontend_address, good.development_address, "v0.1.0"}, "v0.1.0"},
    };
    for (const Case& c : cases) {
        auto result = build_manifest_from(c.source);
        ASSERT_FALSE(result.ok()) << c.fragment;
        // Looks for a fragment only, so the rest of the message can be reworded.
        EXPECT_NE(result.error().find(c.fragment), std::string::npos) << result.error();
    }
}

}  // namespace
