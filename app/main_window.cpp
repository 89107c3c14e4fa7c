/*
 * Gathers a window record, the manifest's icon and the prepared scripts and hooks into one setup
 * for the host. The page address and data folder are resolved first, and if either is missing an
 * error returns before the host is asked for a window.
 */
#include "app/main_window.hpp"

#include "host/first_url.hpp"
#include "host/platform.hpp"

namespace velmora::app {

// The start-up hand-over names the running instance by this folder too, so changing the choice
// also changes which launches count as the same instance.
std::optional<std::string> window_data_folder(const manifest::AppManifest& manifest,
                                              const manifest::WindowRecord& record) {
    return record.data_directory ? record.data_directory
                                 : host::resolve_webview_data_folder(manifest.identity.identifier);
}

Status create_window(host::Host& host, const manifest::AppManifest& manifest,
                     const manifest::WindowRecord& record, WebViewPreparation preparation) {
    host::WindowSetup setup;
    setup.record = record;
    auto first = host::first_url(record.url, manifest.frontend.frontend_address);
    if (!first) return fail("failed to create webview: invalid page address " + record.url.value);
    setup.first_url = std::move(*first);

    auto folder = window_data_folder(manifest, record);
    if (!folder) return fail("failed to create webview: no folder for the web view's data");
    setup.data_folder = std::move(*folder);

    setup.every_frame_scripts = std::move(preparation.every_frame_scripts);
    setup.document_start_scripts = std::move(preparation.document_start_scripts);
    setup.bridge_world_scripts = std::move(preparation.bridge_world_scripts);
    setup.message_seal = std::move(preparation.message_seal);
    setup.console_to_stderr = preparation.console_to_stderr;
    const auto& icon = manifest.default_window_icon;
    // Copied, not moved: the manifest is const and serves every window created from it.
    setup.icon_rgba.assign(icon.rgba.begin(), icon.rgba.end());
    setup.icon_size = static_cast<int>(icon.width);
    return host.create_window(setup, std::move(preparation.hooks));
}

}  // namespace velmora::app
