#include "host/win32/webview2_binding.hpp"

#include <shlwapi.h>

#include <string_view>
#include <utility>

#include "bridge/endpoint.hpp"
#include "host/win32/file_drag_message.hpp"
#include "host/win32/system_message.hpp"
#include "support/wide_text.hpp"

namespace velmora::host::win32 {
namespace {

// The engine's reason for a failed navigation, as the window shows it.
std::string web_error_text(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    switch (status) {
        case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
            return "could not connect";
        case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
            return "the server is unreachable";
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
            return "the connection was broken off";
        case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
            return "the network connection was lost";
        case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
            return "the host name could not be resolved";
        case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
            return "the connection timed out";
        default:
            return "web error status " + std::to_string(static_cast<int>(status));
    }
}

// Releases COM objects of a pending request on the event-loop thread, wherever the last
// reference to the reply goes: WebView2's objects belong to that thread.
struct PendingRequest {
    // Must be constructed on the event-loop thread: the id recorded here is what the destructor
    // compares against.
    PendingRequest(ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args_,
                   ComPtr<ICoreWebView2Deferral> deferral_, ComPtr<IStream> content_,
                   ComPtr<ICoreWebView2Environment> environment_, PostTask post_)
        : args(std::move(args_)),
          deferral(std::move(deferral_)),
          content(std::move(content_)),
          environment(std::move(environment_)),
          post(std::move(post_)),
          thread(GetCurrentThreadId()) {}
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    ~PendingRequest() {
        if (GetCurrentThreadId() == thread || !post) return;
        // Detach empties each ComPtr, so the member destructors that follow release nothing and
        // the posted task gives back the only references.
        auto* a = args.Detach();
        auto* d = deferral.Detach();
        auto* c = content.Detach();
        auto* e = environment.Detach();
        // Raw pointers are captured on purpose: ComPtrs in the task would be released on whichever
        // thread destroys the task object.
        post([a, d, c, e] {
            if (a) a->Release();
            if (d) d->Release();
            if (c) c->Release();
            if (e) e->Release();
        });
    }

    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
    ComPtr<IStream> content;
    ComPtr<ICoreWebView2Environment> environment;
    PostTask post;
    DWORD thread;
    // Set by the first answer; later ones are dropped, since a deferral is completed once.
    bool answered = false;
};

// Failure is not reported: the caller gets the headers gathered so far, possibly none. Repeated
// names stay separate entries in the order the iterator gives them.
bridge::Headers read_headers(ICoreWebView2WebResourceRequest* request) {
    bridge::Headers headers;
    ComPtr<ICoreWebView2HttpRequestHeaders> collection;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (FAILED(request->get_Headers(&collection)) || !collection ||
        FAILED(collection->GetIterator(&iterator)) || !iterator)
        return headers;
    BOOL current = FALSE;
    while (SUCCEEDED(iterator->get_HasCurrentHeader(&current)) && current) {
        // Declared inside the loop, so each turn starts with empty strings and frees its own.
        CoTaskString name;
        CoTaskString value;
        if (SUCCEEDED(iterator->GetCurrentHeader(name.out(), value.out())))
            headers.push_back({to_utf8(name.get()), to_utf8(value.get())});
        BOOL more = FALSE;
        if (FAILED(iterator->MoveNext(&more)) || !more) break;
    }
    return headers;
}

// Stops as soon as the body is larger than `limit`, so an oversized body never sits in memory
// whole.
Result<bridge::Bytes> read_body(IStream* stream, std::size_t limit) {
    bridge::Bytes body;
    // A request without content has no stream, which counts as an empty body and not as an error.
    if (stream == nullptr) return body;
    std::uint8_t chunk[64 * 1024];
    while (true) {
        ULONG got = 0;
        const HRESULT result = stream->Read(chunk, sizeof chunk, &got);
        if (FAILED(result)) return fail("the request body cannot be read");
        if (got == 0) return body;
        // Checked before the chunk is appended. With a limit of 100000, a first chunk of 65536
        // fits and a second of 34464 lands exactly on the limit and passes; one byte more fails.
        if (body.size() + got > limit)
            return fail("the request body is larger than the limit of " + std::to_string(limit) +
                        " bytes");
        body.insert(body.end(), chunk, chunk + got);
        // S_FALSE means fewer bytes came than were asked for, so the stream has ended and another
        // read is not needed.
        if (result == S_FALSE) return body;
    }
}

// The literals have static lifetime, so the pointer can be handed on freely. A status outside the
// list is still sent, with an empty phrase.
const wchar_t* reason_phrase(int status) {
    switch (status) {
        case 200:
            return L"OK";
        case 400:
            return L"Bad Request";
        case 403:
            return L"Forbidden";
        case 404:
            return L"Not Found";
        case 500:
            return L"Internal Server Error";
        default:
            return L"";
    }
}

void answer(PendingRequest& pending, HttpResponse response) {
    if (pending.answered) return;
    pending.answered = true;
    ComPtr<IStream> stream;
    // SHCreateMemStream copies the bytes and returns a reference the caller owns. Attach takes
    // that one over, where an assignment would add a second and leak the stream.
    stream.Attach(SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size())));
    // WebView2 takes all headers as one string, a line each: `Content-Type` with `text/plain`
    // becomes `Content-Type: text/plain` followed by CR LF.
    std::wstring headers;
    for (const auto& header : response.headers)
        headers += to_wide(header.name) + L": " + to_wide(header.value) + L"\r\n";
    ComPtr<ICoreWebView2WebResourceResponse> reply;
    if (SUCCEEDED(pending.environment->CreateWebResourceResponse(stream.Get(), response.status,
                                                                 reason_phrase(response.status),
                                                                 headers.c_str(), &reply)))
        pending.args->put_Response(reply.Get());
    // Completed even when no response could be created, because the page's request would otherwise
    // stay pending. The response has to be set before this point.
    pending.deferral->Complete();
}

// Whether the request comes from the document itself rather than one of its workers. A runtime
// too old to tell registers its filter for documents alone.
bool from_document(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs2> with_source;
    args->QueryInterface(IID_ICoreWebView2WebResourceRequestedEventArgs2,
                         reinterpret_cast<void**>(with_source.GetAddressOf()));
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kind =
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
    if (with_source && FAILED(with_source->get_RequestedSourceKind(&kind))) return false;
    return kind == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
}

template <class Settings>
ComPtr<Settings> settings_as(ICoreWebView2Settings* settings, const IID& iid) {
    // When the runtime lacks the interface, the query leaves this null and the caller skips the
    // setting.
    ComPtr<Settings> newer;
    settings->QueryInterface(iid, reinterpret_cast<void**>(newer.GetAddressOf()));
    return newer;
}

// Runs before the first navigation, as WebView2 applies most settings only from the next one on.
// Only a missing settings object is an error; the results of the single setters are not examined.
Status apply_settings(ICoreWebView2* webview, const manifest::WindowRecord& record) {
    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(webview->get_Settings(&settings)) || !settings)
        return fail("failed to create webview: WebView2 error: no settings");
    settings->put_IsScriptEnabled(!record.javascript_disabled);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(TRUE);
    // A record that says nothing about developer tools gets them switched off.
    settings->put_AreDevToolsEnabled(record.devtools.value_or(false));
    settings->put_IsZoomControlEnabled(record.zoom_hotkeys_enabled);
    // The newer settings exist from given runtime versions on; an older runtime keeps its
    // defaults for them.
    if (record.user_agent) {
        if (auto s2 =
                settings_as<ICoreWebView2Settings2>(settings.Get(), IID_ICoreWebView2Settings2))
            s2->put_UserAgent(to_wide(*record.user_agent).c_str());
    }
    if (auto s3 = settings_as<ICoreWebView2Settings3>(settings.Get(), IID_ICoreWebView2Settings3))
        s3->put_AreBrowserAcceleratorKeysEnabled(TRUE);
    // Pinch zoom is a separate setting from the zoom control above, so the same record flag has to
    // be applied to both.
    if (auto s5 = settings_as<ICoreWebView2Settings5>(settings.Get(), IID_ICoreWebView2Settings5))
        s5->put_IsPinchZoomEnabled(record.zoom_hotkeys_enabled);
    if (auto s6 = settings_as<ICoreWebView2Settings6>(settings.Get(), IID_ICoreWebView2Settings6))
        s6->put_IsSwipeNavigationEnabled(FALSE);
    if (auto s9 = settings_as<ICoreWebView2Settings9>(settings.Get(), IID_ICoreWebView2Settings9))
        s9->put_IsNonClientRegionSupportEnabled(TRUE);
    return Ok{};
}

// The page's background before it paints, and wherever it paints nothing. WebView2 draws it
// either opaque or clear, nothing between: a colour that is not opaque, or any colour in a
// transparent window, leaves it clear.
void apply_background(ICoreWebView2Controller* controller, const manifest::WindowRecord& record) {
    if (!record.transparent && !record.background_color) return;
    ComPtr<ICoreWebView2Controller2> newer;
    controller->QueryInterface(IID_ICoreWebView2Controller2,
                               reinterpret_cast<void**>(newer.GetAddressOf()));
    if (!newer) return;
    const manifest::Color color = record.background_color.value_or(manifest::Color{0, 0, 0, 0});
    const BYTE alpha = !record.transparent && color.alpha == 255 ? 255 : 0;
    newer->put_DefaultBackgroundColor(
        COREWEBVIEW2_COLOR{alpha, color.red, color.green, color.blue});
}

}  // namespace

std::wstring endpoint_filter(bool https_scheme) {
    return to_wide(std::string(https_scheme ? "https" : "http") + "://" +
                   bridge::k_endpoint_scheme + ".localhost/*");
}

std::string webview2_error(HRESULT result) {
    return "WebView2 error: " + system_message(static_cast<unsigned long>(result));
}

Result<std::unique_ptr<WebViewBinding>> WebViewBinding::attach(Engine engine,
                                                               EngineFactory engine_factory,
                                                               const WindowSetup& setup,
                                                               const WebViewHooks& hooks,
                                                               PostTask post) {
    std::unique_ptr<WebViewBinding> binding(new WebViewBinding());
    binding->m_label = setup.record.label;
    binding->m_messages = bridge::WorldMessages(setup.message_seal);
    binding->m_drag_drop_enabled = setup.record.drag_drop_enabled;
    binding->m_setup = setup;
    binding->m_hooks = &hooks;
    binding->m_post = std::move(post);
    binding->m_engine_factory = std::move(engine_factory);
    if (Status adopted = binding->adopt(std::move(engine), setup.first_url); !adopted)
        return fail(adopted.error());
    return binding;
}

Status WebViewBinding::adopt(Engine engine, const std::string& address) {
    m_environment = std::move(engine.environment);
    m_controller = std::move(engine.controller);
    const HRESULT got = m_controller->get_CoreWebView2(&m_webview);
    if (FAILED(got) || !m_webview)
        return fail("failed to create webview: " + webview2_error(FAILED(got) ? got : E_POINTER));
    if (Status configured = configure(address); !configured) return configured;
    if (m_has_bounds) m_controller->put_Bounds(m_bounds);
    return Ok{};
}

Status WebViewBinding::configure(const std::string& address) {
    const WindowSetup& setup = m_setup;
    if (Status applied = apply_settings(m_webview.Get(), setup.record); !applied) return applied;
    apply_background(m_controller.Get(), setup.record);

    // The scripts run in every new document, frames' too, before any script of the page, in
    // this order. WebView2 has one script world, the page's: the key holder goes first, so that
    // it takes the built-ins before any other script could have touched them.
    for (const auto* scripts :
         {&setup.bridge_world_scripts, &setup.every_frame_scripts, &setup.document_start_scripts}) {
        for (const std::string& script : *scripts) {
            const HRESULT added =
                m_webview->AddScriptToExecuteOnDocumentCreated(to_wide(script).c_str(), nullptr);
            if (FAILED(added)) return fail("failed to create webview: " + webview2_error(added));
        }
    }

    // Requests of the document's workers too, where the runtime can say so: a service worker's
    // request to the endpoint then never leaves for the network, and is refused.
    const std::wstring filter = endpoint_filter(setup.record.use_https_scheme);
    ComPtr<ICoreWebView2_22> with_sources;
    m_webview->QueryInterface(IID_ICoreWebView2_22,
                              reinterpret_cast<void**>(with_sources.GetAddressOf()));
    const HRESULT filtered =
        with_sources ? with_sources->AddWebResourceRequestedFilterWithRequestSourceKinds(
                           filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                           COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                     : m_webview->AddWebResourceRequestedFilter(
                           filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(filtered)) return fail("failed to create webview: " + webview2_error(filtered));

    EventRegistrationToken token{};
    m_webview->add_WebResourceRequested(
        make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                return on_resource_requested(args);
            })
            .Get(),
        &token);
    m_webview->add_WebMessageReceived(
        make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                return on_message(args);
            })
            .Get(),
        &token);
    m_webview->add_ContentLoading(
        make_handler<ICoreWebView2ContentLoadingEventHandler>(
            IID_ICoreWebView2ContentLoadingEventHandler,
            [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                CoTaskString source;
                if (SUCCEEDED(m_webview->get_Source(source.out())))
                    m_document_address = to_utf8(source.get());
                // Raised before the new document's scripts run: until it names itself, no
                // message counts.
                m_messages.forget_document();
                if (m_hooks->document_committed) m_hooks->document_committed(m_label);
                return S_OK;
            })
            .Get(),
        &token);
    // Links the page opens in a new browsing context are not followed inside the application:
    // the opener's link handler sends them to the system's browser.
    m_webview->add_NewWindowRequested(
        make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                return args->put_Handled(TRUE);
            })
            .Get(),
        &token);

    m_webview->add_ProcessFailed(
        make_handler<ICoreWebView2ProcessFailedEventHandler>(
            IID_ICoreWebView2ProcessFailedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                return on_process_failed(args);
            })
            .Get(),
        &token);
    m_webview->add_NavigationCompleted(
        make_handler<ICoreWebView2NavigationCompletedEventHandler>(
            IID_ICoreWebView2NavigationCompletedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                return on_navigation_completed(args);
            })
            .Get(),
        &token);

    m_controller->add_AcceleratorKeyPressed(
        make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
            IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
            [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                return on_accelerator_key(args);
            })
            .Get(),
        &token);

    m_controller->put_IsVisible(setup.record.visible);
    const HRESULT navigated = m_webview->Navigate(to_wide(address).c_str());
    if (FAILED(navigated)) return fail("failed to create webview: " + webview2_error(navigated));
    return Ok{};
}

HRESULT WebViewBinding::on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request)) || !request) return S_OK;
    ComPtr<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(&deferral)) || !deferral) return S_OK;
    ComPtr<IStream> content;
    request->get_Content(&content);

    auto pending = std::make_shared<PendingRequest>(args, deferral, content, m_environment, m_post);
    Respond respond = [pending](HttpResponse response) { answer(*pending, std::move(response)); };
    // The key holder sends from the document alone, and never while a worker could see it.
    if (!from_document(args)) {
        respond(bridge::endpoint_refusal("the bridge endpoint answers the document only"));
        return S_OK;
    }

    CoTaskString method;
    CoTaskString uri;
    if (FAILED(request->get_Method(method.out())) || FAILED(request->get_Uri(uri.out()))) {
        respond(HttpResponse{400, {}, {}});
        return S_OK;
    }
    HttpRequest http;
    http.method = to_utf8(method.get());
    http.uri = to_utf8(uri.get());
    http.headers = read_headers(request.Get());
    if (!m_hooks->bridge_request) {
        respond(HttpResponse{400, {}, {}});
        return S_OK;
    }
    BodyReader body = [pending](std::size_t limit) {
        return read_body(pending->content.Get(), limit);
    };
    m_hooks->bridge_request(m_label, std::move(http), std::move(body), std::move(respond));
    return S_OK;
}

// The key holder's and the file drag script's texts, read by bridge/world_messages.hpp; the
// document's address comes from the engine. Anything but a string is the page's own post, and
// dropped.
HRESULT WebViewBinding::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    CoTaskString text;
    CoTaskString source;
    if (FAILED(args->TryGetWebMessageAsString(text.out())) ||
        FAILED(args->get_Source(source.out())))
        return S_OK;
    bridge::WorldMessage message = m_messages.read(to_utf8(text.get()), to_utf8(source.get()));
    if (auto* tickets = std::get_if<bridge::AnnouncedTickets>(&message)) {
        if (m_hooks->body_tickets) m_hooks->body_tickets(m_label, std::move(tickets->tickets));
    } else if (const auto* drag = std::get_if<bridge::FileDrag>(&message)) {
        // Refused unless the window reports file drags: its page gets no such script then.
        if (m_drag_drop_enabled && m_hooks->window_event)
            m_hooks->window_event(m_label, file_drag_event(*drag, args));
    } else if (auto* posted = std::get_if<bridge::PostedMessage>(&message)) {
        // WebView2 has no reply channel for posted messages: replies go as evaluated scripts.
        if (m_hooks->posted_message)
            m_hooks->posted_message(m_label, std::move(posted->message),
                                    std::move(posted->page_url), {});
    }
    return S_OK;
}

// A page renderer that exited takes the document with it, and a browser process that exited
// takes the whole engine: the controller and the environment are closed for good, and only a new
// engine brings the page back. An unresponsive renderer may still recover, and a frame's own
// renderer leaves the top document alive.
HRESULT WebViewBinding::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
        page_process_ended("exited", Lost::Document);
    else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
        page_process_ended("ended with the engine's browser process", Lost::Engine);
    return S_OK;
}

// Both count toward one crash loop: past its bound the window shows the failure instead.
void WebViewBinding::page_process_ended(const std::string& reason, Lost lost) {
    const bool reload = m_crashes.reload_after_crash(RecoveryClock::now());
    if (m_hooks->page_process_ended) m_hooks->page_process_ended(m_label, reason, reload);
    hide_failure();
    if (lost == Lost::Engine) drop_engine();
    if (!reload)
        show_failure(k_crash_loop_text);
    else if (lost == Lost::Engine)
        recreate_engine();
    else
        m_webview->Reload();
}

void WebViewBinding::drop_engine() {
    // Closing a controller that its browser process already closed does nothing.
    if (m_controller) m_controller->Close();
    m_webview.Reset();
    m_controller.Reset();
    m_environment.Reset();
}

void WebViewBinding::recreate_engine() {
    if (m_creating_engine) return;
    m_creating_engine = true;
    m_engine_factory([alive = std::weak_ptr(m_alive)](Result<Engine> engine) {
        if (const auto binding = alive.lock()) {
            (*binding)->engine_created(std::move(engine));
        } else if (engine && engine->controller) {
            engine->controller->Close();
        }
    });
}

// A new engine opens the document the old one showed. One that cannot be made is a page that
// cannot be loaded: shown, and tried again after a wait.
void WebViewBinding::engine_created(Result<Engine> engine) {
    m_creating_engine = false;
    const std::string address = m_document_address.empty() ? m_setup.first_url : m_document_address;
    Status adopted = engine ? adopt(std::move(*engine), address) : fail(engine.error());
    if (adopted) return;
    drop_engine();
    load_failed(address, adopted.error());
}

// A navigation that another replaced is no failure of the page.
HRESULT WebViewBinding::on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL success = FALSE;
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    if (FAILED(args->get_IsSuccess(&success)) || success) {
        m_backoff.restart();
        hide_failure();
        return S_OK;
    }
    args->get_WebErrorStatus(&status);
    if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) return S_OK;
    CoTaskString source;
    m_webview->get_Source(source.out());
    load_failed(to_utf8(source.get()), web_error_text(status));
    return S_OK;
}

void WebViewBinding::load_failed(const std::string& address, const std::string& error) {
    if (!m_showing_failure || m_failed_address.empty()) {
        if (m_hooks->load_failed) m_hooks->load_failed(m_label, address, error);
        show_failure(k_load_failure_text + error);
    }
    m_failed_address = address;
    if (m_failure.retry_after) m_failure.retry_after(m_backoff.next());
}

// A key the window's menu bar claims is the window's, not the page's: the engine is told that it
// has been handled, so that the page and the browser's own shortcuts do not see it too.
HRESULT WebViewBinding::on_accelerator_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT key = 0;
    if (!m_accelerator_keys || FAILED(args->get_KeyEventKind(&kind)) ||
        FAILED(args->get_VirtualKey(&key)))
        return S_OK;
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
        kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
        return S_OK;
    BYTE modifiers = 0;
    if (GetKeyState(VK_CONTROL) < 0) modifiers |= FCONTROL;
    if (GetKeyState(VK_SHIFT) < 0) modifiers |= FSHIFT;
    if (GetKeyState(VK_MENU) < 0) modifiers |= FALT;
    if (m_accelerator_keys(key, modifiers)) args->put_Handled(TRUE);
    return S_OK;
}

void WebViewBinding::show_failure(const std::string& text) {
    m_showing_failure = true;
    if (m_failure.show) m_failure.show(text);
}

void WebViewBinding::hide_failure() {
    m_failed_address.clear();
    if (!std::exchange(m_showing_failure, false)) return;
    if (m_failure.hide) m_failure.hide();
}

void WebViewBinding::retry() {
    m_crashes.forgive();
    m_backoff.restart();
    retry_automatically();
}

void WebViewBinding::retry_automatically() {
    if (!m_showing_failure) return;
    const std::string address = m_failed_address;
    if (address.empty()) hide_failure();
    if (!m_webview) {
        recreate_engine();
    } else if (address.empty()) {
        m_webview->Reload();
    } else {
        // The failure stays until a page loads.
        m_webview->Navigate(to_wide(address).c_str());
    }
}

void WebViewBinding::network_came_back() {
    if (!m_showing_failure || m_failed_address.empty()) return;
    m_backoff.restart();
    retry_automatically();
}

WebViewBinding::~WebViewBinding() {
    // Close shuts the browser view down explicitly, as other references to the controller could
    // otherwise keep it running.
    if (m_controller) m_controller->Close();
}

// While a new engine is being made, scripts have no document to run in, and the bounds wait for
// the new controller.
void WebViewBinding::evaluate(const std::string& script) {
    if (m_webview) m_webview->ExecuteScript(to_wide(script).c_str(), nullptr);
}

void WebViewBinding::fit(const RECT& bounds) {
    m_bounds = bounds;
    m_has_bounds = true;
    if (m_controller) m_controller->put_Bounds(bounds);
}

void WebViewBinding::focus() {
    if (m_controller) m_controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

}  // namespace velmora::host::win32
