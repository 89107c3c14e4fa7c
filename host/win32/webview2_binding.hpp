#pragma once
// One WebView2 web view bound to the core: its settings, the page scripts, the bridge endpoint
// answered through WebResourceRequested, the message channel (with the page's file drags),
// the keys it takes that are the window's, script evaluation.
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "WebView2.h"
#include "bridge/world_messages.hpp"
#include "host/host.hpp"
#include "host/page_recovery.hpp"
#include "host/win32/com.hpp"

namespace velmora::host::win32 {

// Runs a task on the event-loop thread, whichever thread asks.
using PostTask = std::function<void(std::function<void()>)>;

// A window's WebView2 engine: the environment of its browser process and the web view's
// controller.
struct Engine {
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
};
using EngineReady = std::function<void(Result<Engine>)>;
// Starts creating a new engine for the window; `ready` is called on the event-loop thread once
// it exists or has failed.
using EngineFactory = std::function<void(EngineReady ready)>;

// How the window shows a page that failed: natively, beside the web view, never as a page.
struct FailureDisplay {
    // Shows `text` with a Retry button, which calls the binding's retry().
    std::function<void(const std::string& text)> show;
    std::function<void()> hide;
    // Calls the binding's retry_automatically() once after `wait`, replacing an earlier request.
    std::function<void(std::chrono::milliseconds wait)> retry_after;
};

// Carries out the window's menu accelerator for a virtual key and the modifiers held (FCONTROL,
// FSHIFT, FALT); true when there was one.
using AcceleratorKeys = std::function<bool(UINT virtual_key, BYTE modifiers)>;

class WebViewBinding {
  public:
    // Takes a created engine over: applies the window record's settings, adds the page
    // scripts in order, serves the bridge endpoint, listens to the message channel and
    // navigates to the first address. `engine_factory` makes the next engine when the browser
    // process goes with this one. `hooks` outlive the binding.
    static Result<std::unique_ptr<WebViewBinding>> attach(Engine engine,
                                                          EngineFactory engine_factory,
                                                          const WindowSetup& setup,
                                                          const WebViewHooks& hooks, PostTask post);

    WebViewBinding(const WebViewBinding&) = delete;
    WebViewBinding& operator=(const WebViewBinding&) = delete;
    // Closes the controller: the web view and its browser processes go. An engine still being
    // made is closed once it exists.
    ~WebViewBinding();

    void set_failure_display(FailureDisplay display) { m_failure = std::move(display); }
    // Keys typed in the web view go to its browser process, past the message loop: they reach
    // the window's accelerators through here.
    void set_accelerator_keys(AcceleratorKeys keys) { m_accelerator_keys = std::move(keys); }
    // The user asked to try the page again.
    void retry();
    // The wait after a failed load is over.
    void retry_automatically();
    // The system reports the network back: a page that could not be loaded is tried at once.
    void network_came_back();

    void evaluate(const std::string& script);
    // Makes the web view cover `bounds` of its window's client area.
    void fit(const RECT& bounds);
    void focus();

  private:
    WebViewBinding() = default;
    Status adopt(Engine engine, const std::string& address);
    Status configure(const std::string& address);
    void drop_engine();
    void recreate_engine();
    void engine_created(Result<Engine> engine);
    HRESULT on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
    HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
    HRESULT on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
    HRESULT on_accelerator_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args);
    // What a process that ended took with it.
    enum class Lost { Document, Engine };
    void page_process_ended(const std::string& reason, Lost lost);
    void show_failure(const std::string& text);
    void hide_failure();
    void load_failed(const std::string& address, const std::string& error);

    std::string m_label;
    // The messages of the bridge's scripts, which count only from the shown document.
    bridge::WorldMessages m_messages;
    bool m_drag_drop_enabled = false;
    // Kept to set a new engine up as the first one was.
    WindowSetup m_setup;
    const WebViewHooks* m_hooks = nullptr;
    PostTask m_post;
    EngineFactory m_engine_factory;
    // Expires with the binding: an engine created after it went is closed unused.
    std::shared_ptr<WebViewBinding*> m_alive = std::make_shared<WebViewBinding*>(this);
    bool m_creating_engine = false;
    // Where the current document was loaded from: a new engine opens it again.
    std::string m_document_address;
    RECT m_bounds{};
    bool m_has_bounds = false;
    ComPtr<ICoreWebView2Environment> m_environment;
    ComPtr<ICoreWebView2Controller> m_controller;
    ComPtr<ICoreWebView2> m_webview;
    FailureDisplay m_failure;
    AcceleratorKeys m_accelerator_keys;
    CrashLoopGuard m_crashes;
    RetryBackoff m_backoff;
    // The address that could not be loaded, while its failure shows.
    std::string m_failed_address;
    bool m_showing_failure = false;
};

// The hosts whose requests go to the bridge endpoint instead of the network.
std::wstring endpoint_filter(bool https_scheme);

// The text of a failed WebView2 call, as start-up reports it.
std::string webview2_error(HRESULT result);

}  // namespace velmora::host::win32
