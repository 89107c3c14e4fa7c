#pragma once
// Creates the windows of the manifest at the event loop's ready point.
#include <optional>
#include <string>

#include "host/host.hpp"
#include "manifest/app_manifest.hpp"

namespace velmora::app {

// Everything a window's web view needs besides the record itself.
struct WebViewPreparation {
    std::vector<std::string> every_frame_scripts;
    std::vector<std::string> document_start_scripts;
    std::vector<std::string> bridge_world_scripts;
    std::string message_seal;
    host::WebViewHooks hooks;
    bool console_to_stderr = false;
};

// The folder in which the window's web view keeps its profile, when there is one.
std::optional<std::string> window_data_folder(const manifest::AppManifest& manifest,
                                              const manifest::WindowRecord& record);

Status create_window(host::Host& host, const manifest::AppManifest& manifest,
                     const manifest::WindowRecord& record, WebViewPreparation preparation);

}  // namespace velmora::app
