#include "plugins/app/app_commands.hpp"

#include <velmora/build_config.hpp>

#include <memory>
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
// so only the registrations are kept, until the page removes them or its document goes.
// Event-loop thread only, like the commands that use it.
class AppListeners {
  public:
    void add(const std::string& webview, const std::string& event, std::uint32_t channel) {
        m_channels.insert({webview, event, channel});
    }
    bool remove(const std::string& webview, const std::string& event, std::uint32_t channel) {
        return m_channels.erase({webview, event, channel}) != 0;
    }
    void forget_webview(const std::string& webview) {
        std::erase_if(m_channels, [&](const auto& entry) { return std::get<0>(entry) == webview; });
    }

  private:
    std::set<std::tuple<std::string, std::string, std::uint32_t>> m_channels;
};

struct RegisterArgs {
    std::string event;
    std::uint32_t handler = 0;
    static constexpr auto keys =
        std::tuple{field("event", &RegisterArgs::event),
                   field("handler", &RegisterArgs::handler, bridge::as_channel_id)};
};

struct RemoveArgs {
    std::string event;
    std::uint32_t channel = 0;
    static constexpr auto keys =
        std::tuple{field("event", &RemoveArgs::event), field("channelId", &RemoveArgs::channel)};
};

Result<Json> register_listener(AppListeners& listeners, CommandContext& context,
                               RegisterArgs args) {
    listeners.add(context.webview_label(), args.event, args.handler);
    return Json();
}

Result<Json> remove_listener(AppListeners& listeners, CommandContext& context, RemoveArgs args) {
    if (!listeners.remove(context.webview_label(), args.event, args.channel))
        return fail("no listener for `" + args.event + "` with channel " +
                    std::to_string(args.channel));
    return Json();
}

}  // namespace

Plugin app_plugin() {
    auto listeners = std::make_shared<AppListeners>();
    Plugin plugin;
    plugin.name = "app";
    plugin.commands = {
        command<bundle_type>("bundle_type", ByDefault::Allowed),
        command<identifier>("identifier", ByDefault::Allowed),
        command<name>("name", ByDefault::Allowed),
        command<version>("version", ByDefault::Allowed),
        command<shell_version>("shell_version", ByDefault::Allowed),
        command<register_listener>("register_listener", listeners, ByDefault::Allowed),
        command<remove_listener>("remove_listener", listeners, ByDefault::Allowed),
    };
    plugin.forget_webview = [listeners](const std::string& webview) {
        listeners->forget_webview(webview);
    };
    return plugin;
}

}  // namespace velmora::shell
