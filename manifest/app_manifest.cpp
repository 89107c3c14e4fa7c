#include "manifest/app_manifest.hpp"

#include <velmora/build_config.hpp>

#include "manifest/default_window_icon.hpp"

namespace velmora::manifest {
namespace scripts {
extern const std::string_view shell_page_api_js;
extern const std::string_view opener_page_api_js;
}  // namespace scripts
namespace {

constexpr const char* k_product_name = "velmora-app";

WindowRecord main_window() {
    WindowRecord record;
    record.title = k_product_name;
    return record;
}

// The second argument only names the address in the failure text, which tells a bad front-end
// address from a bad development one.
Result<Url> parse_address(std::string_view text, std::string_view what) {
    auto url = Url::parse(text);
    if (!url)
        return fail("the " + std::string(what) + " \"" + std::string(text) +
                    "\" is not an absolute URL");
    return std::move(*url);
}

}  // namespace

nlohmann::json AppManifest::plugin_settings(std::string_view plugin) const {
    // The map uses the default string comparison, which takes no string_view, so the lookup needs
    // a temporary string.
    auto found = plugins.find(std::string(plugin));
    return found == plugins.end() ? nlohmann::json(nullptr) : found->second;
}

Result<AppManifest> build_manifest_from(const ManifestSource& source) {
    auto frontend = parse_address(source.frontend_address, "front-end address");
    if (!frontend) return fail(frontend.error());
    auto development = parse_address(source.development_address, "development address");
    if (!development) return fail(development.error());
    auto version = parse_semver(source.version);
    if (!version) return fail(version.error());

    AppManifest manifest;
    manifest.identity = Identity{
        .product_name = k_product_name,
        .version = std::string(source.version),
        .identifier = k_app_identifier,
        .schema = std::nullopt,
        .main_executable_name = std::nullopt,
    };
    manifest.package = PackageInfo{
        .name = k_product_name,
        .version = std::move(*version),
        .authors = "you",
        .description = std::string("A ") + k_shell_name + " App",
        .build_package_name = k_product_name,
    };
    manifest.app.windows = {main_window()};
    manifest.frontend.frontend_address = std::move(*frontend);
    manifest.frontend.development_address = std::move(*development);
    manifest.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"};
    manifest.packaging.licence_file = "../src/license.rtf";
    manifest.packaging.webview_install_mode = install_mode::DownloadBootstrapper{};
    manifest.default_window_icon =
        RgbaIcon{icons::default_window_icon_rgba, icons::k_default_window_icon_size,
                 icons::k_default_window_icon_size};
    manifest.global_page_api_scripts = {scripts::shell_page_api_js, scripts::opener_page_api_js};
    return manifest;
}

// Both addresses come from the same build setting, so a malformed one is reported as the front-end
// address, which is parsed first.
Result<AppManifest> build_manifest() {
    return build_manifest_from(ManifestSource{
        .frontend_address = build_config::frontend_url,
        .development_address = build_config::frontend_url,
        .version = "0.1.0",
    });
}

}  // namespace velmora::manifest
