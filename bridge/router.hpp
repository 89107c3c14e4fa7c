#pragma once
// Routing of admitted calls: a plugin command goes to the plugin registered under its name, an
// application command to the command router. Every dispatched call is answered exactly once.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/message.hpp"
#include "manifest/permissions/access_entry.hpp"

namespace velmora::bridge {

// An admitted call on its way to a handler.
struct Invocation {
    Request request;
    Responder responder;
    std::vector<manifest::AccessEntry> granted;
};

// The parts of a command identifier: "plugin:<plugin>|<command>" or a bare application command.
struct CommandName {
    bool is_plugin = false;
    std::string_view plugin;   // plugin commands only
    std::string_view command;  // the command name; for application commands the whole identifier
};
CommandName split_command(std::string_view identifier);

// A handler returns true when it took the call; it then answers it through the responder
// (now or later, from any thread). One that returns false leaves the responder untouched.
using CommandHandler = std::function<bool(Invocation&)>;

class Router {
  public:
    void register_plugin(std::string name, CommandHandler handler);
    void set_command_router(CommandHandler handler);
    bool has_plugin(std::string_view name) const;
    // Large JSON arguments of `command` (the identifier as the page calls it, with "plugin:"
    // and the plugin's name for a plugin's command) reach its handler as JsonText, checked but
    // not parsed: for a command that only hands its arguments on, building a document and
    // writing it back out is most of the cost of a call. Small ones still arrive parsed. Workers
    // read this list, so it is made before the first call.
    void keep_json_text(std::string command);
    bool keeps_json_text(std::string_view command) const;

    void dispatch(Invocation invocation) const;

  private:
    std::map<std::string, CommandHandler, std::less<>> m_plugins;
    CommandHandler m_command_router;
    std::set<std::string, std::less<>> m_json_text_commands;
};

}  // namespace velmora::bridge
