// Window events for the core, from GTK's signals, and the shell's handling of files dragged in
// from outside: the web view's own drop handling never sees a file drag (so a dropped file never
// navigates the page away); every other drag (text, links, drags inside the page) reaches the
// page as usual.
#include <cctype>
#include <cstring>

#include "host/gtk/gtk_host.hpp"

namespace velmora::host::gtk {
namespace {

// Turns GTK signals into WindowEvent reports, with one WindowState per window as the shared user
// data. Size, position, scale and theme are compared with the last reported value, so repeated
// signals stay silent. A file drag is a small state machine: the first motion asks for the paths,
// their arrival reports the entry, later motions report moves, and a drop asks for the paths
// again. A leave is put off to an idle callback, because a drop may follow it.
// connect_window_events starts it all and needs the state to stay at a fixed address.
constexpr const char* k_uri_list = "text/uri-list";

int scale_of(const WindowState& state) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(state.window));
}

WindowEvent event_of(WindowEvent::Kind kind) {
    WindowEvent event;
    event.kind = kind;
    return event;
}

// --- size, position, scale, focus ------------------------------------------------------------

void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    const PhysicalSize size = state->native.inner_size();
    // GTK also allocates when nothing has changed size. The new size is stored before the report,
    // so an allocation triggered by the callback is compared with the current value.
    if (size == state->reported_size) return;
    state->reported_size = size;
    WindowEvent event = event_of(WindowEvent::Kind::Resized);
    event.size = size;
    state->report(event);
}

// GTK sends configure-event for moves and resizes alike; here just the position is looked at, as
// sizes come from the web view's allocation. Returning FALSE lets GtkWindow's own handler run,
// which it needs to lay out the window.
gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    const PhysicalPosition position = state->native.outer_position();
    if (position != state->reported_position) {
        state->reported_position = position;
        WindowEvent event = event_of(WindowEvent::Kind::Moved);
        event.position = position;
        state->report(event);
    }
    return FALSE;
}

void on_scale_factor(GObject*, GParamSpec*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    const int scale = scale_of(*state);
    if (scale == state->reported_scale) return;
    state->reported_scale = scale;
    WindowEvent event = event_of(WindowEvent::Kind::ScaleChanged);
    event.scale_factor = scale;
    event.size = state->native.inner_size();
    // The event already carries the new physical size. Recording it keeps a following allocation
    // from reporting it again: 800 by 600 logical going from scale 1 to 2 is told once, as 1600 by
    // 1200.
    state->reported_size = event.size;
    state->report(event);
}

gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer data) {
    static_cast<WindowState*>(data)->report(event_of(WindowEvent::Kind::Focused));
    // FALSE passes the event on, since GTK's own focus handling must still run.
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data) {
    static_cast<WindowState*>(data)->report(event_of(WindowEvent::Kind::Blurred));
    return FALSE;
}

void on_theme_setting(GObject*, GParamSpec*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // Two settings lead here, and the effective theme depends on both. Switching between two dark
    // themes changes a setting but not the result, so nothing is reported.
    const Theme theme = state->native.theme();
    if (theme == state->reported_theme) return;
    state->reported_theme = theme;
    WindowEvent event = event_of(WindowEvent::Kind::ThemeChanged);
    event.theme = theme;
    state->report(event);
}

// --- file drags --------------------------------------------------------------------------------

bool offers_files(GdkDragContext* context) {
    // The target list belongs to the drag context and must not be freed, while each name is a
    // fresh string that GCharPtr releases.
    for (GList* item = gdk_drag_context_list_targets(context); item; item = item->next) {
        GCharPtr name(gdk_atom_name(GDK_POINTER_TO_ATOM(item->data)));
        if (name && std::strcmp(name.get(), k_uri_list) == 0) return true;
    }
    return false;
}

// The signals come from the web view, so x and y are logical pixels relative to it. At scale 2,
// 100,50 becomes 200,100.
PhysicalPosition drag_position(const WindowState& state, int x, int y) {
    const int scale = scale_of(state);
    return {x * scale, y * scale};
}

// The idle source has to be removed before the reset wipes its id; otherwise it would still fire,
// possibly into the next drag.
void end_drag(WindowState& state) {
    if (state.drag.leave_source != 0) g_source_remove(state.drag.leave_source);
    state.drag = WindowState::FileDrag{};
}

std::vector<std::string> paths_of(GtkSelectionData* selection) {
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(selection);
    if (uris == nullptr) return paths;
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
        // Only local files have a path; other addresses in the list are left out.
        if (GCharPtr path{g_filename_from_uri(*uri, nullptr, nullptr)})
            paths.emplace_back(path.get());
    }
    g_strfreev(uris);
    return paths;
}

// The request is asynchronous: the answer arrives in on_drag_data_received, for hovering and for
// dropping alike, and the dropping flag tells the two apart.
void request_paths(GtkWidget* widget, GdkDragContext* context, guint time) {
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(k_uri_list), time);
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                        gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // Once a drag is active its targets are not examined again. FALSE leaves the drag to the web
    // view's own handlers.
    if (!state->drag.active && !offers_files(context)) return FALSE;  // the page's own drag
    if (state->drag.leave_source != 0) {
        // Back over the window before the deferred leave ran: the same drag goes on.
        g_source_remove(state->drag.leave_source);
        state->drag.leave_source = 0;
    }
    const PhysicalPosition position = drag_position(*state, x, y);
    if (!state->drag.active) {
        state->drag.active = true;
        state->drag.position = position;
        // drag-enter goes out with the paths, once the drag source has sent them.
        request_paths(widget, context, time);
    } else if (state->drag.entered && position != state->drag.position) {
        state->drag.position = position;
        WindowEvent event = event_of(WindowEvent::Kind::DragMoved);
        event.position = position;
        state->report(event);
    }
    // The drag source waits for an answer to each motion. TRUE then marks this as a drop zone and
    // ends the emission before the web view's own handler.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

gboolean report_leave(gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // Returning G_SOURCE_REMOVE already removes this source, so the id is cleared first to keep
    // end_drag from removing it a second time.
    state->drag.leave_source = 0;
    // A drag that left before its paths arrived was never announced, so its leave is not either.
    if (state->drag.entered) state->report(event_of(WindowEvent::Kind::DragLeft));
    end_drag(*state);
    return G_SOURCE_REMOVE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (!state->drag.active) return;
    // This signal has no return value to stop it, so the emission is cut by name to keep the leave
    // from the web view.
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // GTK sends drag-leave right before drag-drop as well; only a leave that no drop follows
    // within the same turn of the loop is one.
    if (state->drag.leave_source == 0) state->drag.leave_source = g_idle_add(report_leave, state);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                      gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (!state->drag.active) return FALSE;
    // The leave sent just before this drop is cancelled. If it ran, it would reset the drag before
    // the paths arrive, and the drop would be lost.
    if (state->drag.leave_source != 0) {
        g_source_remove(state->drag.leave_source);
        state->drag.leave_source = 0;
    }
    state->drag.dropping = true;
    state->drag.position = drag_position(*state, x, y);
    request_paths(widget, context, time);
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // Data for a drag that is not handled here goes on to the web view untouched.
    if (!state->drag.active) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    if (state->drag.dropping) {
        WindowEvent event = event_of(WindowEvent::Kind::DragDropped);
        event.paths = paths_of(selection);
        event.position = state->drag.position;
        // Tells the source that the drop succeeded and that it must not delete the original files.
        gtk_drag_finish(context, TRUE, FALSE, time);
        // The event holds its own paths and position, so the drag can be cleared before the report
        // and the callback runs with no drag in progress.
        end_drag(*state);
        state->report(event);
        return;
    }
    // A further answer while hovering would announce the same drag twice.
    if (state->drag.entered) return;
    state->drag.entered = true;
    state->drag.paths = paths_of(selection);
    WindowEvent event = event_of(WindowEvent::Kind::DragEntered);
    event.paths = state->drag.paths;
    event.position = state->drag.position;
    state->report(event);
}

// Looks for "dark" anywhere in the name, ignoring case, so "Adwaita-dark" matches. The cast to
// unsigned char is needed because tolower is undefined for negative values, which non-ASCII bytes
// can be.
bool name_says_dark(const char* theme_name) {
    if (theme_name == nullptr) return false;
    std::string name(theme_name);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("dark") != std::string::npos;
}

}  // namespace

Theme desktop_theme() {
    GCharPtr name;
    {
        gchar* raw = nullptr;
        // g_object_get hands over a newly allocated string, which name then owns and frees. A
        // missing name counts as light.
        g_object_get(gtk_settings_get_default(), "gtk-theme-name", &raw, nullptr);
        name.reset(raw);
    }
    return name_says_dark(name.get()) ? Theme::Dark : Theme::Light;
}

void connect_window_events(WindowState& state) {
    GtkWidget* window = GTK_WIDGET(state.window);
    GtkWidget* webview = GTK_WIDGET(state.webview);
    // Scale and theme start from their current values, so a first notification that changes
    // neither stays silent.
    state.reported_scale = gtk_widget_get_scale_factor(window);
    state.reported_theme = state.native.theme();

    // The web view is watched instead of the window because inner_size measures the web view.
    g_signal_connect(webview, "size-allocate", G_CALLBACK(on_size_allocate), &state);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &state);
    g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale_factor), &state);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), &state);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), &state);

    // The settings object outlives the window, so these handlers must be disconnected when the
    // state goes away; the WindowState destructor does that by matching the data pointer.
    GtkSettings* settings = gtk_settings_get_default();
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_setting), &state);
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(on_theme_setting), &state);

    // With this off, file drags go to the web view's own handling like other drags.
    if (state.drag_drop_enabled) {
        g_signal_connect(webview, "drag-motion", G_CALLBACK(on_drag_motion), &state);
        g_signal_connect(webview, "drag-leave", G_CALLBACK(on_drag_leave), &state);
        g_signal_connect(webview, "drag-drop", G_CALLBACK(on_drag_drop), &state);
        g_signal_connect(webview, "drag-data-received", G_CALLBACK(on_drag_data_received), &state);
    }
}

}  // namespace velmora::host::gtk
