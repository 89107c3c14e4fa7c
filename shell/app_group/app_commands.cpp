#include "shell/app_group/app_commands.hpp"

#include <velmora/build_config.hpp>

#include "manifest/bundle_type.hpp"

namespace velmora::shell {
namespace {

// The installer that carries the executable, as its packaging marked it; null when unmarked.
Result<Json> bundle_type(CommandContext&, NoArgs) {
    const std::optional<std::string> type = manifest::bundle_type(manifest::installer_marker());
    return type ? Json(*type) : Json();
}

Result<Json> identifier(CommandContext& context, NoArgs) {
    return Json(context.manifest().identity.identifier);
}

Result<Json> name(CommandContext& context, NoArgs) {
    return Json(context.manifest().package.name);
}

Result<Json> version(CommandContext& context, NoArgs) {
    return Json(context.manifest().identity.version);
}

Result<Json> shell_version(CommandContext&, NoArgs) {
    return Json(build_config::shell_version);
}

}  // namespace

CommandTable app_commands() {
    return {
        command<bundle_type>("bundle_type"),
        command<identifier>("identifier"),
        command<name>("name"),
        command<version>("version"),
        command<shell_version>("shell_version"),
    };
}

}  // namespace velmora::shell
