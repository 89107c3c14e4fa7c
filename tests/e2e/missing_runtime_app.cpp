// The real shell, assembled with a runtime probe that reports no web view engine. An in-process
// driver finds the dialog the shell shows, prints what it says and presses its OK button.
#include <gtk/gtk.h>

#include <cstdio>
#include <regex>
#include <string>

#include "app/run.hpp"

namespace {

// Walks the widget tree depth first: a label ends its branch, a container hands on its children,
// and other widgets print nothing.
void print_labels(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) {
        // This string keeps its markup, so the link targets can be matched in it;
        // gtk_label_get_text below gives the text without markup. The copy must outlive the loop,
        // whose iterators point into it.
        const std::string markup = gtk_label_get_label(GTK_LABEL(widget));
        std::printf("text: %s\n", gtk_label_get_text(GTK_LABEL(widget)));
        const std::regex link("<a href=\"([^\"]+)\"");
        for (std::sregex_iterator it(markup.begin(), markup.end(), link), end; it != end; ++it)
            std::printf("link: %s\n", (*it)[1].str().c_str());
    } else if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next)
            print_labels(GTK_WIDGET(child->data));
        // Frees only the list cells; the widgets still belong to the container.
        g_list_free(children);
    }
}

// The icons shown beside the text.
void print_icons(GtkWidget* row) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(row));
    for (GList* child = children; child; child = child->next) {
        if (!GTK_IS_IMAGE(child->data) || !gtk_widget_get_visible(GTK_WIDGET(child->data)))
            continue;
        // Stays null when the image has no icon name, which prints as "(none)".
        const gchar* name = nullptr;
        gtk_image_get_icon_name(GTK_IMAGE(child->data), &name, nullptr);
        std::printf("icon: %s\n", name ? name : "(none)");
    }
    g_list_free(children);
}

// Timer callback that repeats until a mapped message dialog turns up, handles that one dialog and
// then removes its own timer.
gboolean drive_dialog(gpointer) {
    GList* windows = gtk_window_list_toplevels();
    bool pressed = false;
    for (GList* item = windows; item && !pressed; item = item->next) {
        if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            continue;
        GtkWindow* dialog = GTK_WINDOW(item->data);
        std::printf("dialog title: %s\n", gtk_window_get_title(dialog));
        std::printf("modal: %d transient-for: %p\n", gtk_window_get_modal(dialog),
                    static_cast<void*>(gtk_window_get_transient_for(dialog)));
        GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
        // The icon is a sibling of the message area, so it is looked for in their shared parent.
        print_icons(gtk_widget_get_parent(area));
        print_labels(area);
        // Written out before the press, since what follows it may end the process.
        std::fflush(stdout);
        GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        if (ok) gtk_button_clicked(GTK_BUTTON(ok));
        // Set even when there is no OK button, so the dialog is printed only once.
        pressed = true;
    }
    g_list_free(windows);
    return pressed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
    // Must come before run(): the timer fires only while a GLib main loop is turning, which
    // includes the nested loop of a modal dialog.
    g_timeout_add(100, drive_dialog, nullptr);
    auto options = velmora::app::shipped_options();
    options.runtime_probe = [] { return false; };
    velmora::app::run(options);
}
