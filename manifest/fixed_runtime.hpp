#pragma once
// The value of WEBVIEW2_BROWSER_EXECUTABLE_FOLDER that start-up sets before the event loop
// exists: only the fixed-runtime mode names a folder, and only a known executable folder lets
// it be placed.
#include <optional>
#include <string>

#include "manifest/webview_install_mode.hpp"

namespace velmora::manifest {

std::optional<std::string> browser_executable_folder(
    const WebviewInstallMode& mode, const std::optional<std::string>& executable_folder);

}  // namespace velmora::manifest
