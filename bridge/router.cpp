#include "bridge/router.hpp"

#include <utility>

#include "bridge/protocol.hpp"

namespace velmora::bridge {

CommandName split_command(std::string_view identifier) {
    if (!identifier.starts_with(k_plugin_prefix)) return {false, {}, identifier};

    const std::string_view rest = identifier.substr(k_plugin_prefix.size());
    const std::size_t first_bar = rest.find('|');
    if (first_bar == std::string_view::npos) return {true, rest, {}};

    const std::string_view after_bar = rest.substr(first_bar + 1);
    return {true, rest.substr(0, first_bar), after_bar.substr(0, after_bar.find('|'))};
}

void Router::register_plugin(std::string name, CommandHandler handler) {
    // Registering a name again replaces its handler.
    m_plugins.insert_or_assign(std::move(name), std::move(handler));
}

void Router::set_command_router(CommandHandler handler) {
    m_command_router = std::move(handler);
}

bool Router::has_plugin(std::string_view name) const {
    return m_plugins.contains(name);
}

void Router::keep_json_text(std::string command) {
    m_json_text_commands.insert(std::move(command));
}

bool Router::keeps_json_text(std::string_view command) const {
    return m_json_text_commands.contains(command);
}

void Router::dispatch(Invocation invocation) const {
    const CommandName name = split_command(invocation.request.command);
    // A handler may move the request out of the invocation, so the texts for the "not found"
    // replies are copied before it runs.
    if (name.is_plugin) {
        const auto plugin = m_plugins.find(name.plugin);
        if (plugin == m_plugins.end()) {
            invocation.responder.reject("plugin " + std::string(name.plugin) + " not found");
            return;
        }
        std::string not_found = "Command " + std::string(name.command) + " not found";
        // Calling an empty std::function would throw, so it is tested first and answered like a
        // handler that declined.
        if (!plugin->second || !plugin->second(invocation)) invocation.responder.reject(not_found);
        return;
    }

    std::string not_found = "Command " + invocation.request.command + " not found";
    if (!m_command_router || !m_command_router(invocation)) invocation.responder.reject(not_found);
}

}  // namespace velmora::bridge
