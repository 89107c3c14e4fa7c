#include "bridge/post_message.hpp"

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bridge/callback_script.hpp"
#include "bridge/header_fields.hpp"
#include "bridge/input_limits.hpp"
#include "bridge/json_text.hpp"
#include "bridge/response_channel.hpp"

namespace velmora::bridge {
namespace {

std::string in_quotes(std::string_view name) {
    std::string text;
    text.reserve(name.size() + 2);
    text.append(1, '"').append(name).append(1, '"');
    return text;
}

// The headers object's text, parsed as a document: a repeated name counts once and the names
// come in the document's order.
Result<Headers> read_headers(std::string_view text) {
    Headers headers;
    if (!text.starts_with('{'))
        return fail("member \"options.headers\" must be an object of strings");
    Json object = Json::parse(text);
    for (auto& [name, value] : object.items()) {
        if (!value.is_string()) {
            return fail("member \"options.headers\" must be an object of strings");
        }
        std::string& value_text = value.get_ref<std::string&>();
        if (!is_http_token(name) || !is_valid_http_header_value(value_text)) {
            return fail("invalid header " + json_string_literal(bounded(name)) + " with value " +
                        json_string_literal(bounded(value_text)));
        }
        headers.push_back({name, std::move(value_text)});
    }
    return headers;
}

// A JSON string as it stands in the text, quotes and escapes included, as the text it holds.
std::string string_value(std::string_view quoted) {
    if (quoted.find('\\') == std::string_view::npos)
        return std::string(quoted.substr(1, quoted.size() - 2));
    return Json::parse(quoted).get<std::string>();
}

// The members of a message that is one JSON object, found in one pass over its text without
// building a document for it; a repeated member counts once, with its last value, as in a
// parsed document.
class MessageMembers {
  public:
    static std::optional<MessageMembers> read(std::string_view text) {
        auto members = json_object_members(text);
        if (!members) return std::nullopt;
        MessageMembers found;
        found.m_names.reserve(members->size());
        for (const JsonMember& member : *members)
            found.m_names.push_back(string_value(member.name));
        found.m_members = std::move(*members);
        return found;
    }

    // The value's text, or nothing when the message has no such member.
    std::optional<std::string_view> value(std::string_view name) const {
        for (std::size_t i = m_names.size(); i-- > 0;) {
            if (m_names[i] == name) return m_members[i].value;
        }
        return std::nullopt;
    }

  private:
    std::vector<std::string> m_names;
    std::vector<JsonMember> m_members;
};

Result<std::string> read_text(const MessageMembers& message, std::string_view name) {
    const auto value = message.value(name);
    if (!value) return fail("missing member " + in_quotes(name));
    if (!value->starts_with('"')) return fail("member " + in_quotes(name) + " must be a string");
    return string_value(*value);
}

// Only digits can be an unsigned integer in a parsed document: a sign, a fraction or an
// exponent makes some other kind of number.
Result<std::uint32_t> read_identifier(const MessageMembers& message, std::string_view name) {
    const auto value = message.value(name);
    if (!value) return fail("missing member " + in_quotes(name));
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    if (error != std::errc() || end != value->data() + value->size() || value->starts_with('-') ||
        number > std::numeric_limits<std::uint32_t>::max()) {
        return fail("member " + in_quotes(name) + " must be an unsigned 32-bit integer");
    }
    return static_cast<std::uint32_t>(number);
}

}  // namespace

// Members are located without parsing the message; only the payload and the options are parsed
// into documents, each on its own: a whole parse of a small call's message cost more than the
// rest of its handling.
Result<PostedCall> parse_post_message(std::string_view text, std::string page_url,
                                      std::string webview_label,
                                      const KeepsJsonText& keeps_json_text) {
    if (text.size() > k_max_request_bytes) {
        return fail("the message is larger than the limit of " +
                    std::to_string(k_max_request_bytes) + " bytes");
    }
    std::optional<MessageMembers> found;
    // What the member reader does not take, the parser may (a leading byte order mark, say):
    // such a message is read from the parsed document written out again.
    std::string rewritten;
    try {
        found = MessageMembers::read(text);
        if (!found) {
            const Json document = Json::parse(text);
            if (!document.is_object()) return fail("the message must be a JSON object");
            rewritten = document.dump();
            found = MessageMembers::read(rewritten);
            if (!found) return fail("the message must be a JSON object");
        }
    } catch (const Json::exception& parse_failure) {
        return fail(bounded(parse_failure.what()));
    }
    const MessageMembers& message = *found;

    PostedCall call;
    Request& request = call.request;
    bool blocked = false;
    try {
        auto command = read_text(message, "cmd");
        if (!command) return fail(command.error());
        auto callback = read_identifier(message, "callback");
        if (!callback) return fail(callback.error());
        auto error = read_identifier(message, "error");
        if (!error) return fail(error.error());
        const auto payload = message.value("payload");
        if (!payload) return fail("missing member \"payload\"");

        if (const auto options_text = message.value("options");
            options_text && *options_text != "null") {
            const auto options = MessageMembers::read(*options_text);
            if (!options) return fail("member \"options\" must be an object");
            if (const auto headers_text = options->value("headers");
                headers_text && *headers_text != "null") {
                auto headers = read_headers(*headers_text);
                if (!headers) return fail(headers.error());
                request.headers = std::move(headers).value();
            }
            if (const auto flag = options->value(k_endpoint_blocked_option); flag) {
                if (*flag != "true" && *flag != "false") {
                    return fail("member \"options." + std::string(k_endpoint_blocked_option) +
                                "\" must be a boolean");
                }
                blocked = *flag == "true";
            }
        }

        auto key = read_text(message, k_invoke_key_member);
        if (!key) return fail(key.error());
        if (message.value(k_document_member)) {
            auto document = read_text(message, k_document_member);
            if (!document) return fail(document.error());
            call.target.document = std::move(document).value();
        }

        request.command = std::move(command).value();
        if (keeps_json_text && keeps_json_text(request.command))
            request.body = JsonText{std::string(*payload)};
        else
            request.body = Json::parse(*payload);
        request.callback = *callback;
        request.error = *error;
        request.invoke_key = std::move(key).value();
    } catch (const Json::exception& parse_failure) {
        return fail(bounded(parse_failure.what()));
    }
    request.url = std::move(page_url);
    request.webview_label = std::move(webview_label);

    call.target.callback = request.callback;
    call.target.error = request.error;
    call.target.webview_label = request.webview_label;
    call.target.channel = (blocked || request.command == k_channel_fetch_command)
                              ? ChannelUse::Forbidden
                              : ChannelUse::Allowed;
    return call;
}

namespace {

std::string unguarded_reply_script(Reply reply, const PostedReplyTarget& target,
                                   ChannelDataQueue& queue) {
    const bool channel = target.channel == ChannelUse::Allowed;
    switch (reply.kind) {
        case Reply::Kind::Failure:
            return callback_script(target.error, reply.json);
        case Reply::Kind::RawSuccess:
            if (channel)
                return response_channel_script(target.callback, target.error, std::move(reply.raw),
                                               queue, target.webview_label);
            return callback_script(target.callback, byte_array_json(reply.raw));
        case Reply::Kind::JsonSuccess:
            if (channel && !reply.json.empty() &&
                (reply.json.front() == '{' || reply.json.front() == '[')) {
                return response_channel_script(target.callback, target.error,
                                               JsonText{std::move(reply.json)}, queue,
                                               target.webview_label);
            }
            return callback_script(target.callback, reply.json);
    }
    return callback_script(target.error, json_string_literal("unknown reply kind"));
}

// A reply's text form before its head is written: its kind, the callback it settles, its text.
struct ReplyParts {
    char kind;
    std::uint32_t target;
    std::string text;
};

ReplyParts placed_parts(PlacedBody placed, const PostedReplyTarget& target) {
    switch (placed.place) {
        case PlacedBody::Place::Queued:
            return {k_posted_queued_kind, target.callback, std::to_string(placed.data_id)};
        case PlacedBody::Place::Refused:
            return {k_posted_json_kind, target.error, json_string_literal(k_channel_data_full)};
        case PlacedBody::Place::Inline:
            break;
    }
    if (auto* json = std::get_if<JsonText>(&placed.body))
        return {k_posted_json_kind, target.callback, std::move(json->text)};
    return {k_posted_bytes_kind, target.callback, byte_array_json(std::get<Bytes>(placed.body))};
}

// The same choices as unguarded_reply_script.
ReplyParts reply_parts(Reply reply, const PostedReplyTarget& target, ChannelDataQueue& queue) {
    const bool channel = target.channel == ChannelUse::Allowed;
    switch (reply.kind) {
        case Reply::Kind::Failure:
            return {k_posted_json_kind, target.error, std::move(reply.json)};
        case Reply::Kind::RawSuccess:
            if (channel)
                return placed_parts(
                    place_response_body(std::move(reply.raw), queue, target.webview_label), target);
            return {k_posted_json_kind, target.callback, byte_array_json(reply.raw)};
        case Reply::Kind::JsonSuccess:
            if (channel && !reply.json.empty() &&
                (reply.json.front() == '{' || reply.json.front() == '[')) {
                return placed_parts(place_response_body(JsonText{std::move(reply.json)}, queue,
                                                        target.webview_label),
                                    target);
            }
            return {k_posted_json_kind, target.callback, std::move(reply.json)};
    }
    return {k_posted_json_kind, target.error, json_string_literal("unknown reply kind")};
}

}  // namespace

std::string post_message_reply_text(Reply reply, const PostedReplyTarget& target,
                                    ChannelDataQueue& queue) {
    if (target.document.empty()) return {};
    ReplyParts parts = reply_parts(std::move(reply), target, queue);
    char digits[10];
    const auto written = std::to_chars(digits, digits + sizeof digits, parts.target);
    std::string text;
    text.reserve(4 + sizeof digits + target.document.size() + parts.text.size());
    text.push_back(k_posted_reply_tag);
    text.push_back(parts.kind);
    text.append(digits, written.ptr);
    text.push_back(',');
    text.append(target.document);
    text.push_back('\n');
    text.append(parts.text);
    return text;
}

std::string post_message_reply_script(Reply reply, const PostedReplyTarget& target,
                                      ChannelDataQueue& queue) {
    return document_guarded_script(target.document,
                                   unguarded_reply_script(std::move(reply), target, queue));
}

}  // namespace velmora::bridge
