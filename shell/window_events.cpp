/*
 * Turns the host's window events into named page events with JSON payloads and sends them to the
 * listeners of the window concerned. Close requests take a separate path: hold asks Events whether
 * the page listens, records the window as held and tells the page, returning true when the close
 * has to wait.
 */
#include "shell/window_events.hpp"

namespace velmora::shell {
namespace {

using bridge::Json;
using Kind = host::WindowEvent::Kind;

Json size_json(const host::PhysicalSize& size) {
    return Json{{"width", size.width}, {"height", size.height}};
}

Json position_json(const host::PhysicalPosition& position) {
    return Json{{"x", position.x}, {"y", position.y}};
}

}  // namespace

// The names are string literals, so the string_view in the result stays valid after the event is
// gone.
PageEvent page_event(const host::WindowEvent& event) {
    switch (event.kind) {
        case Kind::Resized:
            return {"shell://resize", size_json(event.size)};
        case Kind::Moved:
            return {"shell://move", position_json(event.position)};
        case Kind::Destroyed:
            return {"shell://destroyed", Json()};
        case Kind::Focused:
            return {"shell://focus", Json()};
        case Kind::Blurred:
            return {"shell://blur", Json()};
        case Kind::ScaleChanged:
            return {"shell://scale-change",
                    Json{{"scaleFactor", event.scale_factor}, {"size", size_json(event.size)}}};
        case Kind::ThemeChanged:
            return {"shell://theme-changed", event.theme == host::Theme::Dark ? "dark" : "light"};
        case Kind::DragEntered:
            return {"shell://drag-enter",
                    Json{{"paths", event.paths}, {"position", position_json(event.position)}}};
        case Kind::DragMoved:
            return {"shell://drag-over", Json{{"position", position_json(event.position)}}};
        case Kind::DragDropped:
            return {"shell://drag-drop",
                    Json{{"paths", event.paths}, {"position", position_json(event.position)}}};
        case Kind::DragLeft:
            return {"shell://drag-leave", Json()};
    }
    // Reached only by a kind without a case above; having no default lets compilers warn when one
    // is missing.
    return {"shell://destroyed", Json()};
}

void emit_window_event(Events& events, const std::string& window_label,
                       const host::WindowEvent& event) {
    PageEvent page = page_event(event);
    events.emit_to(EventTarget::window(window_label), page.name, page.payload);
}

bool CloseRequests::hold(const std::string& window_label) {
    // Tested before the insert, so that a window nobody listens on is not recorded as held.
    if (!m_events.listens(k_close_requested, EventTarget::window(window_label))) return false;
    // insert reports false for a label already present, so a second request is not held and the
    // page is not told again until reset removes the label.
    if (!m_held.insert(window_label).second) return false;
    m_events.emit_to(EventTarget::window(window_label), k_close_requested, bridge::Json());
    return true;
}

}  // namespace velmora::shell
