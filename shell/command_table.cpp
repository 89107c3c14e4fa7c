/*
 * Builds one bridge::CommandHandler from a list of command lines and gives it to the router. A
 * routing function first tells the router which commands take their JSON as text, then moves the
 * table into the handler. On a call the handler looks the command up, wraps the invocation in a
 * CommandContext and runs the line, either in place or in a worker task.
 */
#include "shell/command_table.hpp"

#include <map>
#include <memory>
#include <utility>

#include "bridge/protocol.hpp"
#include "manifest/permissions/permission_gate.hpp"
#include "shell/channel.hpp"

namespace velmora::shell {

// m_command is read from the invocation before m_invocation moves it away. This holds because the
// class declares m_command first; members are initialised in declaration order, whatever the order
// written here.
CommandContext::CommandContext(ShellServices& services, std::string plugin,
                               bridge::Invocation invocation)
    : m_services(services),
      m_plugin(std::move(plugin)),
      m_command(bridge::split_command(invocation.request.command).command),
      m_invocation(std::move(invocation)) {}

std::shared_ptr<Channel> CommandContext::channel(std::uint32_t id) {
    return std::make_shared<Channel>(id, webview_label(), m_services.delivery,
                                     m_services.channel_data);
}

bridge::CommandHandler table_handler(std::string plugin, CommandTable table,
                                     ShellServices& services) {
    auto commands = std::make_shared<std::map<std::string, Command, std::less<>>>();
    for (Command& line : table) {
        std::string name(line.name);
        // A name listed twice keeps its later line. The key is copied out above because the line
        // itself is moved here.
        commands->insert_or_assign(std::move(name), std::move(line));
    }
    return [commands, plugin = std::move(plugin), &services](bridge::Invocation& invocation) {
        const auto found =
            commands->find(bridge::split_command(invocation.request.command).command);
        // Nothing has been moved yet, so a caller that gets false still holds the whole
        // invocation.
        if (found == commands->end()) return false;
        const Command& line = found->second;
        if (line.runs == Runs::OnEventLoop) {
            CommandContext context(services, plugin, std::move(invocation));
            line.run(context, context.request().body);
            return true;
        }
        // The table outlives every task: the router holds this handler for the process's life.
        services.workers.submit(
            [&line, &services, plugin,
             call = std::make_shared<bridge::Invocation>(std::move(invocation))]() mutable {
                CommandContext context(services, plugin, std::move(*call));
                line.run(context, context.request().body);
            });
        return true;
    };
}

namespace {

// `prefix` is what the page writes before a line's name.
void keep_json_text(bridge::Router& router, std::string_view prefix, const CommandTable& table) {
    for (const Command& line : table)
        if (line.body == BodyForm::JsonText)
            router.keep_json_text(std::string(prefix) + std::string(line.name));
}

}  // namespace

void route_plugin(bridge::Router& router, std::string name, CommandTable table,
                  ShellServices& services) {
    // Reads the table before table_handler takes it. A line `get` of a plugin `store` is announced
    // as `plugin:store|get`.
    keep_json_text(router, std::string(bridge::k_plugin_prefix) + name + "|", table);
    bridge::CommandHandler handler = table_handler(name, std::move(table), services);
    router.register_plugin(std::move(name), std::move(handler));
}

void route_application_commands(bridge::Router& router, CommandTable table,
                                ShellServices& services) {
    keep_json_text(router, "", table);
    router.set_command_router(
        table_handler(std::string(manifest::k_app_scope_key), std::move(table), services));
}

}  // namespace velmora::shell
