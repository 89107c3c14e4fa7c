// What the core can ask of a window: its geometry, focus and theme, and closing it. GTK works in
// logical pixels; the core sees physical ones.
#include <cmath>

#include "host/gtk/gtk_host.hpp"

namespace velmora::host::gtk {
namespace {

int to_physical(int logical, int scale) {
    return logical * scale;
}

int to_logical(int physical, int scale) {
    return static_cast<int>(std::lround(static_cast<double>(physical) / scale));
}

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

}  // namespace

WindowState::~WindowState() {
    if (content) g_signal_handlers_disconnect_by_data(content.get(), this);
    g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
    if (drag.leave_source != 0) g_source_remove(drag.leave_source);
}

const std::string& NativeWindow::label() const {
    return m_state.label;
}

double NativeWindow::scale_factor() const {
    return gtk_widget_get_scale_factor(GTK_WIDGET(m_state.window));
}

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

Theme NativeWindow::theme() const {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? Theme::Dark : desktop_theme();
}

void NativeWindow::set_inner_size(PhysicalSize size) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_state.window));
    gtk_window_resize(m_state.window, to_logical(size.width, scale),
                      to_logical(size.height, scale));
}

void NativeWindow::set_outer_position(PhysicalPosition position) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_state.window));
    gtk_window_move(m_state.window, to_logical(position.x, scale), to_logical(position.y, scale));
}

void NativeWindow::focus() {
    gtk_window_present(m_state.window);
}

void NativeWindow::close() {
    // The same path as the close button: delete-event, where the page may hold it back.
    gtk_window_close(m_state.window);
}

void NativeWindow::destroy() {
    gtk_widget_destroy(GTK_WIDGET(m_state.window));
}

}  // namespace velmora::host::gtk
