#pragma once
// Every name that passes between the page's script worlds and native code: header fields,
// hidden globals and members, DOM events between the worlds, the one-letter tags of the texts
// they exchange, the command prefix and the endpoint's scheme. The native side uses these
// constants; the bridge's scripts get the same values from `script_names()`, rendered into their
// __TEMPLATE_<name>__ placeholders, so that no name is spelled in two places.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace velmora::bridge {

// Header fields of an endpoint request or reply.
inline constexpr std::string_view k_invoke_key_header = "Shell-Invoke-Key";
inline constexpr std::string_view k_callback_header = "Shell-Callback";
inline constexpr std::string_view k_error_header = "Shell-Error";
inline constexpr std::string_view k_response_header = "Shell-Response";
inline constexpr std::string_view k_channel_id_header = "Shell-Channel-Id";
inline constexpr std::string_view k_body_ticket_header = "Shell-Body-Ticket";

// The page's bridge object (`window.__SHELL_INTERNALS__`) and members of it or of a posted call.
inline constexpr std::string_view k_internals_global = "__SHELL_INTERNALS__";
// The calling document's token: a member of the bridge object and of each posted call.
inline constexpr std::string_view k_document_member = "__SHELL_DOCUMENT__";
// The last member of a posted call, added by the key holder.
inline constexpr std::string_view k_invoke_key_member = "__SHELL_INVOKE_KEY__";
// The option of a posted call that says the endpoint failed in its document.
inline constexpr std::string_view k_endpoint_blocked_option = "customProtocolIpcBlocked";
// Event listeners: the registry native scripts fill, and the dispatch function they call.
inline constexpr std::string_view k_listeners_object_global =
    "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view k_listeners_function_global =
    "__internal_unstable_listeners_function_id__";
inline constexpr std::string_view k_event_plugin_internals_global =
    "__SHELL_EVENT_PLUGIN_INTERNALS__";
// The method of objects that travel as something else; a page channel travels as
// "__CHANNEL__:<callback id>".
inline constexpr std::string_view k_to_ipc_key_member = "__SHELL_TO_IPC_KEY__";
inline constexpr std::string_view k_channel_prefix = "__CHANNEL__:";

// Globals of the bridge's own script world (WebKitGTK), between the web view layer's script and
// the key holder.
inline constexpr std::string_view k_post_to_native_global = "__SHELL_POST_TO_NATIVE__";
inline constexpr std::string_view k_announce_body_tickets_global =
    "__SHELL_ANNOUNCE_BODY_TICKETS__";

// DOM events on `window` between the page's world and the bridge's.
inline constexpr std::string_view k_ipc_post_event = "__SHELL_IPC_POST__";
inline constexpr std::string_view k_bridge_call_event = "__SHELL_BRIDGE_CALL__";
inline constexpr std::string_view k_bridge_body_event = "__SHELL_BRIDGE_BODY__";
inline constexpr std::string_view k_bridge_reply_event = "__SHELL_BRIDGE_REPLY__";
inline constexpr std::string_view k_bridge_reply_body_event = "__SHELL_BRIDGE_REPLY_BODY__";

// The web view's message channel (window.webkit.messageHandlers.<name> on WebKitGTK) and the
// script world in which alone it exists. Character arrays, for the engine's C functions.
inline constexpr char k_message_handler_name[] = "velmora";
inline constexpr char k_bridge_script_world[] = "velmora-bridge";

// Command identifiers: "plugin:<plugin>|<command>", or a bare application command.
inline constexpr std::string_view k_plugin_prefix = "plugin:";
inline constexpr std::string_view k_channel_plugin = "__SHELL_CHANNEL__";
inline constexpr std::string_view k_channel_fetch_command = "plugin:__SHELL_CHANNEL__|fetch";
static_assert(k_channel_fetch_command.starts_with(k_plugin_prefix) &&
              k_channel_fetch_command.substr(k_plugin_prefix.size()).starts_with(k_channel_plugin));

// The endpoint's scheme: ipc://localhost/<command>, or http(s)://ipc.localhost/<command> where
// the engine takes no scheme of its own (WebView2).
inline constexpr char k_endpoint_scheme[] = "ipc";

// A document's token: 32 hex digits, chosen by the bridge's scripts.
inline constexpr std::size_t k_document_token_length = 32;

// The texts the bridge's scripts post to native code (bridge/world_messages.hpp): "D" + seal + a
// document's token, "M" + that token + the page's address + a line break + a message, "T" +
// seal + body tickets, each ending in a comma, "F" + seal + a file drag (WebView2 only).
inline constexpr char k_document_named_tag = 'D';
inline constexpr char k_message_tag = 'M';
inline constexpr char k_body_tickets_tag = 'T';
inline constexpr char k_file_drag_tag = 'F';
// A posted call's reply, brought back by the engine's reply channel for script messages: this
// tag, the kind of its text, the callback, ",", the calling document's token, a line break and
// the text: JSON, the JSON array of a byte reply's bytes, or the id of a body queued for the
// channel-data fetch.
inline constexpr char k_posted_reply_tag = 'M';
inline constexpr char k_posted_json_kind = 'j';
inline constexpr char k_posted_bytes_kind = 'b';
inline constexpr char k_posted_queued_kind = 'q';

// The kinds of a file drag ("F" + seal + kind, then "," + x + "," + y unless it left).
inline constexpr std::string_view k_drag_enter = "enter";
inline constexpr std::string_view k_drag_over = "over";
inline constexpr std::string_view k_drag_drop = "drop";
inline constexpr std::string_view k_drag_leave = "leave";

// A name and its value, for a script placeholder __TEMPLATE_<placeholder>__.
struct ScriptName {
    std::string_view placeholder;
    std::string_view value;
    // Header names are written lower-cased, as fetch and the engine's Headers keep them (HTTP
    // names compare without case).
    bool header = false;
};

// Every name the bridge's scripts use, with the placeholders they are written as. Some pass only
// between the two script worlds (the tags of the calls and replies they hand each other); they
// are here so that both sides read them from one place.
std::span<const ScriptName> script_names();

// The value as the scripts get it: a header name lower-cased.
std::string script_value(const ScriptName& name);

}  // namespace velmora::bridge
