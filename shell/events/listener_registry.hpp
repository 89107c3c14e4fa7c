#pragma once
// The native side's record of the page listeners, per web view. Shared by every thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/events/event_target.hpp"

namespace velmora::shell {

struct Listener {
    std::string event;
    EventTarget target;
    std::uint32_t handler = 0;  // the page's callback identifier
    std::uint32_t id = 0;
};

// The listeners of one web view that an emission reaches, by their identifiers.
struct ReachedListeners {
    std::string webview_label;
    std::vector<std::uint32_t> ids;
};

class ListenerRegistry {
  public:
    // Remembers the listener under a new identifier and returns it.
    std::uint32_t add(const std::string& webview_label, std::string event, EventTarget target,
                      std::uint32_t handler);
    void remove(const std::string& webview_label, std::string_view event, std::uint32_t id);
    // A web view that shows a new document, or is gone, keeps none of its listeners.
    void forget_webview(const std::string& webview_label);

    // Every web view with listeners of `event` that an emission to `target` reaches.
    std::vector<ReachedListeners> reached(std::string_view event, const EventTarget& target) const;
    bool listens(std::string_view event, const EventTarget& target) const;
    std::size_t size() const;

  private:
    std::atomic<std::uint32_t> m_next_id{0};
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Listener>, std::less<>> m_by_webview;
};

}  // namespace velmora::shell
