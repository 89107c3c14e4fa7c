#pragma once
// What the portable core asks of a window system. One implementation per backend, chosen by
// CMake (host/gtk/ here); everything in this header is plain portable C++.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/http.hpp"
#include "bridge/post_message.hpp"
#include "bridge/protocol.hpp"
#include "host/desktop.hpp"
#include "host/menu.hpp"
#include "host/window.hpp"
#include "manifest/window_record.hpp"
#include "support/result.hpp"

namespace velmora::host {

// The name of the web view's message channel and the script world in which alone it exists.
using bridge::k_bridge_script_world;
using bridge::k_message_handler_name;

using bridge::HttpRequest;
using bridge::HttpResponse;

// Answers an HttpRequest once; must be called on the event-loop thread.
using Respond = std::function<void(HttpResponse)>;

// Reads the request body on demand, at most `limit` bytes; fails with the text for the page when
// the body is larger or cannot be read. WebKitGTK 2.50 crashes on reading Blob bodies, which a
// hostile page can send: see bridge/body_tickets.hpp for which bodies are read at all.
using BodyReader = std::function<Result<bridge::Bytes>(std::size_t limit)>;

// Callbacks from a web view into the core, always entered on the event-loop thread.
struct WebViewHooks {
    std::function<void(const std::string& webview_label, HttpRequest, BodyReader, Respond)>
        bridge_request;
    // `page_url` is the address of the document that posted, or empty when it has no origin of
    // its own. `reply` answers through the engine's reply channel where it has one (empty
    // otherwise).
    std::function<void(const std::string& webview_label, std::string message, std::string page_url,
                       bridge::PostedReply reply)>
        posted_message;
    // Single-use tickets announced by the bridge's script world for the bodies it will send.
    std::function<void(const std::string& webview_label, std::vector<std::string> tickets)>
        body_tickets;
    // Asked when the user or the system asks to close a window: true holds the close back
    // (the page listens for the close request and decides).
    std::function<bool(const std::string& window_label)> hold_close;
    // Something happened to the window `window_label`.
    std::function<void(const std::string& window_label, const WindowEvent&)> window_event;
    // The web view now shows a new document: everything the old one registered is gone.
    std::function<void(const std::string& webview_label)> document_committed;
    // The web view is gone with its window.
    std::function<void(const std::string& webview_label)> webview_closed;
    // The web view's page process ended unasked (`reason` says how), and the document with it.
    // `reloading` is false once the page has crashed too often in a row: the window then shows
    // the failure with a retry instead of loading the page again.
    std::function<void(const std::string& webview_label, const std::string& reason, bool reloading)>
        page_process_ended;
    // The page at `address` could not be loaded (`error` is the engine's text). Reported once
    // until a page loads again; meanwhile the window shows the failure and keeps retrying.
    std::function<void(const std::string& webview_label, const std::string& address,
                       const std::string& error)>
        load_failed;
};

// Everything a backend needs to create one window with its web view.
struct WindowSetup {
    manifest::WindowRecord record;
    std::string first_url;
    std::string data_folder;
    // Run in the page's world of every frame, before the document start scripts.
    std::vector<std::string> every_frame_scripts;
    std::vector<std::string> document_start_scripts;  // in injection order, top document only
    // Run in the bridge's own script world of the top document, where alone the message
    // handler exists; in injection order. An engine with no such world runs them in the page's
    // world, before the document start scripts.
    std::vector<std::string> bridge_world_scripts;
    // The secret the bridge's own scripts stamp on what they post to a message channel that the
    // page's code shares (WebView2's): without it, a message announces no body tickets and
    // reports no file drag.
    std::string message_seal;
    std::vector<std::uint8_t> icon_rgba;  // square, 8-bit RGBA
    int icon_size = 0;
    // The page's console messages go to the process's standard error (development builds).
    bool console_to_stderr = false;
};

class Host {
  public:
    virtual ~Host() = default;

    // Runs `task` on the event-loop thread; callable from any thread.
    virtual void post(std::function<void()> task) = 0;

    virtual Status create_window(const WindowSetup& setup, WebViewHooks hooks) = 0;

    // Evaluates script text in the main frame of the web view `label`; a web view that has
    // gone away makes this a no-op. Event-loop thread only.
    virtual void evaluate_script(const std::string& webview_label, const std::string& script) = 0;

    virtual bool has_webview(const std::string& webview_label) const = 0;

    // The window labelled `label`, or nullptr when there is none. Event-loop thread only.
    virtual Window* window(const std::string& label) = 0;
    // The labels of every window, in label order. Event-loop thread only.
    virtual std::vector<std::string> window_labels() const = 0;

    // Whether the calling thread is the event-loop thread.
    virtual bool on_loop_thread() const = 0;

    // The desktop's handlers and file manager; callable from any thread.
    virtual Desktop& desktop() = 0;

    // Native menus, or nullptr on a backend that has none yet. Event-loop thread only.
    virtual Menus* menus() { return nullptr; }

    // Opens the web view's developer tools, or closes them when open. Event-loop thread only.
    virtual Status toggle_devtools(const std::string& webview_label) {
        (void)webview_label;
        return fail("developer tools are not available on this platform");
    }

    // Whether another process of the application already runs under `instance_name` (see
    // host/instance_name.hpp). If one does, it has been asked to bring its windows to the front
    // and this process should end; if none does, this process answers such requests from now on.
    // Where the system offers no way to tell (no session bus), every process runs on its own.
    virtual bool hand_over_to_running_instance(const std::string& instance_name) {
        (void)instance_name;
        return false;
    }

    // Runs the event loop until the last window is gone; calls `ready` once first.
    virtual int run(std::function<void()> ready) = 0;
};

// Whether the web view engine can run on this machine (the probe is replaceable so that tests
// can simulate a missing runtime).
using RuntimeProbe = std::function<bool()>;

}  // namespace velmora::host
