#include "bridge/channel_data.hpp"

#include "bridge/header_fields.hpp"

namespace velmora::bridge {

std::uint32_t ChannelDataQueue::push(ChannelData data) {
    const std::uint32_t id = m_next_id.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard lock(m_mutex);
    m_entries.insert_or_assign(id, std::move(data));
    return id;
}

std::optional<ChannelData> ChannelDataQueue::take(std::uint32_t id) {
    const std::lock_guard lock(m_mutex);
    const auto entry = m_entries.find(id);
    if (entry == m_entries.end()) return std::nullopt;
    ChannelData data = std::move(entry->second);
    m_entries.erase(entry);
    return data;
}

CommandHandler channel_fetch_handler(ChannelDataQueue& queue) {
    return [&queue](Invocation& invocation) {
        if (split_command(invocation.request.command).command != "fetch") return false;
        const Header* header = find_header(invocation.request.headers, k_channel_id_header);
        const auto id = header && is_printable_header_value(header->value)
                            ? parse_decimal_u32(header->value)
                            : std::nullopt;
        if (!id) {
            invocation.responder.reject("missing channel id header");
            return true;
        }
        auto data = queue.take(*id);
        if (!data) {
            invocation.responder.reject("data not found");
            return true;
        }
        if (auto* json = std::get_if<JsonText>(&*data)) {
            invocation.responder.reply(Reply::success_json_text(std::move(json->text)));
        } else {
            invocation.responder.resolve_raw(std::move(std::get<Bytes>(*data)));
        }
        return true;
    };
}

}  // namespace velmora::bridge
