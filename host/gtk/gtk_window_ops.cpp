// What the core can ask of a window: its geometry, focus and theme, and closing it. GTK works in
// logical pixels; the core sees physical ones.

#include "host/gtk/gtk_host.hpp"
#include "host/window_snapshot.hpp"

namespace velmora::host::gtk {
namespace {

// GTK 3 scale factors are whole numbers, so the product is exact: 800 logical pixels at scale 2
// are 1600 physical ones.
int to_physical(int logical, int scale) {
    return logical * scale;
}

// The outer rectangle in logical pixels, with the window manager's decorations as far as GDK knows
// them. Before the window is realized there is no GDK window to ask, so GTK's own position and
// size stand in, without decorations. Callers scale the result themselves.
GdkRectangle frame_extents(GtkWindow* window) {
    GdkRectangle frame{0, 0, 0, 0};
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
        gdk_window_get_frame_extents(gdk, &frame);
    } else {
        gtk_window_get_position(window, &frame.x, &frame.y);
        gtk_window_get_size(window, &frame.width, &frame.height);
    }
    return frame;
}

// An unrealized window yields no flags at all, so every state test built on this reads false until
// the GDK window exists.
GdkWindowState gdk_state(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

// GDK gives monitor areas in logical pixels of the desktop; every monitor has its own scale.
Monitor describe(GdkMonitor* monitor) {
    GdkRectangle area{0, 0, 0, 0};
    gdk_monitor_get_geometry(monitor, &area);
    // Position and size are both scaled by this monitor's own factor: an area of 1920x1080 at x
    // 1920 with scale 2 is described as 3840x2160 at x 3840.
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // GDK may know no model; a null pointer must not reach the string, so the name is then empty.
    const char* model = gdk_monitor_get_model(monitor);
    return Monitor{model ? model : "",
                   {to_physical(area.width, scale), to_physical(area.height, scale)},
                   {to_physical(area.x, scale), to_physical(area.y, scale)},
                   static_cast<double>(scale)};
}

GdkDisplay* display_of(GtkWindow* window) {
    return gtk_widget_get_display(GTK_WIDGET(window));
}

}  // namespace

// The handlers and timers hold a raw pointer to this record, so each must be gone before its
// memory is; one left connected would run on a destroyed object.
WindowState::~WindowState() {
    if (content) g_signal_handlers_disconnect_by_data(content.get(), this);
    // The web view goes after this record, with the rest of the window's children.
    if (webview) g_signal_handlers_disconnect_by_data(webview, this);
    // The settings object belongs to the whole process and outlives the window, so its handlers
    // would not go away with the widgets.
    g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
    // Zero means nothing is pending. A source that has already ended must have had its id reset to
    // zero, since GLib complains about removing an unknown id.
    if (drag.leave_source != 0) g_source_remove(drag.leave_source);
    if (recovery.retry_source != 0) g_source_remove(recovery.retry_source);
    if (recovery.network_handler != 0)
        g_signal_handler_disconnect(g_network_monitor_get_default(), recovery.network_handler);
}

const std::string& NativeWindow::label() const {
    return m_state.label;
}

WindowSnapshot NativeWindow::snapshot() const {
    return read_snapshot(*this);
}

double NativeWindow::scale_factor() const {
    return gtk_widget_get_scale_factor(GTK_WIDGET(m_state.window));
}

// Measures the web view's allocation when there is one, so that other widgets in the window do not
// count; without one, the whole window is measured.
PhysicalSize NativeWindow::inner_size() const {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_state.window));
    GtkWidget* content = m_state.webview ? GTK_WIDGET(m_state.webview) : GTK_WIDGET(m_state.window);
    return {to_physical(gtk_widget_get_allocated_width(content), scale),
            to_physical(gtk_widget_get_allocated_height(content), scale)};
}

PhysicalSize NativeWindow::outer_size() const {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_state.window));
    const GdkRectangle frame = frame_extents(m_state.window);
    return {to_physical(frame.width, scale), to_physical(frame.height, scale)};
}

// The GDK window's origin on the desktop, without the frame that outer_position() includes. Before
// the window is realized the answer is 0, 0.
PhysicalPosition NativeWindow::inner_position() const {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_state.window));
    int x = 0;
    int y = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_state.window)))
        gdk_window_get_origin(gdk, &x, &y);
    return {to_physical(x, scale), to_physical(y, scale)};
}

PhysicalPosition NativeWindow::outer_position() const {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_state.window));
    const GdkRectangle frame = frame_extents(m_state.window);
    return {to_physical(frame.x, scale), to_physical(frame.y, scale)};
}

bool NativeWindow::is_focused() const {
    return gtk_window_has_toplevel_focus(m_state.window) != FALSE;
}

// A set dark preference decides at once. An unset one does not mean light: the desktop's theme is
// asked instead.
Theme NativeWindow::theme() const {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? Theme::Dark : desktop_theme();
}

std::string NativeWindow::title() const {
    const char* title = gtk_window_get_title(m_state.window);
    return title ? title : "";
}

bool NativeWindow::is_maximized() const {
    return gtk_window_is_maximized(m_state.window) != FALSE;
}

// Reads the state GDK last received, so minimizing done by the window manager is seen as well as
// requests from the program.
bool NativeWindow::is_minimized() const {
    return (gdk_state(m_state.window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool NativeWindow::is_fullscreen() const {
    return (gdk_state(m_state.window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

// This is the widget's shown or hidden flag, not whether the user can see it: a minimized or
// covered window still counts as visible.
bool NativeWindow::is_visible() const {
    return gtk_widget_get_visible(GTK_WIDGET(m_state.window)) != FALSE;
}

bool NativeWindow::is_decorated() const {
    return gtk_window_get_decorated(m_state.window) != FALSE;
}

bool NativeWindow::is_resizable() const {
    return gtk_window_get_resizable(m_state.window) != FALSE;
}

bool NativeWindow::is_maximizable() const {
    // GTK offers maximizing exactly for resizable windows.
    return is_resizable();
}

bool NativeWindow::is_minimizable() const {
    // GTK has no switch for it: every window can be minimized.
    return true;
}

bool NativeWindow::is_closable() const {
    return gtk_window_get_deletable(m_state.window) != FALSE;
}

bool NativeWindow::is_enabled() const {
    return gtk_widget_get_sensitive(GTK_WIDGET(m_state.window)) != FALSE;
}

bool NativeWindow::is_always_on_top() const {
    return (gdk_state(m_state.window) & GDK_WINDOW_STATE_ABOVE) != 0;
}

std::vector<Monitor> NativeWindow::monitors() const {
    GdkDisplay* display = display_of(m_state.window);
    std::vector<Monitor> monitors;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
            monitors.push_back(describe(monitor));
    return monitors;
}

// Without a GDK window there is no place on the desktop to look up, so an unrealized window has no
// current monitor.
std::optional<Monitor> NativeWindow::current_monitor() const {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_state.window));
    if (!gdk) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display_of(m_state.window), gdk);
    if (!monitor) return std::nullopt;
    return describe(monitor);
}

// A desktop need not name a primary monitor; nullopt is then a normal answer, not a failure.
std::optional<Monitor> NativeWindow::primary_monitor() const {
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display_of(m_state.window));
    if (!monitor) return std::nullopt;
    return describe(monitor);
}

// The pointer's place on the desktop, not within the window, scaled by this window's factor: 300,
// 200 at scale 2 becomes 600, 400. A display without a seat or pointer gives the default position.
PhysicalPosition NativeWindow::cursor_position() const {
    GdkDisplay* display = display_of(m_state.window);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return {};
    GdkScreen* screen = nullptr;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_state.window));
    return {to_physical(x, scale), to_physical(y, scale)};
}

// Both calls are only requests to the window manager, so is_maximized() can still report the old
// state right afterwards.
void NativeWindow::toggle_maximize() {
    if (is_maximized()) {
        gtk_window_unmaximize(m_state.window);
    } else {
        gtk_window_maximize(m_state.window);
    }
}

// GTK does the closing later from the event loop, so the window still exists when this returns.
void NativeWindow::close() {
    // The same path as the close button: delete-event, where the page may hold it back.
    gtk_window_close(m_state.window);
}

}  // namespace velmora::host::gtk
