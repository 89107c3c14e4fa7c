#include "shell/events/events.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "bridge/json_writer.hpp"
#include "bridge/protocol.hpp"

namespace velmora::shell {
namespace {

std::string json_text(const bridge::Json& value) {
    return bridge::Reply::dump(value);
}

// The core script defines the dispatch function read-only. A document without the page scripts
// has none, and the call fails there without effect: an evaluated script's failure reaches no
// one. A plain call, because a guarded one (`?.` or `&&`) makes every evaluation measurably
// slower, and an emission is one evaluation per web view.
//
// The event and the identifiers go as one JSON array, `[{"event", "payload"}, [ids]]`: a script
// that only calls a function with one JSON value is read by the engine's JSON reader instead of
// being compiled, which is faster for a large payload.
const std::string k_dispatch_open =
    "window." + std::string(bridge::k_listeners_function_global) + "([{\"event\":";
constexpr std::string_view k_payload_open = ",\"payload\":";
constexpr std::string_view k_ids_open = "},[";
constexpr std::string_view k_ids_close = "]";
// A repeat count, when one is written, goes between the two (see RepeatableScript).
constexpr std::string_view k_call_close = "])";
constexpr std::string_view k_close = "]])";

// From this size on an emission's script is queued as a repeatable one: a burst of one payload
// is then carried to the page, and read there, once. Below it the scripts of a burst are joined
// anyway, and comparing them would cost more than it saves.
constexpr std::size_t k_repeatable_bytes = 64 * 1024;

// The longest text the identifiers and the script's end can take.
std::size_t ids_room(std::size_t count) {
    return count * (std::numeric_limits<std::uint32_t>::digits10 + 2) + k_close.size();
}

void append_id_list(std::string& script, const std::vector<std::uint32_t>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i != 0) script.push_back(',');
        char digits[std::numeric_limits<std::uint32_t>::digits10 + 1];
        const auto written = std::to_chars(digits, digits + sizeof digits, ids[i]);
        script.append(digits, written.ptr);
    }
}

void append_ids(std::string& script, const std::vector<std::uint32_t>& ids) {
    append_id_list(script, ids);
    script.append(k_close);
}

// The script up to its payload, which the caller appends, then `k_ids_open`.
std::string emit_script_opening(std::string_view event) {
    std::string script;
    script.append(k_dispatch_open);
    // A name the page could listen to needs no escaping; any other is written as JSON.
    if (check_event_name(event)) {
        script.push_back('"');
        script.append(event);
        script.push_back('"');
    } else {
        script.append(json_text(std::string(event)));
    }
    script.append(k_payload_open);
    return script;
}

}  // namespace

std::string listen_script(std::string_view event, std::uint32_t id, const EventTarget& target,
                          std::uint32_t handler) {
    // The listener object has no prototype, so an event named "__proto__" or "constructor" gets
    // an entry of its own instead of reaching Object.prototype.
    const std::string name = json_text(std::string(event));
    const std::string registry = "window." + std::string(bridge::k_listeners_object_global);
    return "(function () { const listeners = " + registry + " || (" + registry +
           " = Object.create(null)); const byEvent = listeners[" + name + "] || (listeners[" +
           name +
           "] = Object.create(null));"
           " Object.defineProperty(byEvent, " +
           std::to_string(id) + ", { value: { target: " + json_text(to_json(target)) +
           ", handlerId: " + std::to_string(handler) + " }, configurable: true }) })()";
}

std::string emit_script(std::string_view event, const std::string& payload_json,
                        const std::vector<std::uint32_t>& ids) {
    std::string script = emit_script_opening(event);
    script.append(payload_json);
    script.append(k_ids_open);
    append_ids(script, ids);
    return script;
}

RepeatableScript repeatable_emit_script(std::string_view event, const std::string& payload_json,
                                        const std::vector<std::uint32_t>& ids) {
    std::string before = emit_script_opening(event);
    before.append(payload_json);
    before.append(k_ids_open);
    append_id_list(before, ids);
    before.append(k_ids_close);
    return {std::move(before), std::string(k_call_close)};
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
    std::vector<ReachedListeners> reached = m_listeners.reached(event, target);
    if (reached.empty()) return;
    std::size_t room = 0;
    for (const ReachedListeners& webview : reached)
        room = std::max(room, ids_room(webview.ids.size()));
    // Written once for all web views, the payload's JSON straight into it; only the
    // identifiers differ between their scripts.
    std::string head = emit_script_opening(event);
    bridge::append_json(head, payload);
    head.append(k_ids_open);
    for (std::size_t i = 0; i < reached.size(); ++i) {
        std::string script;
        if (i + 1 == reached.size()) {
            script = std::move(head);
        } else {
            script.reserve(head.size() + room);
            script.append(head);
        }
        if (script.size() < k_repeatable_bytes) {
            append_ids(script, reached[i].ids);
            m_delivery.evaluate(std::move(reached[i].webview_label), std::move(script));
            continue;
        }
        append_id_list(script, reached[i].ids);
        script.append(k_ids_close);
        m_delivery.evaluate(std::move(reached[i].webview_label),
                            RepeatableScript{std::move(script), std::string(k_call_close)});
    }
}

}  // namespace velmora::shell
