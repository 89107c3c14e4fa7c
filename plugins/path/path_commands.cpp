#include "plugins/path/path_commands.hpp"

#include <filesystem>

#include "plugins/path/base_directories.hpp"
#include "plugins/path/path_functions.hpp"

namespace velmora::shell {
namespace {

struct PathArgs {
    std::string path;
    static constexpr auto keys = std::tuple{field("path", &PathArgs::path)};
};

struct BasenameArgs {
    std::string path;
    std::optional<std::string> ext;
    static constexpr auto keys =
        std::tuple{field("path", &BasenameArgs::path), optional_field("ext", &BasenameArgs::ext)};
};

struct PathsArgs {
    std::vector<std::string> paths;
    static constexpr auto keys = std::tuple{field("paths", &PathsArgs::paths)};
};

struct DirectoryArgs {
    std::string directory;
    std::optional<std::string> path;
    static constexpr auto keys = std::tuple{field("directory", &DirectoryArgs::directory),
                                            optional_field("path", &DirectoryArgs::path)};
};

Result<Json> basename(CommandContext&, BasenameArgs args) {
    return Json(paths::basename(paths::k_native_style, args.path, args.ext));
}

Result<Json> dirname(CommandContext&, PathArgs args) {
    return Json(paths::dirname(paths::k_native_style, args.path));
}

Result<Json> extname(CommandContext&, PathArgs args) {
    return Json(paths::extname(paths::k_native_style, args.path));
}

Result<Json> is_absolute(CommandContext&, PathArgs args) {
    return Json(paths::is_absolute(paths::k_native_style, args.path));
}

Result<Json> normalize(CommandContext&, PathArgs args) {
    return Json(paths::normalize(paths::k_native_style, args.path));
}

Result<Json> join(CommandContext&, PathsArgs args) {
    return Json(paths::join(paths::k_native_style, args.paths));
}

Result<Json> resolve(CommandContext&, PathsArgs args) {
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    // UTF-8 whatever narrow encoding the standard library assumes for path::string(); the root
    // when the working folder is gone.
    const std::u8string folder = error ? std::u8string(u8"/") : working.u8string();
    return Json(paths::resolve(paths::k_native_style, args.paths,
                               std::string(folder.begin(), folder.end())));
}

// The base directory, with `path` below it when given.
Result<Json> resolve_directory(CommandContext& context, DirectoryArgs args) {
    Result<std::string> base =
        paths::base_directory(paths::k_native_style, args.directory, context.directories());
    if (!base) return Failure{base.error()};
    if (!args.path || args.path->empty()) return Json(*base);
    return Json(paths::join(paths::k_native_style, {*base, *args.path}));
}

}  // namespace

CommandTable path_commands() {
    return {
        command<basename>("basename", ByDefault::Allowed),
        command<dirname>("dirname", ByDefault::Allowed),
        command<extname>("extname", ByDefault::Allowed),
        command<is_absolute>("is_absolute", ByDefault::Allowed),
        command<normalize>("normalize", ByDefault::Allowed),
        command<join>("join", ByDefault::Allowed),
        command<resolve>("resolve", ByDefault::Allowed),
        command<resolve_directory>("resolve_directory", ByDefault::Allowed),
    };
}

}  // namespace velmora::shell
