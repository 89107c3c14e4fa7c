#pragma once
// One WebView2 web view bound to the core: its settings, the page scripts, the bridge endpoint
// answered through WebResourceRequested, the message channel (with the page's file drags),
// script evaluation.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "WebView2.h"
#include "host/host.hpp"
#include "host/win32/com.hpp"

namespace velmora::host::win32 {

// Runs a task on the event-loop thread, whichever thread asks.
using PostTask = std::function<void(std::function<void()>)>;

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

    void evaluate(const std::string& script);
    // Makes the web view cover `bounds` of its window's client area.
    void fit(const RECT& bounds);
    void focus();

  private:
    WebViewBinding() = default;
    Status configure(const WindowSetup& setup);
    HRESULT on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);

    std::string m_label;
    std::string m_message_seal;
    bool m_drag_drop_enabled = false;
    const WebViewHooks* m_hooks = nullptr;
    PostTask m_post;
    ComPtr<ICoreWebView2Environment> m_environment;
    ComPtr<ICoreWebView2Controller> m_controller;
    ComPtr<ICoreWebView2> m_webview;
};

// The hosts whose requests go to the bridge endpoint instead of the network.
std::wstring endpoint_filter(bool https_scheme);

// The text of a failed WebView2 call, as start-up reports it.
std::string webview2_error(HRESULT result);

}  // namespace velmora::host::win32
