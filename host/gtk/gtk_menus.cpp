// Menus made from the core's descriptions: a GtkMenuBar above the web view, or a GtkMenu popped
// up over it. Every change the page makes arrives as a new description, so widgets are built
// afresh and never edited in place.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "host/gtk/gtk_host.hpp"

namespace velmora::host::gtk {
namespace {

// Menu icons, in logical pixels.
constexpr int k_icon_size = 16;

struct KeyName {
    const char* name;
    guint keyval;
};
constexpr KeyName k_named_keys[] = {
    {"Enter", GDK_KEY_Return},   {"Escape", GDK_KEY_Escape},       {"Tab", GDK_KEY_Tab},
    {"Space", GDK_KEY_space},    {"Backspace", GDK_KEY_BackSpace}, {"Delete", GDK_KEY_Delete},
    {"Insert", GDK_KEY_Insert},  {"Home", GDK_KEY_Home},           {"End", GDK_KEY_End},
    {"PageUp", GDK_KEY_Page_Up}, {"PageDown", GDK_KEY_Page_Down},  {"Up", GDK_KEY_Up},
    {"Down", GDK_KEY_Down},      {"Left", GDK_KEY_Left},           {"Right", GDK_KEY_Right},
};

// The key and modifiers of an accelerator; keyval 0 when GTK has no such key.
std::pair<guint, GdkModifierType> gtk_accelerator(const Accelerator& accelerator) {
    guint keyval = 0;
    const std::string& key = accelerator.key;
    if (key.size() == 1) {
        keyval = gdk_unicode_to_keyval(
            static_cast<guint32>(std::tolower(static_cast<unsigned char>(key[0]))));
    } else if (key.size() <= 3 && key[0] == 'F') {
        keyval = gdk_keyval_from_name(key.c_str());
    } else {
        for (const KeyName& named : k_named_keys)
            if (key == named.name) keyval = named.keyval;
    }
    if (keyval == GDK_KEY_VoidSymbol) keyval = 0;
    int modifiers = 0;
    if (accelerator.control) modifiers |= GDK_CONTROL_MASK;
    if (accelerator.shift) modifiers |= GDK_SHIFT_MASK;
    if (accelerator.alt) modifiers |= GDK_MOD1_MASK;
    if (accelerator.super) modifiers |= GDK_SUPER_MASK;
    return {keyval, static_cast<GdkModifierType>(modifiers)};
}

GObjectPtr<GdkPixbuf> icon_pixbuf(const RgbaImage& image, int scale) {
    auto* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    auto full = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
    g_bytes_unref(bytes);
    const int side = k_icon_size * scale;
    if (image.width == side && image.height == side) return full;
    // Keep the shape: the longer side becomes the icon's side.
    const double factor = static_cast<double>(side) / std::max(image.width, image.height);
    const int width = std::max(1, static_cast<int>(std::lround(image.width * factor)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height * factor)));
    return GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_scale_simple(full.get(), width, height, GDK_INTERP_BILINEAR));
}

// What a menu item built for a window needs when it is activated.
struct Activation {
    GtkHost* host;
    std::string window_label;
    MenuNode::Kind kind;
    StandardItem standard;
    AboutInfo about;
    std::function<void()> activated;
};

void run_standard(GtkHost& host, const std::string& label, StandardItem item,
                  const AboutInfo& about) {
    WindowState* state = host.find_window(label);
    if (!state) return;
    WebKitWebView* webview = state->webview;
    const auto edit = [webview](const char* command) {
        if (webview) webkit_web_view_execute_editing_command(webview, command);
    };
    switch (item) {
        case StandardItem::Separator:
            break;
        case StandardItem::Copy:
            edit(WEBKIT_EDITING_COMMAND_COPY);
            break;
        case StandardItem::Cut:
            edit(WEBKIT_EDITING_COMMAND_CUT);
            break;
        case StandardItem::Paste:
            edit(WEBKIT_EDITING_COMMAND_PASTE);
            break;
        case StandardItem::SelectAll:
            edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
            break;
        case StandardItem::Undo:
            edit(WEBKIT_EDITING_COMMAND_UNDO);
            break;
        case StandardItem::Redo:
            edit(WEBKIT_EDITING_COMMAND_REDO);
            break;
        case StandardItem::Minimize:
            gtk_window_iconify(state->window);
            break;
        case StandardItem::Maximize:
            state->native.toggle_maximize();
            break;
        case StandardItem::Fullscreen:
            if (state->native.is_fullscreen())
                gtk_window_unfullscreen(state->window);
            else
                gtk_window_fullscreen(state->window);
            break;
        case StandardItem::CloseWindow:
            state->native.close();
            break;
        case StandardItem::Quit:
            // Each window is asked as its close button would ask it, so a page may still object.
            for (const std::string& other : host.window_labels())
                if (Window* window = host.window(other)) window->close();
            break;
        case StandardItem::About:
            gtk_show_about_dialog(
                state->window, "program-name", about.name.c_str(), "version", about.version.c_str(),
                "copyright", about.copyright.empty() ? nullptr : about.copyright.c_str(), nullptr);
            break;
    }
}

void on_activate(GtkMenuItem*, gpointer data) {
    auto* activation = static_cast<Activation*>(data);
    if (activation->kind == MenuNode::Kind::Standard) {
        // Closing or quitting destroys the menu being activated: act once the activation is over.
        activation->host->post(
            [host = activation->host, label = activation->window_label, item = activation->standard,
             about = activation->about] { run_standard(*host, label, item, about); });
        return;
    }
    if (activation->activated) activation->activated();
}

void delete_activation(gpointer data, GClosure*) {
    delete static_cast<Activation*>(data);
}

class MenuBuilder {
  public:
    MenuBuilder(GtkHost& host, WindowState& state, GtkAccelGroup* accelerators)
        : m_host(host), m_state(state), m_accelerators(accelerators) {}

    void fill(GtkMenuShell* shell, const std::vector<MenuNode>& nodes) {
        for (const MenuNode& node : nodes) gtk_menu_shell_append(shell, item(node));
    }

  private:
    GtkWidget* item(const MenuNode& node) {
        if (node.kind == MenuNode::Kind::Standard && node.standard == StandardItem::Separator)
            return gtk_separator_menu_item_new();

        GtkWidget* item = nullptr;
        GtkWidget* label = gtk_accel_label_new(node.text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
        if (node.kind == MenuNode::Kind::Check) {
            item = gtk_check_menu_item_new();
            // Set before the handler is connected, so that it reports nothing.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked);
            gtk_container_add(GTK_CONTAINER(item), label);
        } else {
            item = gtk_menu_item_new();
            GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
            if (node.icon) {
                const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_state.window));
                auto pixbuf = icon_pixbuf(*node.icon, scale);
                cairo_surface_t* surface =
                    gdk_cairo_surface_create_from_pixbuf(pixbuf.get(), scale, nullptr);
                gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_surface(surface), FALSE, FALSE,
                                   0);
                cairo_surface_destroy(surface);
            }
            gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
            gtk_container_add(GTK_CONTAINER(item), row);
        }
        gtk_widget_set_sensitive(item, node.enabled);

        if (node.accelerator) {
            const auto [keyval, modifiers] = gtk_accelerator(*node.accelerator);
            if (keyval != 0) {
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, modifiers);
                // The page's own editing keys stay with the page: those items only show theirs.
                const bool editing = node.kind == MenuNode::Kind::Standard &&
                                     node.standard != StandardItem::CloseWindow &&
                                     node.standard != StandardItem::Quit;
                if (m_accelerators && !editing && gtk_accelerator_valid(keyval, modifiers))
                    gtk_widget_add_accelerator(item, "activate", m_accelerators, keyval, modifiers,
                                               GTK_ACCEL_VISIBLE);
            }
        }

        if (node.kind == MenuNode::Kind::Submenu) {
            GtkWidget* submenu = gtk_menu_new();
            if (m_accelerators) gtk_menu_set_accel_group(GTK_MENU(submenu), m_accelerators);
            fill(GTK_MENU_SHELL(submenu), node.children);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        } else {
            g_signal_connect_data(item, "activate", G_CALLBACK(on_activate),
                                  new Activation{&m_host, m_state.label, node.kind, node.standard,
                                                 node.about, node.activated},
                                  delete_activation, GConnectFlags{});
        }
        return item;
    }

    GtkHost& m_host;
    WindowState& m_state;
    GtkAccelGroup* m_accelerators;
};

gboolean on_webview_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    GdkEventPtr& press = static_cast<WindowState*>(data)->button_press;
    if (event->type == GDK_BUTTON_PRESS)
        press.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    else if (event->type == GDK_BUTTON_RELEASE && press && press->button.button == event->button)
        press.reset();
    return GDK_EVENT_PROPAGATE;
}

// The web view's last press if its button is still down: the page asks for a menu while the user
// holds the button that made it ask, as a right-click's contextmenu handler does.
GdkEvent* held_press(const WindowState& state, GdkModifierType buttons_down) {
    GdkEvent* press = state.button_press.get();
    if (!press || press->button.button < 1 || press->button.button > 5) return nullptr;
    const unsigned mask = static_cast<unsigned>(GDK_BUTTON1_MASK) << (press->button.button - 1);
    return (buttons_down & mask) != 0 ? press : nullptr;
}

// A command is not an input event, so a popup asked for without a held button gets one made for
// it: GTK takes the grab's device from its trigger.
GdkEventPtr command_trigger(GdkWindow* surface, GdkDevice* pointer, const GdkRectangle& point) {
    GdkEventPtr trigger(gdk_event_new(GDK_BUTTON_PRESS));
    trigger->button.window = GDK_WINDOW(g_object_ref(surface));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = GDK_BUTTON_SECONDARY;
    trigger->button.x = point.x;
    trigger->button.y = point.y;
    gdk_event_set_device(trigger.get(), pointer);
    return trigger;
}

// GTK takes a release that comes more than a moment after the press that opened the menu for a
// click outside it, and closes the menu: one the user held the button down for would vanish as
// the button goes up. That first release closes nothing; over an item it still picks the item,
// as a press, drag and release does.
gboolean on_opening_button_release(GtkWidget* menu, GdkEventButton* event, gpointer button) {
    if (event->button != GPOINTER_TO_UINT(button)) return GDK_EVENT_PROPAGATE;
    g_signal_handlers_disconnect_by_func(
        menu, reinterpret_cast<gpointer>(on_opening_button_release), button);
    GtkWidget* target = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
    GtkWidget* item = target ? gtk_widget_get_ancestor(target, GTK_TYPE_MENU_ITEM) : nullptr;
    const bool over_own_item = item != nullptr && gtk_widget_get_parent(item) == menu;
    return over_own_item ? GDK_EVENT_PROPAGATE : GDK_EVENT_STOP;
}

gboolean destroy_later(gpointer menu) {
    gtk_widget_destroy(GTK_WIDGET(menu));
    return G_SOURCE_REMOVE;
}

void on_popup_hidden(GtkMenuShell* menu, gpointer) {
    // The shell hides before it activates the chosen item: the item must outlive this signal.
    // The reference keeps the menu valid even if its window goes first.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, destroy_later, g_object_ref(menu), g_object_unref);
}

}  // namespace

void track_button_presses(WindowState& state) {
    g_signal_connect(state.webview, "button-press-event", G_CALLBACK(on_webview_button), &state);
    g_signal_connect(state.webview, "button-release-event", G_CALLBACK(on_webview_button), &state);
}

Status GtkMenus::set_menu_bar(const std::string& window_label,
                              std::optional<std::vector<MenuNode>> items) {
    WindowState* state = m_host.find_window(window_label);
    if (!state) return fail("window not found: " + window_label);
    if (gtk_widget_in_destruction(GTK_WIDGET(state->window))) return Ok{};

    if (state->menu_bar) gtk_widget_destroy(std::exchange(state->menu_bar, nullptr));
    if (state->accelerators) {
        gtk_window_remove_accel_group(state->window, state->accelerators.get());
        state->accelerators.reset();
    }
    if (!items) return Ok{};

    state->accelerators = GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(state->window, state->accelerators.get());
    GtkWidget* bar = gtk_menu_bar_new();
    MenuBuilder(m_host, *state, state->accelerators.get()).fill(GTK_MENU_SHELL(bar), *items);
    gtk_box_pack_start(GTK_BOX(state->layout), bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(state->layout), bar, 0);
    gtk_widget_show_all(bar);
    state->menu_bar = bar;
    return Ok{};
}

Status GtkMenus::popup(const std::string& window_label, std::vector<MenuNode> items,
                       std::optional<PhysicalPosition> at) {
    WindowState* state = m_host.find_window(window_label);
    if (!state || !state->webview) return fail("window not found: " + window_label);
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(state->webview));
    if (!surface || !gtk_widget_get_mapped(GTK_WIDGET(state->window)))
        return fail("the window " + window_label + " is not shown");

    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(state->window));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(state->window));
    GdkRectangle point{0, 0, 1, 1};
    GdkModifierType buttons_down{};
    gdk_window_get_device_position(surface, pointer, &point.x, &point.y, &buttons_down);
    if (at) {
        point.x = at->x / scale;
        point.y = at->y / scale;
    }

    GtkWidget* menu = gtk_menu_new();
    MenuBuilder(m_host, *state, nullptr).fill(GTK_MENU_SHELL(menu), items);
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(state->webview), nullptr);
    g_signal_connect(menu, "deactivate", G_CALLBACK(on_popup_hidden), nullptr);
    gtk_widget_show_all(menu);

    // Opened by a held button, the menu is that press's: GTK takes the button and the press's
    // time from it, and so tells the release that follows from a later click.
    GdkEventPtr made_trigger;
    GdkEvent* trigger = held_press(*state, buttons_down);
    if (trigger) {
        g_signal_connect(menu, "button-release-event", G_CALLBACK(on_opening_button_release),
                         GUINT_TO_POINTER(trigger->button.button));
    } else {
        made_trigger = command_trigger(surface, pointer, point);
        trigger = made_trigger.get();
    }
    gtk_menu_popup_at_rect(GTK_MENU(menu), surface, &point, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger);
    if (!gtk_widget_get_visible(menu)) {
        // No grab (another popup holds the pointer, say): nothing will ever hide it.
        gtk_widget_destroy(menu);
        return fail("the menu could not be shown");
    }
    return Ok{};
}

}  // namespace velmora::host::gtk
