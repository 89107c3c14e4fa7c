#include "shell/app_group/app_commands.hpp"

#include "manifest/bundle_type.hpp"

namespace velmora::shell {
namespace {

// The installer that carries the executable, as its packaging marked it; null when unmarked.
Result<Json> bundle_type(CommandContext&, NoArgs) {
    const std::optional<std::string> type = manifest::bundle_type(manifest::installer_marker());
    return type ? Json(*type) : Json();
}

}  // namespace

CommandTable app_commands() {
    return {
        command<bundle_type>("bundle_type"),
    };
}

}  // namespace velmora::shell
