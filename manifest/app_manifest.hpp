#pragma once
// The application manifest: every setting of the application, compiled into the executable,
// built once at start-up and read-only from then on.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/semver.hpp"
#include "manifest/webview_install_mode.hpp"
#include "manifest/window_record.hpp"
#include "support/result.hpp"
#include "support/url.hpp"

namespace velmora::manifest {

// The identifier names the application's per-user folders; the diagnostics' log folder needs it
// before the manifest exists.
inline constexpr const char* k_app_identifier = "com.brenk.velmora-app";

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::optional<std::string> schema;
    std::optional<std::string> main_executable_name;
};

// What the shell's name and version queries report.
struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string build_package_name;
};

enum class Pattern { Brownfield, Isolation };

struct AssetProtocol {
    bool enabled = false;
    std::vector<std::string> scope;
};

struct Security {
    std::optional<std::string> content_security_policy;
    std::optional<std::string> development_content_security_policy;
    bool freeze_prototype = false;
    bool disable_asset_csp_modification = false;
    AssetProtocol asset_protocol;
    Pattern pattern = Pattern::Brownfield;
    std::vector<nlohmann::json> inline_capabilities;
    std::optional<std::map<std::string, std::string>> response_headers;
};

struct AppGroup {
    std::vector<WindowRecord> windows;
    bool with_global_page_api = true;
    std::optional<nlohmann::json> tray_icon;
    bool macos_private_api = false;
    bool gtk_application_id = false;
    Security security;
};

struct FrontendGroup {
    Url frontend_address;
    Url development_address;
    std::optional<std::string> before_development_command;
    std::optional<std::string> before_build_command;
    std::optional<std::string> before_packaging_command;
    std::optional<std::string> runner;
    std::vector<std::string> features;
    bool remove_unused_commands = false;
    std::vector<std::string> additional_watch_folders;
};

// The per-platform and per-installer packaging sections are the packaging tool's defaults and
// are not carried here; only the WebView2 installation mode is read at run time.
struct PackagingGroup {
    std::vector<std::string> icons;
    std::optional<std::string> licence_file;
    std::optional<std::string> publisher;
    std::optional<std::string> homepage;
    std::optional<std::string> copyright;
    std::optional<std::string> licence;
    std::optional<std::string> category;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
    std::vector<std::string> file_associations;
    std::vector<std::string> external_executables;
    WebviewInstallMode webview_install_mode;
};

// Square, 8-bit red, green, blue, alpha per pixel, rows top to bottom.
struct RgbaIcon {
    std::string_view rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct AppManifest {
    Identity identity;
    PackageInfo package;
    AppGroup app;
    FrontendGroup frontend;
    PackagingGroup packaging;
    // Plugin name to its settings; a plugin without a section is initialised with null.
    std::map<std::string, nlohmann::json> plugins;

    // Page path to its bytes. Empty: the executable serves no page of its own.
    std::map<std::string, std::string_view> assets;
    RgbaIcon default_window_icon;
    // The shell's page API bundle, then the opener's page API, in this order.
    std::vector<std::string_view> global_page_api_scripts;
    // The compiled-in permission set is added here by the permission code.

    // The plugin's section of the settings, or null when there is none.
    nlohmann::json plugin_settings(std::string_view plugin) const;
};

// The raw texts that building the manifest parses.
struct ManifestSource {
    std::string_view frontend_address;
    std::string_view development_address;
    std::string_view version;
};

Result<AppManifest> build_manifest_from(const ManifestSource& source);

// The compiled-in manifest.
Result<AppManifest> build_manifest();

}  // namespace velmora::manifest
