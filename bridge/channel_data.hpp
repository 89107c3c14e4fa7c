#pragma once
// The channel-data queue: bodies too large for script text wait here, under a data
// identifier, until the page fetches them with the command plugin:__SHELL_CHANNEL__|fetch.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "bridge/message.hpp"
#include "bridge/router.hpp"

namespace velmora::bridge {

inline constexpr std::string_view k_channel_plugin = "__SHELL_CHANNEL__";
inline constexpr std::string_view k_channel_fetch_command = "plugin:__SHELL_CHANNEL__|fetch";

struct JsonText {
    std::string text;
};
// A queued body: JSON text, or raw bytes.
using ChannelData = std::variant<JsonText, Bytes>;

class ChannelDataQueue {
  public:
    // Stores the body under the next data identifier (0, 1, 2, ...) and returns it.
    std::uint32_t push(ChannelData data);
    // Removes and returns the body stored under `id`; each body can be taken once.
    std::optional<ChannelData> take(std::uint32_t id);

  private:
    std::atomic<std::uint32_t> m_next_id{0};
    std::mutex m_mutex;
    std::unordered_map<std::uint32_t, ChannelData> m_entries;
};

// The handler of the plugin __SHELL_CHANNEL__: its one command `fetch` answers with the body
// named by the request header Shell-Channel-Id. The queue must outlive the handler.
CommandHandler channel_fetch_handler(ChannelDataQueue& queue);

}  // namespace velmora::bridge
