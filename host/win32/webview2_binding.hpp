#pragma once
// One WebView2 web view bound to the core: its settings, the page scripts, the bridge endpoint
// answered through WebResourceRequested, the message channel (with the page's file drags),
// script evaluation.
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "WebView2.h"
#include "host/host.hpp"
#include "host/page_recovery.hpp"
#include "host/win32/com.hpp"

namespace velmora::host::win32 {

// Runs a task on the event-loop thread, whichever thread asks.
using PostTask = std::function<void(std::function<void()>)>;

// How the window shows a page that failed: natively, beside the web view, never as a page.
struct FailureDisplay {
    // Shows `text` with a Retry button, which calls the binding's retry().
    std::function<void(const std::string& text)> show;
    std::function<void()> hide;
    // Calls the binding's retry_automatically() once after `wait`, replacing an earlier request.
    std::function<void(std::chrono::milliseconds wait)> retry_after;
};

class WebViewBinding {
  public:
    // Takes a created controller over: applies the window record's settings, adds the page
    // scripts in order, serves the bridge endpoint, listens to the message channel and
    // navigates to the first address. `hooks` outlive the binding.
    static Result<std::unique_ptr<WebViewBinding>> attach(
        ComPtr<ICoreWebView2Environment> environment, ComPtr<ICoreWebView2Controller> controller,
        const WindowSetup& setup, const WebViewHooks& hooks, PostTask post);

    WebViewBinding(const WebViewBinding&) = delete;
    WebViewBinding& operator=(const WebViewBinding&) = delete;
    // Closes the controller: the web view and its browser processes go.
    ~WebViewBinding();

    void set_failure_display(FailureDisplay display) { m_failure = std::move(display); }
    // The user asked to try the page again.
    void retry();
    // The wait after a failed load is over.
    void retry_automatically();

    void evaluate(const std::string& script);
    // Makes the web view cover `bounds` of its window's client area.
    void fit(const RECT& bounds);
    void focus();

  private:
    WebViewBinding() = default;
    Status configure(const WindowSetup& setup);
    HRESULT on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
    HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
    HRESULT on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
    void show_failure(const std::string& text);
    void hide_failure();

    std::string m_label;
    std::string m_message_seal;
    // The name the shown document gave itself; empty until it has.
    std::string m_document_token;
    bool m_drag_drop_enabled = false;
    const WebViewHooks* m_hooks = nullptr;
    PostTask m_post;
    ComPtr<ICoreWebView2Environment> m_environment;
    ComPtr<ICoreWebView2Controller> m_controller;
    ComPtr<ICoreWebView2> m_webview;
    FailureDisplay m_failure;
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
