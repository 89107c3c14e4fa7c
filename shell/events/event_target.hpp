#pragma once
// Event names and event targets: who an event is for, and who a listener wants to hear.
#include <string>
#include <string_view>

#include "bridge/message.hpp"
#include "support/result.hpp"

namespace velmora::shell {

struct EventTarget {
    enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
    Kind kind = Kind::Any;
    std::string label;  // every kind but Any and App
    bool operator==(const EventTarget&) const = default;

    static EventTarget any() { return {}; }
    static EventTarget window(std::string label) { return {Kind::Window, std::move(label)}; }
};

// Letters, digits and "-", "/", ":", "_" only; otherwise the failure names the event.
Status check_event_name(std::string_view name);

// { "kind": ..., "label": ... } as the page writes it; a bare text stands for { "kind":
// "AnyLabel", "label": text }.
Result<EventTarget> as_event_target(const bridge::Json& value);
bridge::Json to_json(const EventTarget& target);

// Whether an emission addressed to `emitted` reaches a listener that registered with `listened`.
//
// - A listener for Any hears every emission, and an emission to Any reaches every listener:
//   that is a plain `emit`, and a plain `listen`.
// - AnyLabel on either side matches every labelled kind with the same label (Window, Webview,
//   WebviewWindow and AnyLabel itself).
// - A WebviewWindow is both a window and a web view of that label, so it matches Window and
//   Webview targets of the same label.
// - App matches App only; other labelled kinds match the same kind with the same label.
//
// The listener's own web view does not restrict what it hears: a listener in any web view that
// asks for events of the window "main" hears the events emitted to that window.
bool reaches(const EventTarget& emitted, const EventTarget& listened);

}  // namespace velmora::shell
