#include "bridge/post_message.hpp"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bridge/callback_script.hpp"
#include "bridge/header_fields.hpp"
#include "bridge/input_limits.hpp"
#include "bridge/json_text.hpp"
#include "bridge/response_channel.hpp"

namespace velmora::bridge {
namespace {

const Json* member(const Json& object, std::string_view name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::string in_quotes(std::string_view name) {
    std::string text;
    text.reserve(name.size() + 2);
    text.append(1, '"').append(name).append(1, '"');
    return text;
}

Result<std::string> read_text(Json& message, std::string_view name) {
    const auto found = message.find(name);
    if (found == message.end()) return fail("missing member " + in_quotes(name));
    if (!found->is_string()) return fail("member " + in_quotes(name) + " must be a string");
    return std::move(found->get_ref<std::string&>());
}

Result<std::uint32_t> read_identifier(const Json& message, std::string_view name) {
    const Json* value = member(message, name);
    if (!value) return fail("missing member " + in_quotes(name));
    if (!value->is_number_unsigned() ||
        value->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return fail("member " + in_quotes(name) + " must be an unsigned 32-bit integer");
    }
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
}

Result<Headers> read_headers(Json& options) {
    Headers headers;
    const auto found = options.find("headers");
    if (found == options.end() || found->is_null()) return headers;
    if (!found->is_object()) return fail("member \"options.headers\" must be an object of strings");
    for (auto& [name, value] : found->items()) {
        if (!value.is_string()) {
            return fail("member \"options.headers\" must be an object of strings");
        }
        std::string& text = value.get_ref<std::string&>();
        if (!is_http_token(name) || !is_valid_http_header_value(text)) {
            return fail("invalid header " + json_string_literal(bounded(name)) + " with value " +
                        json_string_literal(bounded(text)));
        }
        headers.push_back({name, std::move(text)});
    }
    return headers;
}

std::string unquoted_name(std::string_view quoted) {
    if (quoted.find('\\') == std::string_view::npos)
        return std::string(quoted.substr(1, quoted.size() - 2));
    return Json::parse(quoted).get<std::string>();
}

// The message without a document for its payload, when its command takes its arguments as
// text: the message is checked and its members located in one pass, the other members (all
// small) are parsed one by one, and the payload's text is set aside. A repeated member counts
// once, with its last value, as in a parsed document. Nothing for any other message, which is
// then parsed whole.
std::optional<Json> read_keeping_payload_text(std::string_view text,
                                              const KeepsJsonText& keeps_json_text,
                                              std::string_view& payload) {
    const auto members = json_object_members(text);
    if (!members) return std::nullopt;
    try {
        std::vector<std::string> names;
        names.reserve(members->size());
        const JsonMember* command = nullptr;
        const JsonMember* payload_member = nullptr;
        for (const JsonMember& member : *members) {
            names.push_back(unquoted_name(member.name));
            if (names.back() == "cmd") command = &member;
            if (names.back() == "payload") payload_member = &member;
        }
        if (!command || !payload_member) return std::nullopt;
        const Json command_name = Json::parse(command->value);
        if (!command_name.is_string() ||
            !keeps_json_text(command_name.get_ref<const std::string&>()))
            return std::nullopt;
        Json message = Json::object();
        for (std::size_t i = 0; i < members->size(); ++i) {
            message[names[i]] = names[i] == "payload" ? Json() : Json::parse((*members)[i].value);
        }
        payload = payload_member->value;
        return message;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

Result<PostedCall> parse_post_message(std::string_view text, std::string page_url,
                                      std::string webview_label,
                                      const KeepsJsonText& keeps_json_text) {
    if (text.size() > k_max_request_bytes) {
        return fail("the message is larger than the limit of " +
                    std::to_string(k_max_request_bytes) + " bytes");
    }
    Json message;
    std::string_view payload_text;
    std::optional<Json> kept = keeps_json_text
                                   ? read_keeping_payload_text(text, keeps_json_text, payload_text)
                                   : std::nullopt;
    if (kept) {
        message = std::move(*kept);
    } else {
        try {
            message = Json::parse(text);
        } catch (const Json::exception& parse_failure) {
            return fail(bounded(parse_failure.what()));
        }
    }
    if (!message.is_object()) return fail("the message must be a JSON object");

    PostedCall call;
    Request& request = call.request;

    auto command = read_text(message, "cmd");
    if (!command) return fail(command.error());
    auto callback = read_identifier(message, "callback");
    if (!callback) return fail(callback.error());
    auto error = read_identifier(message, "error");
    if (!error) return fail(error.error());
    const auto payload = message.find("payload");
    if (payload == message.end()) return fail("missing member \"payload\"");

    bool blocked = false;
    if (const auto options = message.find("options");
        options != message.end() && !options->is_null()) {
        if (!options->is_object()) return fail("member \"options\" must be an object");
        auto headers = read_headers(*options);
        if (!headers) return fail(headers.error());
        request.headers = std::move(headers).value();
        if (const Json* flag = member(*options, "customProtocolIpcBlocked"); flag) {
            if (!flag->is_boolean()) {
                return fail("member \"options.customProtocolIpcBlocked\" must be a boolean");
            }
            blocked = flag->get<bool>();
        }
    }

    auto key = read_text(message, "__SHELL_INVOKE_KEY__");
    if (!key) return fail(key.error());

    request.command = std::move(command).value();
    request.callback = *callback;
    request.error = *error;
    request.url = std::move(page_url);
    if (kept)
        request.body = JsonText{std::string(payload_text)};
    else
        request.body = std::move(*payload);
    request.invoke_key = std::move(key).value();
    request.webview_label = std::move(webview_label);

    call.target.callback = request.callback;
    call.target.error = request.error;
    call.target.webview_label = request.webview_label;
    call.target.channel = (blocked || request.command == k_channel_fetch_command)
                              ? ChannelUse::Forbidden
                              : ChannelUse::Allowed;
    return call;
}

std::string post_message_reply_script(Reply reply, const PostedReplyTarget& target,
                                      ChannelDataQueue& queue) {
    const bool channel = target.channel == ChannelUse::Allowed;
    switch (reply.kind) {
        case Reply::Kind::Failure:
            return callback_script(target.error, reply.json);
        case Reply::Kind::RawSuccess:
            if (channel)
                return response_channel_script(target.callback, std::move(reply.raw), queue,
                                               target.webview_label);
            return callback_script(target.callback, byte_array_json(reply.raw));
        case Reply::Kind::JsonSuccess:
            if (channel && !reply.json.empty() &&
                (reply.json.front() == '{' || reply.json.front() == '[')) {
                return response_channel_script(target.callback, JsonText{std::move(reply.json)},
                                               queue, target.webview_label);
            }
            return callback_script(target.callback, reply.json);
    }
    return callback_script(target.error, json_string_literal("unknown reply kind"));
}

}  // namespace velmora::bridge
