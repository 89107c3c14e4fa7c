/*
 * Holds bodies between a push from native code and the page's fetch, keyed by identifier and
 * checked against the web view label. A per-label byte count rises in push, falls in take and is
 * erased with the entries when a document or web view goes. One mutex guards the entries, the
 * counts and the set of closed labels, so they change together. The fetch handler takes a body out
 * and answers with it as JSON or raw bytes.
 */
#include "bridge/channel_data.hpp"

#include <vector>

#include "bridge/header_fields.hpp"

namespace velmora::bridge {
namespace {

std::size_t size_of(const ChannelData& data) {
    if (const auto* json = std::get_if<JsonText>(&data)) return json->text.size();
    return std::get<Bytes>(data).size();
}

}  // namespace

std::optional<std::uint32_t> ChannelDataQueue::push(const std::string& webview_label,
                                                    ChannelData&& data) {
    // Measured before the body is moved into its entry.
    const std::size_t bytes = size_of(data);
    const std::lock_guard lock(m_mutex);
    // The identifier is used up even if the body is then refused, so stored identifiers can have
    // gaps.
    const std::uint32_t id = m_next_id.fetch_add(1, std::memory_order_relaxed);
    // Its script goes nowhere: the web view is gone.
    if (m_closed.contains(webview_label)) return id;
    std::size_t& held = m_held_bytes[webview_label];
    // Written as a subtraction because held plus bytes could overflow; held never exceeds the
    // maximum, so this cannot wrap. With a maximum of 100 and 70 held, 30 bytes fit and 31 are
    // refused, before data is moved from.
    if (bytes > m_max_document_bytes - held) return std::nullopt;
    held += bytes;
    m_entries.insert_or_assign(id, Entry{webview_label, std::move(data)});
    return id;
}

std::optional<ChannelData> ChannelDataQueue::take(std::uint32_t id,
                                                  std::string_view webview_label) {
    const std::lock_guard lock(m_mutex);
    const auto entry = m_entries.find(id);
    // Another web view's identifier looks the same as an unknown one, and the body stays for its
    // owner.
    if (entry == m_entries.end() || entry->second.webview_label != webview_label)
        return std::nullopt;
    ChannelData data = std::move(entry->second.data);
    m_entries.erase(entry);
    // Measures the local data, since the entry it was moved from is already erased.
    if (const auto held = m_held_bytes.find(std::string(webview_label)); held != m_held_bytes.end())
        held->second -= size_of(data);
    return data;
}

void ChannelDataQueue::document_committed(std::string_view webview_label) {
    // Declared outside the locked block so that it is destroyed after the lock is released.
    std::vector<ChannelData> dropped;
    {
        const std::lock_guard lock(m_mutex);
        // Without this, push would go on discarding bodies for a label that is in use again.
        if (const auto closed = m_closed.find(webview_label); closed != m_closed.end())
            m_closed.erase(closed);
        dropped = take_entries_of(webview_label);
    }
}

void ChannelDataQueue::webview_closed(std::string_view webview_label) {
    std::vector<ChannelData> dropped;
    {
        const std::lock_guard lock(m_mutex);
        // Marked under the same lock as the drop, so no push can store a body between the two.
        m_closed.emplace(webview_label);
        dropped = take_entries_of(webview_label);
    }
}

std::size_t ChannelDataQueue::size() const {
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

// The caller must hold m_mutex, which is not recursive and so cannot be locked again here. Scans
// the entries of all web views.
std::vector<ChannelData> ChannelDataQueue::take_entries_of(std::string_view webview_label) {
    if (const auto held = m_held_bytes.find(std::string(webview_label)); held != m_held_bytes.end())
        m_held_bytes.erase(held);
    // Moved out so that large bodies are freed after the lock is released.
    std::vector<ChannelData> taken;
    std::erase_if(m_entries, [&](auto& entry) {
        if (entry.second.webview_label != webview_label) return false;
        taken.push_back(std::move(entry.second.data));
        return true;
    });
    return taken;
}

CommandHandler channel_fetch_handler(ChannelDataQueue& queue) {
    return [&queue](Invocation& invocation) {
        if (split_command(invocation.request.command).command != "fetch") return false;
        const Header* header = find_header(invocation.request.headers, k_channel_id_header);
        // A missing, unprintable or unparsable value ends in the same rejection.
        const auto id = header && is_printable_header_value(header->value)
                            ? parse_decimal_u32(header->value)
                            : std::nullopt;
        if (!id) {
            invocation.responder.reject("missing channel id header");
            return true;
        }
        // The body leaves the queue here, before the reply is sent, so a second fetch of the same
        // identifier is rejected.
        auto data = queue.take(*id, invocation.request.webview_label);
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
