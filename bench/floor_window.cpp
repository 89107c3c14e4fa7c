// The start-up floor: the least a GTK 3 + WebKitGTK program must do to show a page.
// The start-up benchmark compares velmora-app against this, so it stays bare on purpose:
// the default web context, one window, one web view, no scripts and no message handlers.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <url>\n", argc > 0 ? argv[0] : "floor_window");
        return 2;
    }
    gtk_init(&argc, &argv);

    // GTK owns the toplevel and the window owns its child, so destroying the window frees both.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* web_view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), web_view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), argv[1]);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
