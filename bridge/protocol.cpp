#include "bridge/protocol.hpp"

#include <array>
#include <cctype>

namespace velmora::bridge {
namespace {

constexpr std::string_view tag(const char& letter) {
    return {&letter, 1};
}

// The calls the page's world hands the key holder (in `k_bridge_call_event`): "E" + the fields
// of an endpoint call + a line break + its text body, or "e" + the fields with the body in
// `k_bridge_body_event`; "C" + a message for the channel; "P" + a message without its payload +
// a line break + the payload, or "p" + the message with the payload in `k_bridge_body_event`.
constexpr char k_endpoint_call_tag = 'E';
constexpr char k_endpoint_head_tag = 'e';
constexpr char k_channel_call_tag = 'C';
constexpr char k_channel_payload_tag = 'P';
constexpr char k_channel_head_tag = 'p';
// The replies the key holder hands back (in `k_bridge_reply_event`): "R" + kind + id + "," +
// target + a line break + the body, or "r" + the same head with the body in
// `k_bridge_reply_body_event`; the kind is "j" for JSON, "t" for text.
constexpr char k_reply_tag = 'R';
constexpr char k_reply_head_tag = 'r';
constexpr char k_json_kind = 'j';
constexpr char k_text_kind = 't';

constexpr auto k_script_names = std::to_array<ScriptName>({
    {"invoke_key_header", k_invoke_key_header, true},
    {"callback_header", k_callback_header, true},
    {"error_header", k_error_header, true},
    {"response_header", k_response_header, true},
    {"body_ticket_header", k_body_ticket_header, true},
    {"internals_global", k_internals_global},
    {"document_member", k_document_member},
    {"invoke_key_member", k_invoke_key_member},
    {"endpoint_blocked_option", k_endpoint_blocked_option},
    {"listeners_object_global", k_listeners_object_global},
    {"listeners_function_global", k_listeners_function_global},
    {"event_plugin_internals_global", k_event_plugin_internals_global},
    {"to_ipc_key_member", k_to_ipc_key_member},
    {"channel_prefix", k_channel_prefix},
    {"channel_fetch_command", k_channel_fetch_command},
    {"channel_id_header", k_channel_id_header},
    {"post_to_native_global", k_post_to_native_global},
    {"announce_body_tickets_global", k_announce_body_tickets_global},
    {"ipc_post_event", k_ipc_post_event},
    {"bridge_call_event", k_bridge_call_event},
    {"bridge_body_event", k_bridge_body_event},
    {"bridge_reply_event", k_bridge_reply_event},
    {"bridge_reply_body_event", k_bridge_reply_body_event},
    {"plugin_prefix", k_plugin_prefix},
    {"endpoint_scheme", k_endpoint_scheme},
    {"document_named_tag", tag(k_document_named_tag)},
    {"message_tag", tag(k_message_tag)},
    {"body_tickets_tag", tag(k_body_tickets_tag)},
    {"file_drag_tag", tag(k_file_drag_tag)},
    {"posted_reply_tag", tag(k_posted_reply_tag)},
    {"posted_json_kind", tag(k_posted_json_kind)},
    {"posted_bytes_kind", tag(k_posted_bytes_kind)},
    {"posted_queued_kind", tag(k_posted_queued_kind)},
    {"drag_enter", k_drag_enter},
    {"drag_over", k_drag_over},
    {"drag_drop", k_drag_drop},
    {"drag_leave", k_drag_leave},
    {"endpoint_call_tag", tag(k_endpoint_call_tag)},
    {"endpoint_head_tag", tag(k_endpoint_head_tag)},
    {"channel_call_tag", tag(k_channel_call_tag)},
    {"channel_payload_tag", tag(k_channel_payload_tag)},
    {"channel_head_tag", tag(k_channel_head_tag)},
    {"reply_tag", tag(k_reply_tag)},
    {"reply_head_tag", tag(k_reply_head_tag)},
    {"json_kind", tag(k_json_kind)},
    {"text_kind", tag(k_text_kind)},
});

}  // namespace

std::span<const ScriptName> script_names() {
    return k_script_names;
}

std::string script_value(const ScriptName& name) {
    std::string value(name.value);
    if (name.header)
        for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value;
}

}  // namespace velmora::bridge
