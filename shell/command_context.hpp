#pragma once
// What a command handler gets besides its arguments: who called, what the permission set granted,
// and the shell's facilities (events, page channels, workers, the caller's window).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/message.hpp"
#include "bridge/router.hpp"
#include "host/window.hpp"
#include "manifest/permissions/access_entry.hpp"
#include "manifest/permissions/permission_gate.hpp"
#include "shell/shell_services.hpp"

namespace velmora::shell {

class Channel;
class ResourceTable;
class MenuBars;

class CommandContext {
  public:
    CommandContext(ShellServices& services, std::string plugin, bridge::Invocation invocation);

    // The command's name as the page called it (after "plugin:<name>|" for plugin commands).
    std::string_view command() const { return m_command; }
    const std::string& plugin() const { return m_plugin; }
    const std::string& webview_label() const { return m_invocation.request.webview_label; }
    // Each window holds one web view, and both carry the same label.
    const std::string& window_label() const { return m_invocation.request.webview_label; }
    const std::string& page_url() const { return m_invocation.request.url; }
    const bridge::Request& request() const { return m_invocation.request; }
    // A handler that hands the body on moves it out from here instead of copying it.
    bridge::Request& request() { return m_invocation.request; }
    const std::vector<manifest::AccessEntry>& granted() const { return m_invocation.granted; }

    // The scopes of the entries that admitted this call, and the plugin's global scope.
    template <class Entry>
    Result<manifest::ScopeLists<Entry>> command_scope(const manifest::EntryReader<Entry>& reader) {
        return m_services.gate.command_scope(m_invocation.granted, reader);
    }
    template <class Entry>
    Result<manifest::ScopeLists<Entry>> global_scope(const manifest::EntryReader<Entry>& reader) {
        return m_services.gate.global_scope(m_plugin, reader);
    }

    Events& events() { return m_services.events; }
    // The page channel `id` of the calling web view; it ends when the last holder lets it go.
    std::shared_ptr<Channel> channel(std::uint32_t id);
    support::WorkerPool& workers() { return m_services.workers; }
    // Where bodies too large for script text wait for the page to fetch them.
    bridge::ChannelDataQueue& channel_data() { return m_services.channel_data; }
    PageDelivery& delivery() { return m_services.delivery; }
    host::Host& host() { return m_services.host; }
    const manifest::AppManifest& manifest() const { return m_services.manifest; }
    // The native objects the calling page holds by resource id.
    ResourceTable& resources() { return m_services.resources; }
    // The menus the windows show as their menu bars. Event-loop thread only.
    MenuBars& menu_bars() { return m_services.menu_bars; }
    const paths::DirectoryEnvironment& directories() const { return m_services.directories; }
    // The calling window, nullptr when it is gone. Event-loop thread only.
    host::Window* window() { return m_services.host.window(window_label()); }

    // Answers the call; the command layer uses it with the handler's result.
    bridge::Responder& responder() { return m_invocation.responder; }

  private:
    ShellServices& m_services;
    std::string m_plugin;
    std::string m_command;
    bridge::Invocation m_invocation;
};

}  // namespace velmora::shell
