#include "manifest/fixed_runtime.hpp"

#include <filesystem>

namespace velmora::manifest {

std::optional<std::string> browser_executable_folder(
    const WebviewInstallMode& mode, const std::optional<std::string>& executable_folder) {
    const auto* fixed = std::get_if<install_mode::FixedRuntime>(&mode);
    if (fixed == nullptr || !executable_folder || executable_folder->empty()) return std::nullopt;
    // The platform's own separator joins the two; an absolute runtime path stands on its own.
    return (std::filesystem::path(*executable_folder) / fixed->path).string();
}

}  // namespace velmora::manifest
