// Creating the event loop, and what happens when the web view engine cannot run.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "host/gtk/gtk_host.hpp"
#include "host/platform.hpp"

namespace velmora::host {
namespace {

// Bodies of custom-scheme requests reach the application from 2.40 on.
constexpr unsigned k_minimum_minor = 40;

constexpr const char* k_download_page = "https://webkitgtk.org/";

}  // namespace

// The engine is usable when the library is recent enough and its web process, which renders
// every page, is installed next to it.
RuntimeProbe default_runtime_probe() {
    return [] {
        if (webkit_get_major_version() < 2 ||
            (webkit_get_major_version() == 2 && webkit_get_minor_version() < k_minimum_minor))
            return false;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&webkit_get_major_version), &info) == 0 ||
            info.dli_fname == nullptr)
            return false;
        const auto library_folder = std::filesystem::path(info.dli_fname).parent_path();
        const auto web_process = library_folder / "webkit2gtk-4.1" / "WebKitWebProcess";
        return access(web_process.c_str(), X_OK) == 0;
    };
}

Result<std::unique_ptr<Host>> create_event_loop(const RuntimeProbe& probe) {
    if (!gtk_init_check(nullptr, nullptr))
        return fail("failed to initialize GTK: cannot open display");
    const bool available = probe ? probe() : true;
    return std::unique_ptr<Host>(std::make_unique<gtk::GtkHost>(available));
}

namespace gtk {

void show_missing_runtime_dialog() {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, nullptr);
    gtk_window_set_title(GTK_WINDOW(dialog), "Error");
    GCharPtr text(g_markup_printf_escaped(
        "Could not find the WebKitGTK Runtime.\n\n"
        "Make sure it is installed or download it from <a href=\"%s\">%s</a>\n\n"
        "You may have it installed on another user account, but it is not available for this "
        "one.",
        k_download_page, k_download_page));
    gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), text.get());
    // GTK 3 message dialogs no longer draw their type's icon: put the error icon before the text.
    GtkWidget* message_area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    if (GtkWidget* row = gtk_widget_get_parent(message_area); row && GTK_IS_BOX(row)) {
        GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
        gtk_widget_set_valign(icon, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(row), icon, 0);
        gtk_widget_show(icon);
    }
    // A link in the dialog opens with the system's default handler; the dialog stays open.
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace gtk
}  // namespace velmora::host
