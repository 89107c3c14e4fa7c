// The native window: every window-record setting that GTK can honour.
#include <cmath>
#include <string>

#include "host/gtk/gtk_host.hpp"

namespace velmora::host::gtk {
namespace {

// Builds a GTK top-level window from a window record and a square RGBA icon, and hands it back
// without showing it. create_native_window checks the icon first, since a bad one ends the
// creation, then applies plain properties through GTK setters and the rest through the helpers
// here. Several helpers return early when the record leaves their setting alone, so GTK's default
// stays. Order matters near the end: the visual for transparency has to be chosen before the frame
// and shadow helpers realise the window.
Status set_icon(GtkWindow* window, const std::vector<std::uint8_t>& rgba, int size) {
    // Size is checked before it is cast, so a negative value never turns into a huge unsigned one.
    // The cast comes first in the product to keep the arithmetic in size_t. A size of 32 needs 32
    // * 32 * 4 = 4096 bytes.
    if (size <= 0 || rgba.size() != static_cast<std::size_t>(size) * size * 4)
        return fail("invalid icon: expected " + std::to_string(size) + " by " +
                    std::to_string(size) + " RGBA pixels, got " + std::to_string(rgba.size()) +
                    " bytes");
    // g_bytes_new copies the pixels, so the icon does not depend on the caller's vector. The
    // pixbuf takes its own reference to the bytes, which is why the local one can be dropped right
    // after.
    GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
    GObjectPtr<GdkPixbuf> icon = GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4));
    g_bytes_unref(bytes);
    // One image serves as both the small and the large icon.
    gtk_window_set_icon(window, icon.get());
    return Ok{};
}

// Picks the monitor to centre on: the one at the record's position if both coordinates are given,
// else the primary, else the first. The result is null when the display has no monitor to offer,
// so callers must check it.
GdkMonitor* monitor_for(const manifest::WindowRecord& record) {
    GdkDisplay* display = gdk_display_get_default();
    if (record.x && record.y) {
        GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, static_cast<int>(*record.x),
                                                               static_cast<int>(*record.y));
        if (monitor) return monitor;
    }
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    return primary ? primary : gdk_display_get_monitor(display, 0);
}

// Centring wins over an explicit position; x and y then merely select the monitor. With one
// coordinate missing and no centring, the window manager places the window.
void place(GtkWindow* window, const manifest::WindowRecord& record) {
    if (record.center) {
        GdkMonitor* monitor = monitor_for(record);
        if (monitor == nullptr) return;
        GdkRectangle area;
        // The work area leaves out panels and docks, and its origin need not be 0,0. For an area
        // at 0,27 of 1920 by 1053 and a window of 800 by 600, the result is x = 560 and y = 27 +
        // 226 = 253.
        gdk_monitor_get_workarea(monitor, &area);
        const int width = static_cast<int>(std::lround(record.width));
        const int height = static_cast<int>(std::lround(record.height));
        gtk_window_move(window, area.x + (area.width - width) / 2,
                        area.y + (area.height - height) / 2);
    } else if (record.x && record.y) {
        gtk_window_move(window, static_cast<int>(*record.x), static_cast<int>(*record.y));
    }
}

// Giving one side of a limit sets the hint for both, so the missing side gets a neutral value: 0
// for a minimum, G_MAXSHORT for a maximum. A minimum width of 400 alone becomes 400 by 0.
void set_size_limits(GtkWindow* window, const manifest::WindowRecord& record) {
    GdkGeometry geometry{};
    int hints = 0;
    if (record.min_width || record.min_height) {
        geometry.min_width = static_cast<int>(record.min_width.value_or(0));
        geometry.min_height = static_cast<int>(record.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (record.max_width || record.max_height) {
        geometry.max_width = static_cast<int>(record.max_width.value_or(G_MAXSHORT));
        geometry.max_height = static_cast<int>(record.max_height.value_or(G_MAXSHORT));
        hints |= GDK_HINT_MAX_SIZE;
    }
    // GDK reads just the geometry fields whose hint bit is set, so a limit that was not given
    // stays out of force.
    if (hints != 0)
        gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));
}

void set_theme(const manifest::WindowRecord& record) {
    if (!record.theme) return;
    // The settings object is shared by the whole process, so one window's theme applies to its
    // siblings too, and their theme handlers are notified of the change.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *record.theme == manifest::Theme::Dark, nullptr);
}

void set_transparency(GtkWindow* window, const manifest::WindowRecord& record) {
    if (!record.transparent) return;
    // An RGBA visual exists only where the screen supports an alpha channel; without one the
    // window stays opaque. A visual set after realising would not reach the existing GdkWindow.
    GdkScreen* screen = gtk_window_get_screen(window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
        gtk_widget_set_visual(GTK_WIDGET(window), visual);
        gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    }
}

// The frame's buttons and functions that the window record turns off. Window managers read these
// as Motif hints; GTK sets them when the window is realised.
void set_frame_functions(GtkWindow* window, const manifest::WindowRecord& record) {
    if (record.maximizable && record.minimizable) return;
    int functions = GDK_FUNC_ALL;  // with ALL set, the other bits name what to take away
    int decorations = GDK_DECOR_ALL;
    if (!record.maximizable) {
        functions |= GDK_FUNC_MAXIMIZE;
        decorations |= GDK_DECOR_MAXIMIZE;
    }
    if (!record.minimizable) {
        functions |= GDK_FUNC_MINIMIZE;
        decorations |= GDK_DECOR_MINIMIZE;
    }
    // The hints are set on the GdkWindow, which does not exist until the widget is realised.
    gtk_widget_realize(GTK_WIDGET(window));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(functions));
    // Setting decorations on a window that was asked to have none would bring its frame back, so
    // this step is skipped there.
    if (record.decorations)
        gdk_window_set_decorations(gdk, static_cast<GdkWMDecoration>(decorations));
}

// X11 has no standard hint for the frame's shadow; compositors of the compton family (picom)
// read _COMPTON_SHADOW.
void set_shadow(GtkWindow* window, const manifest::WindowRecord& record) {
    if (record.shadow) return;
    gtk_widget_realize(GTK_WIDGET(window));
    // For format 32, GDK expects an array of C longs, even where a long has 64 bits; a 32-bit
    // variable would be read past its end.
    const gulong off = 0;
    gdk_property_change(gtk_widget_get_window(GTK_WIDGET(window)),
                        gdk_atom_intern_static_string("_COMPTON_SHADOW"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(&off), 1);
}

// The window's own background, seen where the web view does not cover it (and through a
// transparent web view).
void set_background(GtkWindow* window, const manifest::WindowRecord& record) {
    if (!record.background_color) return;
    const auto& color = *record.background_color;
    GCharPtr css(g_strdup_printf("window { background-color: rgba(%u, %u, %u, %.4f); }", color.red,
                                 color.green, color.blue, color.alpha / 255.0));
    GObjectPtr<GtkCssProvider> provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    if (!gtk_css_provider_load_from_data(provider.get(), css.get(), -1, nullptr)) return;
    // The provider is attached to this window's own style context, so other windows keep their
    // background. The context holds its own reference, which lets the local one go at the end of
    // the function.
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

// On success the caller gets a plain pointer: GTK itself keeps a top-level window alive until it
// is destroyed. On failure nothing is left behind, as the half-built window is destroyed before
// the error is returned.
Result<GtkWindow*> create_native_window(const manifest::WindowRecord& record,
                                        const std::vector<std::uint8_t>& icon_rgba, int icon_size) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (widget == nullptr) return fail("failed to create window");
    GtkWindow* window = GTK_WINDOW(widget);
    if (Status icon = set_icon(window, icon_rgba, icon_size); !icon) {
        gtk_widget_destroy(widget);
        return fail(icon.error());
    }

    gtk_window_set_title(window, record.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(std::lround(record.width)),
                                static_cast<int>(std::lround(record.height)));
    set_size_limits(window, record);
    place(window, record);
    gtk_window_set_resizable(window, record.resizable);
    gtk_window_set_decorated(window, record.decorations);
    gtk_window_set_deletable(window, record.closable);
    gtk_window_set_focus_on_map(window, record.focus);
    gtk_window_set_accept_focus(window, record.focusable);
    gtk_window_set_keep_above(window, record.always_on_top);
    gtk_window_set_keep_below(window, record.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, record.skip_taskbar);
    if (record.visible_on_all_workspaces) gtk_window_stick(window);
    if (record.maximized) gtk_window_maximize(window);
    if (record.fullscreen) gtk_window_fullscreen(window);
    set_theme(record);
    // Must stay ahead of set_frame_functions and set_shadow, both of which may realise the window
    // and so fix its visual.
    set_transparency(window, record);
    set_background(window, record);
    set_frame_functions(window, record);
    set_shadow(window, record);
    return window;
}

}  // namespace velmora::host::gtk
