#include "bridge/response_channel.hpp"

#include "bridge/callback_script.hpp"
#include "bridge/header_fields.hpp"
#include "bridge/protocol.hpp"

namespace velmora::bridge {
namespace {

// Both limits are exclusive: 8191 bytes of JSON go inline, 8192 are queued. Raw bytes grow when
// written as numbers, since 255 takes three digits and a comma, so 1023 of them can come to about
// 4 KB of script.
constexpr std::size_t k_json_inline_limit = 8192;
constexpr std::size_t k_raw_inline_limit = 1024;

const std::string k_internals = "window." + std::string(k_internals_global);

// `deliver` is an expression of `response`, the fetched body.
std::string fetch_script(std::uint32_t callback, std::uint32_t data_id, std::string_view deliver) {
    const std::string callback_text = std::to_string(callback);
    return k_internals + ".invoke('" + std::string(k_channel_fetch_command) +
           "', null, {headers: {'" + std::string(k_channel_id_header) + "': '" +
           std::to_string(data_id) + "'}}).then((response) => " + k_internals + ".runCallback(" +
           callback_text + ", " + std::string(deliver) +
           ")).catch((error) => console.error(error))";
}

std::string bytes_expression(const Bytes& bytes) {
    // `.buffer` hands the page an ArrayBuffer rather than the typed array around it.
    return "new Uint8Array(" + byte_array_json(bytes) + ").buffer";
}

bool fits_inline(const ChannelData& body) {
    if (const auto* json = std::get_if<JsonText>(&body))
        return json->text.size() < k_json_inline_limit;
    return std::get<Bytes>(body).size() < k_raw_inline_limit;
}

}  // namespace

PlacedBody place_response_body(ChannelData body, ChannelDataQueue& queue,
                               const std::string& webview_label) {
    if (fits_inline(body)) return {PlacedBody::Place::Inline, 0, std::move(body)};
    if (const auto id = queue.push(webview_label, std::move(body)))
        return {PlacedBody::Place::Queued, *id, {}};
    return {PlacedBody::Place::Refused, 0, {}};
}

std::string response_channel_script(std::uint32_t callback, std::uint32_t error, ChannelData body,
                                    ChannelDataQueue& queue, const std::string& webview_label) {
    PlacedBody placed = place_response_body(std::move(body), queue, webview_label);
    switch (placed.place) {
        case PlacedBody::Place::Queued:
            return fetch_script(callback, placed.data_id, "response");
        case PlacedBody::Place::Refused:
            return callback_script(error, json_string_literal(k_channel_data_full));
        case PlacedBody::Place::Inline:
            break;
    }
    if (const auto* json = std::get_if<JsonText>(&placed.body))
        return callback_script(callback, json->text);
    return k_internals + ".runCallback(" + std::to_string(callback) + ", " +
           bytes_expression(std::get<Bytes>(placed.body)) + ")";
}

std::string page_channel_script(std::uint32_t channel, std::uint32_t index, ChannelData message,
                                ChannelDataQueue& queue, const std::string& webview_label) {
    const std::string index_text = std::to_string(index);
    if (!fits_inline(message)) {
        // A message the full queue refuses is written into the script instead: slower for the
        // page, but the channel keeps its order and the page still gets every message.
        if (const auto id = queue.push(webview_label, std::move(message)))
            return fetch_script(channel, *id, "{ message: response, index: " + index_text + " }");
    }
    const std::string expression = std::holds_alternative<JsonText>(message)
                                       ? std::get<JsonText>(message).text
                                       : bytes_expression(std::get<Bytes>(message));
    return k_internals + ".runCallback(" + std::to_string(channel) + ", { message: " + expression +
           ", index: " + index_text + " })";
}

std::string page_channel_end_script(std::uint32_t channel, std::uint32_t next_index) {
    return k_internals + ".runCallback(" + std::to_string(channel) +
           ", { end: true, index: " + std::to_string(next_index) + " })";
}

}  // namespace velmora::bridge
