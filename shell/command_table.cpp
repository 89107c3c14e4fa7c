/*
 * Turns a command table into the handler for one plugin's calls. The handler finds the command by
 * name and runs it at once or on a worker. Either way the invocation moves into a context that
 * lives until the command function returns.
 */
#include "shell/command_table.hpp"

#include <map>
#include <memory>
#include <utility>

#include "shell/channel.hpp"

namespace velmora::shell {

// Members initialise in declaration order, so the name is split out of the request before the
// invocation is moved from.
CommandContext::CommandContext(ShellServices& services, std::string plugin,
                               bridge::Invocation invocation)
    : m_services(services),
      m_plugin(std::move(plugin)),
      m_command(bridge::split_command(invocation.request.command).command),
      m_invocation(std::move(invocation)) {}

// Each call builds a new channel whose indices start at 0, so share one pointer for a stream
// instead of asking again.
std::shared_ptr<Channel> CommandContext::channel(std::uint32_t id) {
    return std::make_shared<Channel>(id, webview_label(), m_services.delivery,
                                     m_services.channel_data);
}

bridge::CommandHandler table_handler(std::string plugin, CommandTable table,
                                     ShellServices& services) {
    auto commands = std::make_shared<std::map<std::string, Command, std::less<>>>();
    for (Command& line : table) {
        std::string name(line.name);
        // When a table repeats a name, the later line wins.
        commands->insert_or_assign(std::move(name), std::move(line));
    }
    return [commands, plugin = std::move(plugin), &services](bridge::Invocation& invocation) {
        const auto found =
            commands->find(bridge::split_command(invocation.request.command).command);
        // Returning false here leaves the invocation unmoved, so the caller still holds it intact.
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

}  // namespace velmora::shell
