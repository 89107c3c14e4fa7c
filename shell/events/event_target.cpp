/*
 * Reads, writes and matches event targets, and checks event names. `as_event_target` and `to_json`
 * share one table of kind names, and `is_labelled` tells both which kinds carry a label. `reaches`
 * sets the target of an emission against that of a listener and gives the same answer when the two
 * are swapped.
 */
#include "shell/events/event_target.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "bridge/arguments.hpp"
#include "bridge/input_limits.hpp"

namespace velmora::shell {
namespace {

using Kind = EventTarget::Kind;

// Each `Kind` must have an entry, because `to_json` uses the search result without testing for the
// end. The array size has to grow with a new kind.
constexpr std::array<std::pair<Kind, std::string_view>, 6> k_kind_names{{
    {Kind::Any, "Any"},
    {Kind::AnyLabel, "AnyLabel"},
    {Kind::App, "App"},
    {Kind::Window, "Window"},
    {Kind::Webview, "Webview"},
    {Kind::WebviewWindow, "WebviewWindow"},
}};

bool is_labelled(Kind kind) {
    return kind != Kind::Any && kind != Kind::App;
}

// Plain ASCII ranges keep the answer independent of the locale and refuse the bytes of non-ASCII
// UTF-8 letters.
bool allowed_in_event_name(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
}

}  // namespace

// An empty name passes, since `all_of` holds for an empty range.
Status check_event_name(std::string_view name) {
    if (std::all_of(name.begin(), name.end(), allowed_in_event_name)) return Ok{};
    return fail("only alphanumeric, '-', '/', ':', '_' permitted for event names: " +
                bridge::bounded(name));
}

Result<EventTarget> as_event_target(const bridge::Json& value) {
    if (value.is_string()) return EventTarget{Kind::AnyLabel, value.get<std::string>()};
    if (!value.is_object()) return bridge::type_mismatch(value, "an event target");
    const auto kind_member = value.find("kind");
    if (kind_member == value.end() || !kind_member->is_string())
        return fail("missing field `kind` of the event target");
    const std::string& kind_name = kind_member->get_ref<const std::string&>();
    const auto kind = std::find_if(k_kind_names.begin(), k_kind_names.end(),
                                   [&](const auto& entry) { return entry.second == kind_name; });
    if (kind == k_kind_names.end())
        return fail("unknown event target kind `" + bridge::bounded(kind_name) +
                    "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
                    "`WebviewWindow`");
    EventTarget target{kind->first, {}};
    // A `label` sent with Any or App is ignored and the target's own stays empty.
    if (is_labelled(target.kind)) {
        const auto label = value.find("label");
        if (label == value.end() || !label->is_string())
            return fail("missing field `label` of the event target");
        target.label = label->get<std::string>();
    }
    return target;
}

bridge::Json to_json(const EventTarget& target) {
    const auto name = std::find_if(k_kind_names.begin(), k_kind_names.end(),
                                   [&](const auto& entry) { return entry.first == target.kind; });
    bridge::Json json{{"kind", name->second}};
    if (is_labelled(target.kind)) json["label"] = target.label;
    return json;
}

bool reaches(const EventTarget& emitted, const EventTarget& listened) {
    if (emitted.kind == Kind::Any || listened.kind == Kind::Any) return true;
    // This must precede the label comparison: App carries no meaningful label, so only the kinds
    // count.
    if (emitted.kind == Kind::App || listened.kind == Kind::App)
        return emitted.kind == listened.kind;
    if (emitted.label != listened.label) return false;
    if (emitted.kind == listened.kind) return true;
    if (emitted.kind == Kind::AnyLabel || listened.kind == Kind::AnyLabel) return true;
    // The labels are equal here and the kinds are two different ones of Window, Webview and
    // WebviewWindow. Window "main" and Webview "main" therefore do not match, while WebviewWindow
    // "main" matches either.
    return emitted.kind == Kind::WebviewWindow || listened.kind == Kind::WebviewWindow;
}

}  // namespace velmora::shell
