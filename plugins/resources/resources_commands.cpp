#include "plugins/resources/resources_commands.hpp"

#include "shell/resource_table.hpp"

namespace velmora::shell {
namespace {

struct CloseArgs {
    std::uint32_t rid = 0;
    static constexpr auto keys = std::tuple{field("rid", &CloseArgs::rid)};
};

Result<Json> close(CommandContext& context, CloseArgs args) {
    const Status closed = context.resources().close(context.webview_label(), args.rid);
    if (!closed) return Failure{closed.error()};
    return Json();
}

}  // namespace

CommandTable resources_commands() {
    return {command<close>("close", ByDefault::Allowed)};
}

}  // namespace velmora::shell
