#pragma once
// The native end of a page channel: ordered messages to a callback the page registered with its
// `Channel`. Each message carries the channel's next index, so the page can put messages sent
// from several threads back in order; the end marker goes out when the last holder drops it.
#include <atomic>
#include <cstdint>
#include <string>

#include "bridge/channel_data.hpp"
#include "bridge/message.hpp"
#include "shell/page_delivery.hpp"

namespace velmora::shell {

class Channel {
  public:
    Channel(std::uint32_t id, std::string webview_label, PageDelivery& delivery,
            bridge::ChannelDataQueue& queue);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    std::uint32_t id() const { return m_id; }

    // Callable from any thread.
    void send(const bridge::Json& message);
    void send_json_text(std::string json);
    void send_raw(bridge::Bytes bytes);

    // The page's document is gone: later messages and the end marker go nowhere.
    void abandon() { m_abandoned = true; }

  private:
    void deliver(bridge::ChannelData message);

    const std::uint32_t m_id;
    const std::string m_webview_label;
    PageDelivery& m_delivery;
    bridge::ChannelDataQueue& m_queue;
    std::atomic<std::uint32_t> m_next_index{0};
    std::atomic<bool> m_abandoned{false};
};

}  // namespace velmora::shell
