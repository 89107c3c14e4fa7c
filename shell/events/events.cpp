#include "shell/events/events.hpp"

namespace velmora::shell {
namespace {

std::string json_text(const bridge::Json& value) {
    return bridge::Reply::dump(value);
}

}  // namespace

std::string listen_script(std::string_view event, std::uint32_t id, const EventTarget& target,
                          std::uint32_t handler) {
    // The listener object has no prototype, so an event named "__proto__" or "constructor" gets
    // an entry of its own instead of reaching Object.prototype.
    const std::string name = json_text(std::string(event));
    return "(function () {"
           " const listeners = window.__internal_unstable_listeners_object_id__ ||"
           " (window.__internal_unstable_listeners_object_id__ = Object.create(null));"
           " const byEvent = listeners[" +
           name + "] || (listeners[" + name +
           "] = Object.create(null));"
           " Object.defineProperty(byEvent, " +
           std::to_string(id) + ", { value: { target: " + json_text(to_json(target)) +
           ", handlerId: " + std::to_string(handler) + " }, configurable: true }) })()";
}

std::string emit_script(std::string_view event, const std::string& payload_json,
                        const std::vector<std::uint32_t>& ids) {
    std::string list = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i != 0) list += ',';
        list += std::to_string(ids[i]);
    }
    list += ']';
    // The core script defines the dispatch function read-only; before it exists (a document
    // without the page scripts) the optional call does nothing.
    return "window.__internal_unstable_listeners_function_id__?.({ event: " +
           json_text(std::string(event)) + ", payload: " + payload_json + " }, " + list + ")";
}

std::uint32_t Events::listen(const std::string& webview_label, const std::string& event,
                             const EventTarget& target, std::uint32_t handler) {
    const std::uint32_t id = m_listeners.add(webview_label, event, target, handler);
    m_delivery.evaluate(webview_label, listen_script(event, id, target, handler));
    return id;
}

void Events::unlisten(const std::string& webview_label, std::string_view event, std::uint32_t id) {
    m_listeners.remove(webview_label, event, id);
}

void Events::emit(std::string_view event, const bridge::Json& payload) {
    emit_to(EventTarget::any(), event, payload);
}

void Events::emit_to(const EventTarget& target, std::string_view event,
                     const bridge::Json& payload) {
    const std::vector<ReachedListeners> reached = m_listeners.reached(event, target);
    if (reached.empty()) return;
    const std::string payload_json = json_text(payload);
    for (const ReachedListeners& webview : reached)
        m_delivery.evaluate(webview.webview_label, emit_script(event, payload_json, webview.ids));
}

}  // namespace velmora::shell
