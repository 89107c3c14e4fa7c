/*
 * Keeps the listeners in a map from web view label to list, guarded by one mutex, and works out
 * which of them an emission reaches. `reached` copies labels and identifiers out under the lock,
 * so its caller can build and send scripts without holding it.
 */
#include "shell/events/listener_registry.hpp"

#include <algorithm>

namespace velmora::shell {

std::uint32_t ListenerRegistry::add(const std::string& webview_label, std::string event,
                                    EventTarget target, std::uint32_t handler) {
    // The atomic counter needs no lock. Identifiers start at 0 and are shared by all web views, so
    // they do not restart for each label.
    const std::uint32_t id = m_next_id.fetch_add(1);
    std::lock_guard lock(m_mutex);
    m_by_webview[webview_label].push_back(
        Listener{std::move(event), std::move(target), handler, id});
    return id;
}

void ListenerRegistry::remove(const std::string& webview_label, std::string_view event,
                              std::uint32_t id) {
    std::lock_guard lock(m_mutex);
    const auto found = m_by_webview.find(webview_label);
    if (found == m_by_webview.end()) return;
    // Both must match: a right identifier with another event's name removes nothing.
    std::erase_if(found->second, [&](const Listener& listener) {
        return listener.id == id && listener.event == event;
    });
    // Dropping the emptied list keeps only labels that have listeners in the map.
    if (found->second.empty()) m_by_webview.erase(found);
}

void ListenerRegistry::forget_webview(const std::string& webview_label) {
    std::lock_guard lock(m_mutex);
    m_by_webview.erase(webview_label);
}

std::vector<ReachedListeners> ListenerRegistry::reached(std::string_view event,
                                                        const EventTarget& target) const {
    std::vector<ReachedListeners> result;
    std::lock_guard lock(m_mutex);
    for (const auto& [label, listeners] : m_by_webview) {
        ReachedListeners reached{label, {}};
        for (const Listener& listener : listeners) {
            if (listener.event == event && shell::reaches(target, listener.target))
                reached.ids.push_back(listener.id);
        }
        // Each entry returned thus holds at least one identifier, and entries follow the map's
        // label order.
        if (!reached.ids.empty()) result.push_back(std::move(reached));
    }
    return result;
}

bool ListenerRegistry::listens(std::string_view event, const EventTarget& target) const {
    // `reached` takes the mutex, which is not recursive, so it must not be locked here as well.
    return !reached(event, target).empty();
}

std::size_t ListenerRegistry::size() const {
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const auto& entry : m_by_webview) count += entry.second.size();
    return count;
}

}  // namespace velmora::shell
