// A small X11 client for the end-to-end tests: lists top-level windows and popups, asks one to
// close the way a window manager would, and saves the screen as a PNG.
//   x11_probe list                -> one line per mapped top-level: id<TAB>title<TAB>WxH
//   x11_probe popups              -> one line per mapped popup (a menu): id<TAB>X,Y<TAB>WxH
//   x11_probe close <title>       -> sends WM_DELETE_WINDOW to the window with that title
//   x11_probe ping <title>        -> exits 0 once the window's client has answered _NET_WM_PING
//   x11_probe unfocus             -> gives the keyboard focus back to the pointer's window
//   x11_probe focused             -> the title of the top-level that has the keyboard focus
//   x11_probe screenshot <file>   -> the whole screen as PNG
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

bool g_x_error = false;

// A window can go away between the listing and the questions asked about it: it is then left
// out rather than ending the probe, as Xlib's default handler would. Any other error fails it.
int on_x_error(Display*, XErrorEvent* error) {
    if (error->error_code != BadWindow) {
        std::fprintf(stderr, "X error %d\n", error->error_code);
        g_x_error = true;
    }
    return 0;
}

std::string window_title(Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

// Top-level client windows: children of the root that carry a title and are mapped.
std::vector<Window> top_levels(Display* display) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
        return result;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && !window_title(display, children[i]).empty())
            result.push_back(children[i]);
    }
    if (children) XFree(children);
    return result;
}

int list(Display* display) {
    for (Window window : top_levels(display)) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        std::printf("%lu\t%s\t%dx%d\n", window, window_title(display, window).c_str(),
                    attributes.width, attributes.height);
    }
    return 0;
}

// Popups are the root's mapped children that bypass the window manager and show something:
// menus and tooltips, not the input-only windows toolkits park off screen to hold a grab.
int popups(Display* display) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
        return 1;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.override_redirect &&
            attributes.c_class == InputOutput)
            std::printf("%lu\t%d,%d\t%dx%d\n", children[i], attributes.x, attributes.y,
                        attributes.width, attributes.height);
    }
    if (children) XFree(children);
    return 0;
}

int close_window(Display* display, const std::string& title) {
    for (Window window : top_levels(display)) {
        if (window_title(display, window) != title) continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        return 0;
    }
    std::fprintf(stderr, "no window titled %s\n", title.c_str());
    return 1;
}

// A client answers _NET_WM_PING from its event loop, in turn with every event sent to it before
// (a button release, a close request), so the answer shows that those have been handled.
int ping(Display* display, const std::string& title) {
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping_atom = XInternAtom(display, "_NET_WM_PING", False);
    for (Window window : top_levels(display)) {
        if (window_title(display, window) != title) continue;
        // The answer is sent to the root for clients that select substructure events there.
        XSelectInput(display, root, SubstructureNotifyMask);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping_atom);
        event.xclient.data.l[1] = static_cast<long>(getpid());  // matched in the answer
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        timeval limit{10, 0};
        for (;;) {
            while (XPending(display) > 0) {
                XEvent answer;
                XNextEvent(display, &answer);
                if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                    static_cast<Atom>(answer.xclient.data.l[0]) == ping_atom &&
                    answer.xclient.data.l[1] == static_cast<long>(getpid()) &&
                    static_cast<Window>(answer.xclient.data.l[2]) == window)
                    return 0;
            }
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(ConnectionNumber(display), &readable);
            if (select(ConnectionNumber(display) + 1, &readable, nullptr, nullptr, &limit) <= 0) {
                std::fprintf(stderr, "no answer to the ping within 10 s\n");
                return 1;
            }
        }
    }
    std::fprintf(stderr, "no window titled %s\n", title.c_str());
    return 1;
}

// As when the server starts: the keyboard goes to whichever window the pointer is in, and no
// client has asked for the focus since.
int unfocus(Display* display) {
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    return 0;
}

// Without a window manager a client that brings its window to the front sets the focus on it
// itself. Prints nothing while no window holds the focus.
int focused(Display* display) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot) return 0;
    const Window root = DefaultRootWindow(display);
    // The focus may be on a child of the top-level: go up to the root's child.
    for (;;) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, focus, &root_return, &parent, &children, &count)) return 1;
        if (children) XFree(children);
        if (parent == root || parent == None) break;
        focus = parent;
    }
    if (focus != root) std::printf("%s\n", window_title(display, focus).c_str());
    return 0;
}

int screenshot(Display* display, const char* file) {
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return 1;
    const int width = attributes.width, height = attributes.height;
    std::vector<guchar> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            guchar* out = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            out[0] = static_cast<guchar>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<guchar>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<guchar>(pixel & image->blue_mask);
        }
    }
    XDestroyImage(image);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width,
                                                 height, width * 3, nullptr, nullptr);
    const gboolean saved = gdk_pixbuf_save(pixbuf, file, "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "cannot open display\n");
        return 2;
    }
    XSetErrorHandler(on_x_error);
    const std::string command = argv[1];
    int status = 2;
    if (command == "list") status = list(display.get());
    if (command == "popups") status = popups(display.get());
    if (command == "close" && argc == 3) status = close_window(display.get(), argv[2]);
    if (command == "ping" && argc == 3) status = ping(display.get(), argv[2]);
    if (command == "unfocus") status = unfocus(display.get());
    if (command == "focused") status = focused(display.get());
    if (command == "screenshot" && argc == 3) status = screenshot(display.get(), argv[2]);
    XSync(display.get(), False);
    return g_x_error ? 3 : status;
}
