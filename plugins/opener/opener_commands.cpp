#include "plugins/opener/opener_commands.hpp"

#include <optional>
#include <string>
#include <vector>

#include "plugins/opener/reveal.hpp"
#include "plugins/opener/scope.hpp"

namespace velmora::opener {
namespace {

using bridge::as_string;
using bridge::as_string_array;
using bridge::Json;
using shell::CommandContext;
using shell::field;
using shell::optional_field;

// The scope of the entries that admitted the call, then the opener's own.
Result<Scope> scope_for(CommandContext& context) {
    Result<Scope> command = context.command_scope<ScopeEntry>(read_scope_entry);
    if (!command) return Failure{command.error()};
    Result<Scope> global = context.global_scope<ScopeEntry>(read_scope_entry);
    if (!global) return Failure{global.error()};
    return combine(*command, *global);
}

Result<Json> open_target(CommandContext& context, const std::string& target,
                         const std::optional<std::string>& with) {
    host::Desktop& desktop = context.host().desktop();
    const Status opened = with ? desktop.open_with(*with, target) : desktop.open_default(target);
    if (!opened) return Failure{opened.error()};
    return Json();
}

struct OpenUrlArgs {
    std::string url;
    std::optional<std::string> with;
    static constexpr auto keys =
        std::tuple{field("url", &OpenUrlArgs::url), optional_field("with", &OpenUrlArgs::with)};
};

Result<Json> open_url(CommandContext& context, OpenUrlArgs args) {
    Result<Scope> scope = scope_for(context);
    if (!scope) return Failure{scope.error()};
    if (Status admitted = check_url(*scope, args.url, args.with); !admitted) {
        return Failure{admitted.error()};
    }
    return open_target(context, args.url, args.with);
}

struct OpenPathArgs {
    std::string path;
    std::optional<std::string> with;
    static constexpr auto keys =
        std::tuple{field("path", &OpenPathArgs::path), optional_field("with", &OpenPathArgs::with)};
};

Result<Json> open_path(CommandContext& context, OpenPathArgs args) {
    Result<Scope> scope = scope_for(context);
    if (!scope) return Failure{scope.error()};
    if (Status admitted = check_path(*scope, args.path, args.with); !admitted) {
        return Failure{admitted.error()};
    }
    return open_target(context, args.path, args.with);
}

struct RevealArgs {
    std::vector<std::string> paths;
    static constexpr auto keys = std::tuple{field("paths", &RevealArgs::paths)};
};

Result<Json> reveal_item_in_dir(CommandContext& context, RevealArgs args) {
    const Status revealed = reveal_items(context.host().desktop(), args.paths);
    if (!revealed) return Failure{revealed.error()};
    return Json();
}

}  // namespace

shell::CommandTable opener_commands() {
    using shell::ByDefault;
    using shell::command;
    using shell::Runs;
    return {
        command<open_url>("open_url", Runs::OnWorker, ByDefault::Allowed),
        command<open_path>("open_path", Runs::OnWorker),
        command<reveal_item_in_dir>("reveal_item_in_dir", Runs::OnWorker, ByDefault::Allowed),
    };
}

}  // namespace velmora::opener
