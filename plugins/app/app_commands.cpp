#include "plugins/app/app_commands.hpp"

#include <velmora/build_config.hpp>

#include <mutex>
#include <set>
#include <tuple>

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

// The page's listeners for application events, by web view, event and channel. Nothing on this
// desktop raises application events (they are the mobile platforms' back button and the like),
// so only the registrations are kept; the page's channels stay open until it removes them.
class AppListeners {
  public:
    void add(const std::string& webview, const std::string& event, std::uint32_t channel) {
        const std::scoped_lock lock(m_mutex);
        m_channels.insert({webview, event, channel});
    }
    bool remove(const std::string& webview, const std::string& event, std::uint32_t channel) {
        const std::scoped_lock lock(m_mutex);
        return m_channels.erase({webview, event, channel}) != 0;
    }

  private:
    std::mutex m_mutex;
    std::set<std::tuple<std::string, std::string, std::uint32_t>> m_channels;
};

AppListeners& app_listeners() {
    static AppListeners listeners;
    return listeners;
}

struct RegisterArgs {
    std::string event;
    std::uint32_t handler = 0;
    static constexpr auto keys =
        std::tuple{field("event", &RegisterArgs::event, bridge::as_string),
                   field("handler", &RegisterArgs::handler, bridge::as_channel_id)};
};

struct RemoveArgs {
    std::string event;
    std::uint32_t channel = 0;
    static constexpr auto keys =
        std::tuple{field("event", &RemoveArgs::event, bridge::as_string),
                   field("channelId", &RemoveArgs::channel, bridge::as_u32)};
};

Result<Json> register_listener(CommandContext& context, RegisterArgs args) {
    app_listeners().add(context.webview_label(), args.event, args.handler);
    return Json();
}

Result<Json> remove_listener(CommandContext& context, RemoveArgs args) {
    if (!app_listeners().remove(context.webview_label(), args.event, args.channel))
        return fail("no listener for `" + args.event + "` with channel " +
                    std::to_string(args.channel));
    return Json();
}

}  // namespace

CommandTable app_commands() {
    return {
        command<bundle_type>("bundle_type"),
        command<identifier>("identifier"),
        command<name>("name"),
        command<version>("version"),
        command<shell_version>("shell_version"),
        command<register_listener>("register_listener"),
        command<remove_listener>("remove_listener"),
    };
}

}  // namespace velmora::shell
