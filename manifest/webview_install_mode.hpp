#pragma once
// How an installer provides the WebView2 runtime. Only the fixed-runtime mode carries a folder,
// which start-up hands to the WebView2 loader.
#include <string>
#include <variant>

namespace velmora::manifest {

namespace install_mode {
struct DownloadBootstrapper {
    bool silent = true;
    bool operator==(const DownloadBootstrapper&) const = default;
};
struct EmbedBootstrapper {
    bool silent = true;
    bool operator==(const EmbedBootstrapper&) const = default;
};
struct OfflineInstaller {
    bool silent = true;
    bool operator==(const OfflineInstaller&) const = default;
};
// A runtime shipped with the application, in a folder relative to the executable's folder.
struct FixedRuntime {
    std::string path;
    bool operator==(const FixedRuntime&) const = default;
};
struct SkipInstallation {
    bool operator==(const SkipInstallation&) const = default;
};
}  // namespace install_mode

using WebviewInstallMode =
    std::variant<install_mode::DownloadBootstrapper, install_mode::EmbedBootstrapper,
                 install_mode::OfflineInstaller, install_mode::FixedRuntime,
                 install_mode::SkipInstallation>;

}  // namespace velmora::manifest
