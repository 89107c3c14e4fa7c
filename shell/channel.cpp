/*
 * Stamps each message with the next index, turns it into page script and hands it to the page
 * delivery; text and raw bytes share one path.
 */
#include "shell/channel.hpp"

#include <utility>

#include "bridge/response_channel.hpp"

namespace velmora::shell {

Channel::Channel(std::uint32_t id, std::string webview_label, PageDelivery& delivery,
                 bridge::ChannelDataQueue& queue)
    : m_id(id), m_webview_label(std::move(webview_label)), m_delivery(delivery), m_queue(queue) {}

// The end marker carries the next unused index: after messages 0, 1 and 2 it carries 3.
Channel::~Channel() {
    if (m_abandoned) return;
    m_delivery.evaluate(m_webview_label, bridge::page_channel_end_script(m_id, m_next_index));
}

void Channel::send(const bridge::Json& message) {
    send_json_text(bridge::Reply::dump(message));
}

void Channel::send_json_text(std::string json) {
    deliver(bridge::JsonText{std::move(json)});
}

void Channel::send_raw(bridge::Bytes bytes) {
    deliver(std::move(bytes));
}

void Channel::deliver(bridge::ChannelData message) {
    // Returning before the increment means a dropped message uses up no index.
    if (m_abandoned) return;
    const std::uint32_t index = m_next_index.fetch_add(1);
    m_delivery.evaluate(
        m_webview_label,
        bridge::page_channel_script(m_id, index, std::move(message), m_queue, m_webview_label));
}

}  // namespace velmora::shell
