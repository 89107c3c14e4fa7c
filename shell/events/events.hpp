#pragma once
// Events to the page: the listener registry, and emission to the listeners an event reaches.
// Usable from any thread; every script goes to its web view through the page delivery.
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/message.hpp"
#include "shell/events/event_target.hpp"
#include "shell/events/listener_registry.hpp"
#include "shell/page_delivery.hpp"

namespace velmora::shell {

class Events {
  public:
    explicit Events(PageDelivery& delivery) : m_delivery(delivery) {}

    // Records the listener and creates its entry in the page's listener object.
    std::uint32_t listen(const std::string& webview_label, const std::string& event,
                         const EventTarget& target, std::uint32_t handler);
    void unlisten(const std::string& webview_label, std::string_view event, std::uint32_t id);

    // To every listener (a listener's own target does not narrow an emission to everyone).
    void emit(std::string_view event, const bridge::Json& payload);
    void emit_to(const EventTarget& target, std::string_view event, const bridge::Json& payload);

    bool listens(std::string_view event, const EventTarget& target) const {
        return m_listeners.listens(event, target);
    }
    void forget_webview(const std::string& webview_label) {
        m_listeners.forget_webview(webview_label);
    }
    const ListenerRegistry& listeners() const { return m_listeners; }

  private:
    PageDelivery& m_delivery;
    ListenerRegistry m_listeners;
};

// The script texts, exposed for tests.
std::string listen_script(std::string_view event, std::uint32_t id, const EventTarget& target,
                          std::uint32_t handler);
std::string emit_script(std::string_view event, const std::string& payload_json,
                        const std::vector<std::uint32_t>& ids);
// The same script in the form that a burst of the same emission can share (RepeatableScript).
RepeatableScript repeatable_emit_script(std::string_view event, const std::string& payload_json,
                                        const std::vector<std::uint32_t>& ids);

}  // namespace velmora::shell
