#pragma once
// A native window as the core sees it, and the events a window reports. Sizes and positions are
// in physical pixels (logical pixels times the window's scale factor).
#include <optional>
#include <string>
#include <vector>

namespace velmora::host {

struct PhysicalSize {
    int width = 0;
    int height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
    int x = 0;
    int y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

enum class Theme { Light, Dark };

// A monitor of the desktop, its area in physical pixels of the desktop's coordinate space.
struct Monitor {
    std::string name;
    PhysicalSize size;
    PhysicalPosition position;
    double scale_factor = 1.0;
};

// What a window is at one moment.
struct WindowSnapshot {
    // The content area (what the web view covers).
    PhysicalSize inner_size;
    // The window with its frame.
    PhysicalSize outer_size;
    PhysicalPosition inner_position;
    PhysicalPosition outer_position;
    double scale_factor = 1.0;
    bool focused = false;
    Theme theme = Theme::Light;
    std::string title;

    // State as the window manager reports it.
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool visible = false;
    bool decorated = false;
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
    bool closable = false;
    bool enabled = false;
    bool always_on_top = false;
};

// Operations on one window; event-loop thread only. A Window pointer is valid until the window
// is destroyed, so callers ask the host for it again instead of keeping it.
class Window {
  public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;
    virtual WindowSnapshot snapshot() const = 0;

    // The monitors of the window's display, the one holding most of the window, and the one
    // the desktop calls primary (none when it names none).
    virtual std::vector<Monitor> monitors() const = 0;
    virtual std::optional<Monitor> current_monitor() const = 0;
    virtual std::optional<Monitor> primary_monitor() const = 0;
    // The pointer's position on the window's display, physical pixels.
    virtual PhysicalPosition cursor_position() const = 0;

    // Maximizes a window that is not, restores one that is.
    virtual void toggle_maximize() = 0;
    // Asks to close the window as the user's close button does: the page may hold it back.
    virtual void close() = 0;
};

// What happened to a window, reported by the backend on the event-loop thread.
struct WindowEvent {
    enum class Kind {
        Resized,  // size: the new content-area size
        Moved,    // position: the new window position
        Destroyed,
        Focused,
        Blurred,
        ScaleChanged,  // scale_factor, size
        ThemeChanged,  // theme
        DragEntered,   // paths, position
        DragMoved,     // position
        DragDropped,   // paths, position
        DragLeft,
    };
    Kind kind = Kind::Resized;
    PhysicalSize size;
    PhysicalPosition position;  // drags: relative to the content area
    double scale_factor = 1.0;
    Theme theme = Theme::Light;
    std::vector<std::string> paths;
};

}  // namespace velmora::host
