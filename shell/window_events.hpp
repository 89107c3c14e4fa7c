#pragma once
// What the page hears of its window: the shell's window events, and the close request.
#include <set>
#include <string>
#include <string_view>

#include "bridge/message.hpp"
#include "host/window.hpp"
#include "shell/events/events.hpp"

namespace velmora::shell {

inline constexpr std::string_view k_close_requested = "shell://close-requested";

struct PageEvent {
    std::string_view name;
    bridge::Json payload;
};

// The event and payload for a window event; sizes and positions stay in physical pixels.
PageEvent page_event(const host::WindowEvent& event);

// Sends window events to the listeners of their window.
void emit_window_event(Events& events, const std::string& window_label,
                       const host::WindowEvent& event);

// Decides whether a request to close a window is held back. It is held while the page listens
// for the close request on that window, and the page is told. The page cannot close its window
// itself (the permission set refuses the window's close and destroy), so only the first request
// is held: a second one while the first is held closes the window, and the user can always end
// the application. Event-loop thread only.
class CloseRequests {
  public:
    explicit CloseRequests(Events& events) : m_events(events) {}

    bool hold(const std::string& window_label);
    // A new document in the window starts afresh: its first close request may be held again.
    void reset(const std::string& window_label) { m_held.erase(window_label); }

  private:
    Events& m_events;
    std::set<std::string, std::less<>> m_held;
};

}  // namespace velmora::shell
