// Zooming the page from the keyboard (Ctrl with +, - or 0) and with Ctrl and the mouse wheel,
// when the window record turns zoom hotkeys on. WebKitGTK has no such shortcuts of its own.
#include <algorithm>

#include "host/gtk/gtk_host.hpp"

namespace velmora::host::gtk {
namespace {

// Changes the web view's zoom level in steps of one factor, from key presses and wheel turns made
// with Ctrl held. Both handlers go through zoom_by, which keeps the level in range; resetting sets
// 1.0 directly. Handled events are consumed, and the others go on to the page.
constexpr double k_step = 1.1;
constexpr double k_min_zoom = 0.25;
constexpr double k_max_zoom = 5.0;

// Steps multiply, so 1.0 goes to 1.1 and then 1.21, and the inverse factor undoes a step. At the
// limits it does not: 4.9 is clamped to 5.0 on the way up and comes back as about 4.55.
void zoom_by(WebKitWebView* webview, double factor) {
    const double level = webkit_web_view_get_zoom_level(webview) * factor;
    webkit_web_view_set_zoom_level(webview, std::clamp(level, k_min_zoom, k_max_zoom));
}

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
    // The mask drops lock keys such as Caps Lock, and the comparison then demands Ctrl with no
    // other modifier.
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
    auto* webview = WEBKIT_WEB_VIEW(widget);
    switch (event->keyval) {
        case GDK_KEY_plus:
        // Covers layouts where plus shares a key with equals and needs Shift.
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            zoom_by(webview, k_step);
            return TRUE;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract:
            zoom_by(webview, 1 / k_step);
            return TRUE;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
            webkit_web_view_set_zoom_level(webview, 1.0);
            return TRUE;
        default:
            return FALSE;
    }
}

gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer) {
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) dy = -1;
    if (event->direction == GDK_SCROLL_DOWN) dy = 1;
    // Just the sign of a smooth delta counts, so a small touchpad movement zooms by a full step.
    // Horizontal scrolling leaves dy at 0 and passes through.
    if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
    if (dy == 0) return FALSE;
    zoom_by(WEBKIT_WEB_VIEW(widget), dy < 0 ? k_step : 1 / k_step);
    return TRUE;
}

}  // namespace

void connect_zoom_hotkeys(WebKitWebView* webview, bool enabled) {
    if (!enabled) return;
    g_signal_connect(webview, "key-press-event", G_CALLBACK(on_key_press), nullptr);
    g_signal_connect(webview, "scroll-event", G_CALLBACK(on_scroll), nullptr);
}

}  // namespace velmora::host::gtk
