#include "bridge/response_channel.hpp"

#include "bridge/callback_script.hpp"
#include "bridge/header_fields.hpp"

namespace velmora::bridge {
namespace {

constexpr std::size_t k_json_inline_limit = 8192;
constexpr std::size_t k_raw_inline_limit = 1024;

std::string fetch_script(std::uint32_t callback, std::uint32_t data_id) {
    const std::string callback_text = std::to_string(callback);
    return "window.__SHELL_INTERNALS__.invoke('" + std::string(k_channel_fetch_command) +
           "', null, {headers: {'" + std::string(k_channel_id_header) + "': '" +
           std::to_string(data_id) +
           "'}}).then((response) => window.__SHELL_INTERNALS__.runCallback(" + callback_text +
           ", response)).catch((error) => console.error(error))";
}

}  // namespace

std::string response_channel_script(std::uint32_t callback, ChannelData body,
                                    ChannelDataQueue& queue) {
    if (const auto* json = std::get_if<JsonText>(&body);
        json && json->text.size() < k_json_inline_limit) {
        return callback_script(callback, json->text);
    }
    if (const auto* raw = std::get_if<Bytes>(&body); raw && raw->size() < k_raw_inline_limit) {
        return "window.__SHELL_INTERNALS__.runCallback(" + std::to_string(callback) +
               ", new Uint8Array(" + byte_array_json(*raw) + ").buffer)";
    }
    return fetch_script(callback, queue.push(std::move(body)));
}

}  // namespace velmora::bridge
