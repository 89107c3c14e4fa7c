// The WebView2 binding against test doubles of WebView2's own interfaces: what it asks of the
// engine when it attaches, and how it answers the engine's events.
#include "host/win32/webview2_binding.hpp"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/wide_text.hpp"
#include "webview2_stubs.hpp"

namespace velmora::host::win32 {
namespace {

// IUnknown for a test double that the test owns: counted, never deleted by Release.
template <class Stub>
class Fake : public Stub {
  public:
    // Doubles that offer a further interface override this, test the identifier first and fall
    // back to this refusal for the rest.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        // Only the interface itself: newer versions of an interface are reported missing,
        // as an older runtime does.
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Tests keep the doubles on the stack or as members, so reaching zero must not delete them. A
    // leaked or surplus reference is seen in the count instead.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    // Starts at 1 for the test itself. A test that expects 1 at the end therefore says that each
    // reference taken by the binding was returned.
    ULONG references = 1;
};

// Returned strings are allocated with the COM task allocator, since WebView2's string getters
// leave it to the caller to free them with CoTaskMemFree.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
    return co_task_copy(text, out);
}

// Reads from the stream's current position to its end in pieces of 256 bytes. A failed read and a
// read of zero bytes both end the loop, so an error yields the text gathered up to then.
std::string read_all(IStream* stream) {
    std::string text;
    char chunk[256];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) text.append(chunk, got);
    return text;
}

// Logs each setting as a name and value in the order the binding makes the calls. Tests compare
// the whole list or index into it, so a reordering in the binding changes what they see.
class FakeSettings : public Fake<StubICoreWebView2Settings> {
  public:
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override {
        return set("script", value);
    }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override {
        return set("web message", value);
    }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override {
        return set("status bar", value);
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
        return set("context menus", value);
    }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override {
        return set("devtools", value);
    }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override {
        return set("zoom", value);
    }
    std::vector<std::pair<std::string, bool>> values;

  private:
    HRESULT set(const char* name, BOOL value) {
        // BOOL is an integer in which any nonzero value means true, so it is normalised before
        // being compared with a bool.
        values.emplace_back(name, value != FALSE);
        return S_OK;
    }
};

class FakeResponse : public Fake<StubICoreWebView2WebResourceResponse> {};

// Records every response the binding builds. The one `response` object is handed out each time, so
// tests tell answers apart by `created` and use the object's address to see that it was put on the
// request.
class FakeEnvironment : public Fake<StubICoreWebView2Environment> {
  public:
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers_text,
                              ICoreWebView2WebResourceResponse** out) override {
        // The content stream is read here, during the call, because the double keeps no reference
        // to it. Reading also moves the stream to its end.
        created.push_back({status, to_utf8(reason), to_utf8(headers_text), read_all(content)});
        response.AddRef();
        *out = &response;
        return S_OK;
    }
    struct Created {
        int status;
        std::string reason;
        std::string headers;
        std::string body;
    };
    std::vector<Created> created;
    FakeResponse response;
};

// The newer interface of a runtime that filters requests by their source too.
class FakeWebView22 : public Fake<StubICoreWebView2_22> {
  public:
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
        filters.push_back({to_utf8(uri), context, kinds});
        return S_OK;
    }
    struct Filter {
        std::string uri;
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds;
    };
    std::vector<Filter> filters;
};

// The web view the binding talks to. Calls made on it are logged, and the event handlers it is
// given are kept so that a test can raise an event by invoking the handler itself. No event
// happens on its own.
class FakeWebView : public Fake<StubICoreWebView2> {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // The newer interface exists only when `newer_runtime` is set. Otherwise the query fails
        // as for any unknown interface, which takes the binding down its path for older runtimes.
        if (!newer_runtime || iid != IID_ICoreWebView2_22) return Fake::QueryInterface(iid, object);
        // The reference is counted on `newer`, the object handed out, and not on this web view, so
        // later Release calls balance on the right count.
        newer.AddRef();
        *object = static_cast<ICoreWebView2_22*>(&newer);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
        // Fails before touching `out`, which lets a test see how attaching deals with an engine
        // error partway through its setup.
        if (!has_settings) return E_FAIL;
        settings.AddRef();
        *out = &settings;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
        // The completion handler is ignored, so a binding that waited for it before going on would
        // never navigate here.
        scripts.push_back(to_utf8(script));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        filters.emplace_back(to_utf8(uri), context);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken*) override {
        // Assigning to the ComPtr adds a reference, so the handler stays callable after the
        // binding has dropped its own. The registration token is left unwritten in all these
        // methods.
        resource_requested = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken*) override {
        message_received = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                 EventRegistrationToken*) override {
        content_loading = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
        // The handler is accepted but not kept, so no test here can raise this event.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken*) override {
        process_failed = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken*) override {
        navigation_completed = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        navigated.push_back(to_utf8(uri));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reload() override {
        ++reloads;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
        // Differs from the first address by its query. A test can therefore tell whether the
        // binding reopened the page being shown or went back to where the window started.
        return copy_out(L"http://127.0.0.1:47800/?session=1", out);
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler*) override {
        executed.push_back(to_utf8(script));
        return S_OK;
    }

    bool has_settings = true;
    bool newer_runtime = false;
    FakeWebView22 newer;
    FakeSettings settings;
    std::vector<std::string> scripts;
    std::vector<std::pair<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
    std::vector<std::string> navigated;
    std::vector<std::string> executed;
    // Each handler pointer stays null until the binding registers for that event, and a later
    // registration replaces the earlier one.
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource_requested;
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> message_received;
    ComPtr<ICoreWebView2ContentLoadingEventHandler> content_loading;
    ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed;
    ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
    int reloads = 0;
};

class FakeProcessFailed : public Fake<StubICoreWebView2ProcessFailedEventArgs> {
  public:
    explicit FakeProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : m_kind(kind) {}
    HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
        *out = m_kind;
        return S_OK;
    }

  private:
    COREWEBVIEW2_PROCESS_FAILED_KIND m_kind;
};

class FakeNavigationCompleted : public Fake<StubICoreWebView2NavigationCompletedEventArgs> {
  public:
    explicit FakeNavigationCompleted(COREWEBVIEW2_WEB_ERROR_STATUS status) : m_status(status) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override {
        *out = m_status == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* out) override {
        *out = m_status;
        return S_OK;
    }

  private:
    COREWEBVIEW2_WEB_ERROR_STATUS m_status;
};

// With `draws_backgrounds`, a runtime that has the controller's second version.
class FakeController : public Fake<StubICoreWebView2Controller2> {
  public:
    explicit FakeController(FakeWebView& webview) : m_webview(webview) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // The double is always a second-version controller in its type, but admits it only with
        // `draws_backgrounds` set, so one class plays both the newer and the older runtime.
        if (!draws_backgrounds || iid != IID_ICoreWebView2Controller2)
            return Fake::QueryInterface(iid, object);
        AddRef();
        *object = static_cast<ICoreWebView2Controller2*>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
        background = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
        // The binding reaches the web view through the controller, and the reference added here is
        // the one it must give back when it lets the engine go.
        m_webview.AddRef();
        *out = &m_webview;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
        visible = value != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
        bounds = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        // A counter and not a flag, so that closing twice would be noticed as well as not closing
        // at all.
        ++closed;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken*) override {
        accelerator_key_pressed = handler;
        return S_OK;
    }
    bool draws_backgrounds = false;
    // Empty means the setter was never called. That differs from a fully transparent black, whose
    // four bytes are all zero but which was set.
    std::optional<COREWEBVIEW2_COLOR> background;
    bool visible = false;
    RECT bounds{};
    int closed = 0;
    ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_key_pressed;

  private:
    // A plain reference, so the web view must be constructed before its controller and outlive it.
    FakeWebView& m_webview;
};

// Arguments for one key event. The kind and key are fixed by the test, and `handled` takes the
// binding's verdict, staying false if put_Handled is not called.
class FakeKeyPressed : public Fake<StubICoreWebView2AcceleratorKeyPressedEventArgs> {
  public:
    FakeKeyPressed(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key) : m_kind(kind), m_key(key) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* out) override {
        *out = m_kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* out) override {
        *out = m_key;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value != FALSE;
        return S_OK;
    }
    bool handled = false;

  private:
    COREWEBVIEW2_KEY_EVENT_KIND m_kind;
    UINT m_key;
};

class FakeIterator : public Fake<StubICoreWebView2HttpHeadersCollectionIterator> {
  public:
    explicit FakeIterator(std::vector<std::pair<std::string, std::string>> headers)
        : m_headers(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
        // Indexes the list directly, so it may be called only while get_HasCurrentHeader reports
        // true. Name and value are separate allocations that the caller frees.
        copy_out(to_wide(m_headers[m_at].first), name);
        return copy_out(to_wide(m_headers[m_at].second), value);
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
        *has = m_at < m_headers.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
        ++m_at;
        *has = m_at < m_headers.size();
        return S_OK;
    }

  private:
    std::vector<std::pair<std::string, std::string>> m_headers;
    // Nothing rewinds this position. Once one request has read the headers to the end, another
    // request that shares the same iterator sees none.
    std::size_t m_at = 0;
};

class FakeHeaders : public Fake<StubICoreWebView2HttpRequestHeaders> {
  public:
    explicit FakeHeaders(FakeIterator& iterator) : m_iterator(iterator) {}
    HRESULT STDMETHODCALLTYPE
    GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override {
        m_iterator.AddRef();
        *out = &m_iterator;
        return S_OK;
    }

  private:
    FakeIterator& m_iterator;
};

class FakeRequest : public Fake<StubICoreWebView2WebResourceRequest> {
  public:
    FakeRequest(std::string method, std::string uri, FakeHeaders& headers, std::string body)
        : m_method(std::move(method)), m_uri(std::move(uri)), m_headers(headers) {
        // SHCreateMemStream copies the bytes and returns a stream that already carries one
        // reference. Attach takes that reference over, where an ordinary assignment would add a
        // second that nobody releases.
        m_content.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                           static_cast<UINT>(body.size())));
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        return copy_out(to_wide(m_uri), out);
    }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override {
        return copy_out(to_wide(m_method), out);
    }
    // CopyTo adds a reference for the caller, but the stream and its read position are shared: a
    // second read starts where the first one stopped.
    HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override { return m_content.CopyTo(out); }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** out) override {
        m_headers.AddRef();
        *out = &m_headers;
        return S_OK;
    }

  private:
    std::string m_method;
    std::string m_uri;
    FakeHeaders& m_headers;
    ComPtr<IStream> m_content;
};

// Counts completions. The engine holds a deferred request until Complete is called, so 0 means
// still waiting and 1 means answered exactly once.
class FakeDeferral : public Fake<StubICoreWebView2Deferral> {
  public:
    HRESULT STDMETHODCALLTYPE Complete() override {
        ++completed;
        return S_OK;
    }
    int completed = 0;
};

// Without a source kind, the arguments of a runtime that does not tell the request's source.
class FakeRequestArgs : public Fake<StubICoreWebView2WebResourceRequestedEventArgs2> {
  public:
    explicit FakeRequestArgs(
        FakeRequest& request,
        std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> source_kind = std::nullopt)
        : m_request(request), m_source_kind(source_kind) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // The second version of the arguments is admitted only when a source kind was given.
        // get_RequestedSourceKind reads the optional without checking it and depends on this.
        if (!m_source_kind || iid != IID_ICoreWebView2WebResourceRequestedEventArgs2)
            return Fake::QueryInterface(iid, object);
        AddRef();
        *object = static_cast<ICoreWebView2WebResourceRequestedEventArgs2*>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* kind) override {
        *kind = *m_source_kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
        m_request.AddRef();
        *out = &m_request;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
        // Keeps the bare address without a reference, which is enough to compare it with the
        // environment's own response object.
        response = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        deferral.AddRef();
        *out = &deferral;
        return S_OK;
    }
    ICoreWebView2WebResourceResponse* response = nullptr;
    FakeDeferral deferral;

  private:
    FakeRequest& m_request;
    std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> m_source_kind;
};

// The engine hands a string over as it is and refuses any other value, as its interface says.
HRESULT message_as_string(const std::optional<std::string>& text, LPWSTR* out) {
    // Models a page that posts something other than a string, such as an object. The binding has
    // to treat this failure as an ordinary ignored message.
    if (!text) return E_INVALIDARG;
    return copy_out(to_wide(*text), out);
}

// A message posted by the page's world: a string, or (nullopt) any other value.
class FakeMessageArgs : public Fake<StubICoreWebView2WebMessageReceivedEventArgs> {
  public:
    FakeMessageArgs(std::string source, std::optional<std::string> text)
        : m_source(std::move(source)), m_text(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
        return copy_out(to_wide(m_source), out);
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
        return message_as_string(m_text, out);
    }

  private:
    std::string m_source;
    std::optional<std::string> m_text;
};

// A dropped file. Unlike an empty FakeObjects, it answers the query for the file interface, and
// that query is how files are told from other objects in the collection.
class FakeFile : public Fake<StubICoreWebView2File> {
  public:
    explicit FakeFile(std::wstring path) : m_path(std::move(path)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_ICoreWebView2File) return Fake::QueryInterface(iid, object);
        AddRef();
        *object = static_cast<ICoreWebView2File*>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* out) override { return copy_out(m_path, out); }

  private:
    std::wstring m_path;
};

class FakeObjects : public Fake<StubICoreWebView2ObjectCollectionView> {
  public:
    explicit FakeObjects(std::vector<IUnknown*> objects) : m_objects(std::move(objects)) {}
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
        *count = static_cast<UINT32>(m_objects.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** out) override {
        // `at` checks the index before anything is handed out, so a request past the end throws in
        // the test instead of reading stray memory. The line after can then index without a check.
        m_objects.at(index)->AddRef();
        *out = m_objects[index];
        return S_OK;
    }

  private:
    // The objects are not owned. Each must outlive this collection, and references are counted on
    // the object when it is handed out.
    std::vector<IUnknown*> m_objects;
};

// A message with objects handed over beside it, as runtimes that have the newer arguments give.
class FakeMessageWithObjects : public Fake<StubICoreWebView2WebMessageReceivedEventArgs2> {
  public:
    FakeMessageWithObjects(std::string text, FakeObjects& objects)
        : m_text(std::move(text)), m_objects(objects) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // Admitting the second version is what leads the binding to ask for the additional
        // objects. FakeMessageArgs refuses the same query and so stands for a runtime without
        // them.
        if (iid != IID_ICoreWebView2WebMessageReceivedEventArgs2)
            return Fake::QueryInterface(iid, object);
        AddRef();
        *object = static_cast<ICoreWebView2WebMessageReceivedEventArgs2*>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
        return copy_out(L"http://127.0.0.1:47800/", out);
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
        return message_as_string(m_text, out);
    }
    HRESULT STDMETHODCALLTYPE
    get_AdditionalObjects(ICoreWebView2ObjectCollectionView** out) override {
        m_objects.AddRef();
        *out = &m_objects;
        return S_OK;
    }

  private:
    std::string m_text;
    FakeObjects& m_objects;
};

// Turns an event into one comparable line: the kind, the position, then each path after a space. A
// drop at 5,6 without paths reads \"drop 5,6\".
std::string describe(const WindowEvent& event) {
    // The names are indexed by the numeric value of the event's kind, so they must stay in the
    // order of the WindowEvent kinds. A kind inserted there without a name here would shift every
    // later one.
    const char* kinds[] = {"resized", "moved", "destroyed", "focused", "blurred", "scale",
                           "theme",   "enter", "over",      "drop",    "leave"};
    std::string text = kinds[static_cast<int>(event.kind)];
    text += " " + std::to_string(event.position.x) + "," + std::to_string(event.position.y);
    for (const std::string& path : event.paths) text += " " + path;
    return text;
}

constexpr const char* k_seal = "Seal.0123456789-abcd";
// The seal as the page's code might guess it: of the right length, one letter wrong.
constexpr const char* k_wrong_seal = "Seal.0123456789-abcD";

// A text only the bridge's own scripts may post: `tag`, the seal, then `rest`.
std::string sealed(char tag, const std::string& rest) {
    // The seal is made a std::string first so that `+` joins text. Adding a char to a bare `const
    // char*` would move the pointer instead. For 'F' and \"leave\" the result is
    // \"FSeal.0123456789-abcdleave\".
    return tag + std::string(k_seal) + rest;
}

// Documents' names, as the key holder chooses them.
constexpr const char* k_document_a = "0123456789abcdef0123456789abcdef";
// Like the first name, 32 hexadecimal characters long. The two differ from their first character
// on, so a message from one document cannot pass for one from the other.
constexpr const char* k_document_b = "fedcba9876543210fedcba9876543210";

// The key holder naming its document, and a message it posts from there (without an address,
// which the engine gives).
std::string named_by(const std::string& document) {
    // Naming needs the seal, which is how the page's own code is kept from claiming to be the
    // shown document.
    return sealed('D', document);
}
// The layout is \"M\", the 32 characters of the name, an address up to the line break, then the
// text. The address is left empty here, so the line break follows the name directly.
std::string message_of(const std::string& document, const std::string& text) {
    return "M" + document + "\n" + text;
}

// Gives each test a fresh set of doubles and a window setup. A test changes `setup` and `hooks`
// first and calls `attach` afterwards, then raises events through the handlers the doubles have
// kept.
class WebViewBindingTest : public ::testing::Test {
  protected:
    WebViewBindingTest() {
        // The seal the binding is told to expect is the same one `sealed` writes, so the tests'
        // sealed texts are accepted and those with `k_wrong_seal` are not.
        setup.message_seal = k_seal;
        setup.record.label = "main";
        setup.first_url = "http://127.0.0.1:47800/";
        setup.every_frame_scripts = {"every_frame();"};
        setup.document_start_scripts = {"first();", "second();"};
        setup.bridge_world_scripts = {"key_holder();"};
    }

    // May be called repeatedly in one test: each call sets up a new binding on the same doubles,
    // whose logs carry on from before.
    Result<std::unique_ptr<WebViewBinding>> attach() {
        return WebViewBinding::attach(
            Engine{&environment, &controller},
            [this](EngineReady ready) { engine_requests.push_back(std::move(ready)); }, setup,
            hooks, [this](std::function<void()> task) { posted.push_back(std::move(task)); });
    }

    FakeEnvironment environment;
    FakeWebView webview;
    // Bound to `webview` by reference, so it has to be declared after it: members are constructed
    // in the order of their declaration.
    FakeController controller{webview};
    WindowSetup setup;
    WebViewHooks hooks;
    // Tasks the binding wants run later are collected here. No test in this fixture runs them, so
    // what the tests check must happen without them.
    std::vector<std::function<void()>> posted;
    // The binding's requests for a new engine, which the test completes.
    std::vector<EngineReady> engine_requests;
};

// Covers the plain start of a window: scripts, request filter, settings and first navigation, then
// a script evaluated on request and the engine closed with the binding.
TEST_F(WebViewBindingTest, AttachingConfiguresTheWebViewAndNavigates) {
    auto binding = attach();
    ASSERT_TRUE(binding) << binding.error();

    // Every page script runs in each new document, the key holder before all others.
    EXPECT_EQ(webview.scripts, (std::vector<std::string>{"key_holder();", "every_frame();",
                                                         "first();", "second();"}));
    // The filter goes through the older call because `newer_runtime` is off. The address ends in
    // `*`, so it covers any path below the bridge's host.
    ASSERT_EQ(webview.filters.size(), 1u);
    EXPECT_EQ(webview.filters[0].first, "http://ipc.localhost/*");
    EXPECT_EQ(webview.filters[0].second, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    // The list is compared whole, so it fixes the six settings, their values and their order. The
    // test of the record's settings relies on that order for its indices.
    EXPECT_EQ(webview.settings.values, (std::vector<std::pair<std::string, bool>>{
                                           {"script", true},
                                           {"web message", true},
                                           {"status bar", false},
                                           {"context menus", true},
                                           {"devtools", false},
                                           {"zoom", false},
                                       }));
    EXPECT_EQ(webview.navigated, (std::vector<std::string>{"http://127.0.0.1:47800/"}));
    EXPECT_TRUE(controller.visible);

    (*binding)->evaluate("window.answer(1)");
    EXPECT_EQ(webview.executed, (std::vector<std::string>{"window.answer(1)"}));
    binding->reset();
    // Destroying the binding closes the controller once, not merely releasing it.
    EXPECT_EQ(controller.closed, 1);
}

TEST_F(WebViewBindingTest, RecordSettingsReachTheEngine) {
    setup.record.javascript_disabled = true;
    setup.record.devtools = true;
    setup.record.zoom_hotkeys_enabled = true;
    setup.record.use_https_scheme = true;
    setup.record.visible = false;
    // The binding lives only for this statement. The checks that follow look at what the doubles
    // recorded, so they do not need it any more.
    ASSERT_TRUE(attach());
    const auto& values = webview.settings.values;
    // Positions 0, 4 and 5 are script, devtools and zoom in the order the settings are made. All
    // three have the opposite value here from the default setup.
    EXPECT_EQ(values[0], (std::pair<std::string, bool>{"script", false}));
    EXPECT_EQ(values[4], (std::pair<std::string, bool>{"devtools", true}));
    EXPECT_EQ(values[5], (std::pair<std::string, bool>{"zoom", true}));
    // The https option changes the scheme of the intercepted address and leaves the rest of it as
    // it was.
    EXPECT_EQ(webview.filters[0].first, "https://ipc.localhost/*");
    EXPECT_FALSE(controller.visible);
}

// Holds the modifier keys down in this thread's keyboard state while it lives.
class HeldModifiers {
  public:
    // The table has one byte for each virtual key, and the high bit 0x80 marks a key as down. It
    // is this thread's own table, so code that asks GetKeyState on the same thread sees the keys
    // held without any real input.
    explicit HeldModifiers(const std::vector<BYTE>& keys) {
        BYTE state[256] = {};
        for (BYTE key : keys) state[key] = 0x80;
        SetKeyboardState(state);
    }
    // Releases every key instead of restoring an earlier state, so the next case starts with
    // nothing held.
    ~HeldModifiers() {
        BYTE state[256] = {};
        SetKeyboardState(state);
    }
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;
};

TEST_F(WebViewBindingTest, KeysTheWebViewTakesReachTheWindowsAccelerators) {
    auto binding = attach();
    ASSERT_TRUE(binding);
    ASSERT_TRUE(controller.accelerator_key_pressed);
    std::vector<std::pair<UINT, BYTE>> asked;
    // The window's menu has Ctrl+O and Alt+F4.
    (*binding)->set_accelerator_keys([&](UINT key, BYTE modifiers) {
        // The question is logged before it is answered, so a key that the window declines is still
        // seen to have been asked about.
        asked.emplace_back(key, modifiers);
        // The modifiers are compared for equality and not bit by bit. Ctrl+Shift+O arrives as
        // FCONTROL | FSHIFT and therefore does not match the menu's Ctrl+O.
        return (key == 'O' && modifiers == FCONTROL) || (key == VK_F4 && modifiers == FALT);
    });
    struct Case {
        COREWEBVIEW2_KEY_EVENT_KIND kind;
        UINT key;
        std::vector<BYTE> held;
        std::optional<BYTE> asked_with;  // nullopt: the window is not asked
        bool handled;
    };
    // A row with 0 differs from one with nullopt: O without modifiers is put to the window and
    // declined, while a key going up is not put to it at all.
    const Case cases[] = {
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'O', {VK_CONTROL}, FCONTROL, true},
        {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_F4, {VK_MENU}, FALT, true},
        // Not the window's: the page and the engine keep them.
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'O', {}, 0, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN,
         'O',
         {VK_CONTROL, VK_SHIFT},
         FCONTROL | FSHIFT,
         false},
        // A key going up carries nothing out.
        {COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, 'O', {VK_CONTROL}, std::nullopt, false},
        {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, VK_F4, {VK_MENU}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " key " << c.key);
        asked.clear();
        // The keys must be down before Invoke, since the event's arguments carry the key but not
        // its modifiers.
        const HeldModifiers held(c.held);
        FakeKeyPressed args(c.kind, c.key);
        EXPECT_EQ(controller.accelerator_key_pressed->Invoke(&controller, &args), S_OK);
        // `handled` must follow the window's answer. Setting it for a declined key would keep that
        // key from the page.
        EXPECT_EQ(args.handled, c.handled);
        if (c.asked_with)
            EXPECT_EQ(asked, (std::vector<std::pair<UINT, BYTE>>{{c.key, *c.asked_with}}));
        else
            EXPECT_TRUE(asked.empty());
    }
}

TEST_F(WebViewBindingTest, TheRecordsBackgroundIsTheWebViewsOpaqueOrClear) {
    using Color = manifest::Color;
    struct Case {
        bool transparent;
        std::optional<Color> background;
        std::optional<std::array<BYTE, 4>> drawn;  // A, R, G, B; nullopt: the engine's own
    };
    // The record's colour is written red, green, blue, alpha, while the drawn one starts with
    // alpha. Only full opacity gives 255: alpha 128 is drawn with 0, its red, green and blue kept.
    // A transparent window gives 0 even with an opaque colour.
    const Case cases[] = {
        {false, std::nullopt, std::nullopt},
        {false, Color{10, 200, 30, 255}, std::array<BYTE, 4>{255, 10, 200, 30}},
        {false, Color{10, 200, 30, 128}, std::array<BYTE, 4>{0, 10, 200, 30}},
        {true, std::nullopt, std::array<BYTE, 4>{0, 0, 0, 0}},
        {true, Color{10, 200, 30, 255}, std::array<BYTE, 4>{0, 10, 200, 30}},
    };
    controller.draws_backgrounds = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "transparent " << c.transparent << " colour " << c.background.has_value());
        // Emptied for each case, because the same controller serves them all and a colour left
        // from the previous one would look like a new call.
        controller.background.reset();
        setup.record.transparent = c.transparent;
        setup.record.background_color = c.background;
        ASSERT_TRUE(attach());
        // Comparing presence first makes the dereference below valid, and it also shows that
        // without transparency or a colour the setter is not called.
        ASSERT_EQ(controller.background.has_value(), c.drawn.has_value());
        if (!c.drawn) continue;
        const COREWEBVIEW2_COLOR& drawn = *controller.background;
        EXPECT_EQ((std::array<BYTE, 4>{drawn.A, drawn.R, drawn.G, drawn.B}), *c.drawn);
    }
    // A runtime without the setting keeps its own.
    controller.draws_backgrounds = false;
    controller.background.reset();
    ASSERT_TRUE(attach());
    // The record still asks for a transparent colour from the last case, so the missing call is
    // due to the runtime and not to the settings.
    EXPECT_FALSE(controller.background);
}

TEST_F(WebViewBindingTest, AWebViewWithoutSettingsFailsWithTheEngineError) {
    webview.has_settings = false;
    auto binding = attach();
    ASSERT_FALSE(binding);
    // `rfind` with position 0 can match only at the start, so this checks the prefix. What follows
    // the prefix is left open and printed on failure.
    EXPECT_EQ(binding.error().rfind("failed to create webview: WebView2 error: ", 0), 0u)
        << binding.error();
}

TEST_F(WebViewBindingTest, BridgeRequestIsAnsweredWithStatusHeadersAndBody) {
    HttpRequest seen;
    std::size_t limit = 1024;
    Result<bridge::Bytes> body_read = bridge::Bytes{};
    Respond later;
    // The hook keeps the responder and returns without answering. That lets the test look at the
    // request while it waits and answer it once Invoke is over.
    hooks.bridge_request = [&](const std::string& label, HttpRequest request, BodyReader body,
                               Respond respond) {
        EXPECT_EQ(label, "main");
        seen = std::move(request);
        // The body is read inside the hook. `limit` is captured by reference, so the smaller value
        // set further down applies to the second request without a new hook.
        body_read = body(limit);
        later = std::move(respond);
    };
    auto binding = attach();
    ASSERT_TRUE(binding);

    FakeIterator iterator({{"Content-Type", "application/json"},
                           {"Shell-Callback", "12"},
                           {"Shell-Invoke-Key", "k"}});
    FakeHeaders headers(iterator);
    FakeRequest request("POST", "http://ipc.localhost/greet", headers, R"({"name":"Ada"})");
    FakeRequestArgs args(request);
    ASSERT_EQ(webview.resource_requested->Invoke(&webview, &args), S_OK);

    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.uri, "http://ipc.localhost/greet");
    // All three headers arrive, in the iterator's order, so the second one can be checked by its
    // index.
    ASSERT_EQ(seen.headers.size(), 3u);
    EXPECT_EQ(seen.headers[1].name, "Shell-Callback");
    EXPECT_EQ(seen.headers[1].value, "12");
    ASSERT_TRUE(body_read);
    EXPECT_EQ(std::string(body_read->begin(), body_read->end()), R"({"name":"Ada"})");

    // The answer may come after the event has returned: the deferral holds the request.
    EXPECT_EQ(args.deferral.completed, 0);
    ASSERT_TRUE(later);
    // The answer is given after Invoke has returned, so the responder must itself keep alive what
    // it needs: the event's arguments, the deferral and the environment.
    later(HttpResponse{200,
                       {{"Content-Type", "application/json"}, {"Shell-Response", "ok"}},
                       bridge::Bytes{'"', 'H', 'i', '"'}});
    ASSERT_EQ(environment.created.size(), 1u);
    EXPECT_EQ(environment.created[0].status, 200);
    // The responder was given only the number 200, so the reason phrase is supplied by the
    // binding.
    EXPECT_EQ(environment.created[0].reason, "OK");
    // The headers become one text in which every line, the last included, ends in a carriage
    // return and a line feed.
    EXPECT_EQ(environment.created[0].headers,
              "Content-Type: application/json\r\nShell-Response: ok\r\n");
    EXPECT_EQ(environment.created[0].body, "\"Hi\"");
    EXPECT_EQ(args.response, &environment.response);
    EXPECT_EQ(args.deferral.completed, 1);

    // A second answer to the same request is dropped.
    later(HttpResponse{500, {}, {}});
    // The count stays at 1, so the dropped answer does not even build a response. Completing the
    // deferral a second time is ruled out by the next check.
    EXPECT_EQ(environment.created.size(), 1u);
    EXPECT_EQ(args.deferral.completed, 1);

    // A body larger than the reader's limit is refused, not read whole.
    limit = 4;
    // Ten bytes against a limit of 4. The error names the limit and not the body's size, as the
    // body is not read to its end.
    FakeRequest large("POST", "http://ipc.localhost/greet", headers, "0123456789");
    FakeRequestArgs large_args(large);
    ASSERT_EQ(webview.resource_requested->Invoke(&webview, &large_args), S_OK);
    ASSERT_FALSE(body_read);
    EXPECT_EQ(body_read.error(), "the request body is larger than the limit of 4 bytes");
}

TEST_F(WebViewBindingTest, PostedMessagesAreRoutedByTheirShape) {
    std::vector<std::string> messages;
    std::vector<std::vector<std::string>> tickets;
    hooks.posted_message = [&](const std::string& label, std::string message, std::string url,
                               velmora::bridge::PostedReply) {
        messages.push_back(label + "|" + message + "|" + url);
    };
    hooks.body_tickets = [&](const std::string&, std::vector<std::string> list) {
        tickets.push_back(std::move(list));
    };
    auto binding = attach();
    ASSERT_TRUE(binding);
    // Begins a document, which then has to be named before its messages count. The binding gets no
    // event arguments here, so it must not depend on them.
    webview.content_loading->Invoke(&webview, nullptr);

    const std::string source = "http://127.0.0.1:47800/";
    // Posted one after another to the same binding, so order matters: the first text names the
    // document, and the messages after it are accepted because of that.
    const std::optional<std::string> posts[] = {
        named_by(k_document_a),
        message_of(k_document_a, R"({"cmd":"greet"})"),
        // The address a text gives is not the engine's: the engine's counts.
        "M" + std::string(k_document_a) + "https://elsewhere.example/\n" + R"({"cmd":"again"})",
        sealed('T', "a1,b2,"),
        // Not the bridge's scripts' texts: nothing reaches the core.
        std::nullopt,
        "bare text",
        "M",
        "",
        // Tickets announced by the page's own code, which has no seal: none counts.
        "Tp1,",
        "T" + std::string(k_wrong_seal) + "p2,",
        "T" + std::string(k_seal).substr(1) + "p3,",
    };
    for (const auto& text : posts) {
        FakeMessageArgs args(source, text);
        // Rejected texts return S_OK as well. A bad message is dropped quietly and not reported to
        // the engine as a failed handler.
        EXPECT_EQ(webview.message_received->Invoke(&webview, &args), S_OK);
    }
    // Both messages carry the address from the event's arguments. The one that claimed another
    // address in its text is delivered, but with that claim discarded.
    EXPECT_EQ(messages,
              (std::vector<std::string>{R"(main|{"cmd":"greet"}|http://127.0.0.1:47800/)",
                                        R"(main|{"cmd":"again"}|http://127.0.0.1:47800/)"}));
    // The text \"a1,b2,\" gives two tickets: the closing comma ends the second and does not begin
    // an empty third. The single entry shows that the unsealed announcements never reached the
    // hook.
    EXPECT_EQ(tickets, (std::vector<std::vector<std::string>>{{"a1", "b2"}}));
}

// A message that a document posted before it went arrives after the next one began loading:
// it never reaches the core, nor does anything not named by the document shown.
TEST_F(WebViewBindingTest, OnlyTheShownDocumentsMessagesReachTheCore) {
    std::vector<std::string> messages;
    hooks.posted_message = [&](const std::string&, std::string message, std::string,
                               velmora::bridge::PostedReply) { messages.push_back(message); };
    auto binding = attach();
    ASSERT_TRUE(binding);
    // Posts from the same address whichever document the text names, so the address cannot be what
    // decides between them.
    const auto post = [&](const std::string& text) {
        FakeMessageArgs args("http://127.0.0.1:47800/", text);
        EXPECT_EQ(webview.message_received->Invoke(&webview, &args), S_OK);
    };

    webview.content_loading->Invoke(&webview, nullptr);
    // The name in the message is well formed, but no sealed text has announced it yet, so it
    // matches nothing and is dropped.
    post(message_of(k_document_a, "before any name"));
    post(named_by(k_document_a));
    post(message_of(k_document_a, "a"));
    post("M\nno name");
    // Four characters where 32 are expected. The line break falls inside the place of the name, so
    // no name can be read from it.
    post(message_of("0123", "short name"));
    // The page's code cannot name a document: it has no seal.
    post("D" + std::string(k_document_b));
    // Had the unsealed text above been believed, this message would have been delivered. The shown
    // document is still the first one.
    post(message_of(k_document_b, "unsealed name"));

    // A new document clears the accepted name at once. The first document's late message is
    // therefore dropped even before the second has given its name.
    webview.content_loading->Invoke(&webview, nullptr);
    post(message_of(k_document_a, "late from a"));
    post(named_by(k_document_b));
    post(message_of(k_document_a, "later from a"));
    post(message_of(k_document_b, "b"));
    // Of all the posts, just two match a name that was sealed and current when they arrived.
    EXPECT_EQ(messages, (std::vector<std::string>{"a", "b"}));
}

TEST_F(WebViewBindingTest, FileDragMessagesBecomeTheWindowsDragEvents) {
    std::vector<std::string> events;
    // Both hooks write to one list, so the final comparison checks the order and also shows if a
    // drag text slipped through as an ordinary message.
    hooks.window_event = [&](const std::string& label, const WindowEvent& event) {
        events.push_back(label + " " + describe(event));
    };
    hooks.posted_message = [&](const std::string&, std::string message, std::string,
                               velmora::bridge::PostedReply) {
        events.push_back("posted " + message);
    };
    auto binding = attach();
    ASSERT_TRUE(binding);

    // The malformed rows cover an unknown kind, a fraction, 4294967296, which is 2 to the power 32
    // and too large for a 32-bit coordinate, a missing second coordinate, and coordinates on a
    // leave, which takes none.
    const std::string posts[] = {
        sealed('F', "enter,16,30"),
        sealed('F', "over,-3,60"),
        sealed('F', "leave"),
        // Malformed: nothing reaches the core.
        sealed('F', "sideways,1,1"),
        sealed('F', "over,1.5,2"),
        sealed('F', "over,4294967296,0"),
        sealed('F', "enter,1"),
        sealed('F', "leave,1,2"),
        // Posted by the page's own code, without the seal: nothing reaches the core.
        "Fenter,2,2",
        "F" + std::string(k_wrong_seal) + "leave",
        // A runtime that hands no objects over: the drop still comes, without paths.
        sealed('F', "drop,5,6"),
    };
    for (const std::string& text : posts) {
        FakeMessageArgs args("http://127.0.0.1:47800/", text);
        EXPECT_EQ(webview.message_received->Invoke(&webview, &args), S_OK);
    }

    // Two files, and an object that is no file, which is passed by.
    FakeFile first(L"C:\\Users\\Zo\u00eb\\na\u00efve.txt");
    FakeFile second(L"\\\\server\\share\\\u6587.png");
    // It holds nothing and refuses the query for the file interface. Placed between the two files,
    // it shows that the search goes on after an object that is no file.
    FakeObjects other({});
    FakeObjects objects({&first, &other, &second});
    // The same real files come with a text that lacks the seal. The text is judged first, so the
    // page cannot have paths reported by handing over objects itself.
    FakeMessageWithObjects forged("Fdrop,1,1", objects);
    EXPECT_EQ(webview.message_received->Invoke(&webview, &forged), S_OK);
    FakeMessageWithObjects drop(sealed('F', "drop,47,60"), objects);
    EXPECT_EQ(webview.message_received->Invoke(&webview, &drop), S_OK);

    // Paths arrive in UTF-8: the wide character 00EB becomes the bytes C3 AB, and 6587 becomes E6
    // 96 87. A leave carries no position and shows as 0,0.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "main enter 16,30",
                          "main over -3,60",
                          "main leave 0,0",
                          "main drop 5,6",
                          "main drop 47,60 C:\\Users\\Zo\xc3\xab\\na\xc3\xafve.txt "
                          "\\\\server\\share\\\xe6\x96\x87.png",
                      }));
    // Every reference taken on the engine's objects was given back.
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 1u);
    EXPECT_EQ(objects.references, 1u);
}

TEST_F(WebViewBindingTest, FileDragMessagesAreIgnoredWhenTheRecordTurnsDragsOff) {
    // Must be set before `attach`, as the binding is made from this setup.
    setup.record.drag_drop_enabled = false;
    int reported = 0;
    hooks.window_event = [&](const std::string&, const WindowEvent&) { ++reported; };
    // Counts into the same number as the window events, so the test also fails if an ignored drag
    // text is passed on as a page's message.
    hooks.posted_message = [&](const std::string&, std::string, std::string,
                               velmora::bridge::PostedReply) { ++reported; };
    auto binding = attach();
    ASSERT_TRUE(binding);
    FakeFile file(L"C:\\a.txt");
    FakeObjects objects({&file});
    // Sealed and well formed, with a file beside it. Apart from the record's setting, nothing
    // would keep it from being reported.
    FakeMessageWithObjects drop(sealed('F', "drop,1,2"), objects);
    FakeMessageArgs enter("http://127.0.0.1:47800/", sealed('F', "enter,1,2"));
    EXPECT_EQ(webview.message_received->Invoke(&webview, &drop), S_OK);
    EXPECT_EQ(webview.message_received->Invoke(&webview, &enter), S_OK);
    EXPECT_EQ(reported, 0);
}

TEST_F(WebViewBindingTest, ARuntimeThatTellsRequestSourcesFiltersWorkersRequestsToo) {
    webview.newer_runtime = true;
    ASSERT_TRUE(attach());
    // The newer call replaces the older one and does not add to it.
    EXPECT_TRUE(webview.filters.empty());
    ASSERT_EQ(webview.newer.filters.size(), 1u);
    EXPECT_EQ(webview.newer.filters[0].uri, "http://ipc.localhost/*");
    EXPECT_EQ(webview.newer.filters[0].context, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    // Asking for all source kinds brings workers' requests to the binding as well, where they can
    // be refused. A filter for documents alone would let them go past it.
    EXPECT_EQ(webview.newer.filters[0].kinds, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
}

TEST_F(WebViewBindingTest, OnlyTheDocumentsOwnRequestsReachTheBridge) {
    int handed_over = 0;
    // The responder is dropped unused, so a request that is handed over stays unanswered in this
    // test.
    hooks.bridge_request = [&](const std::string&, HttpRequest, BodyReader, Respond) {
        ++handed_over;
    };
    auto binding = attach();
    ASSERT_TRUE(binding);
    FakeIterator iterator({{"Shell-Invoke-Key", "k"}, {"Content-Type", "application/json"}});
    FakeHeaders headers(iterator);
    FakeRequest request("POST", "http://ipc.localhost/greet", headers, "{}");

    const std::pair<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS, bool> cases[] = {
        {COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, true},
        {COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER, false},
        {COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER, false},
    };
    for (const auto& [kind, reaches_bridge] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        handed_over = 0;
        // Cleared so that a single created response can be put down to the current case.
        environment.created.clear();
        FakeRequestArgs args(request, kind);
        ASSERT_EQ(webview.resource_requested->Invoke(&webview, &args), S_OK);
        EXPECT_EQ(handed_over, reaches_bridge ? 1 : 0);
        // The document's request is left to the bridge, so there is no response to look at. The
        // checks below concern requests the binding answers itself.
        if (reaches_bridge) continue;
        // Refused at once, its body unread.
        ASSERT_EQ(environment.created.size(), 1u);
        EXPECT_EQ(environment.created[0].status, 500);
        EXPECT_EQ(environment.created[0].body, "the bridge endpoint answers the document only");
        // The refusal completes the deferral too. Without that the worker's request would hang
        // instead of failing.
        EXPECT_EQ(args.deferral.completed, 1);
    }
}

TEST_F(WebViewBindingTest, ANewDocumentIsReported) {
    std::vector<std::string> committed;
    hooks.document_committed = [&](const std::string& label) { committed.push_back(label); };
    auto binding = attach();
    ASSERT_TRUE(binding);
    webview.content_loading->Invoke(&webview, nullptr);
    // The hook is told the window's label as soon as loading begins, before the document has named
    // itself.
    EXPECT_EQ(committed, (std::vector<std::string>{"main"}));
}

// What the window was asked to show about its page, in order.
class FailureRecord {
  public:
    // Builds the callbacks the binding uses to show a failure, hide it and ask for a later retry.
    // They point back to this record, so it must stay in place for as long as they may be called.
    FailureDisplay display() {
        return {[this](const std::string& text) { shown.push_back("show: " + text); },
                [this] { shown.push_back("hide"); },
                [this](std::chrono::milliseconds wait) { waits.push_back(wait.count()); }};
    }
    std::vector<std::string> shown;
    // Kept as plain milliseconds. No timer runs: a test reads the wait that was asked for and
    // calls `retry_automatically` itself when it wants the wait to be over.
    std::vector<long long> waits;
};

TEST_F(WebViewBindingTest, AnExitedRendererIsReloadedUntilItKeepsExiting) {
    std::vector<std::string> ended;
    hooks.page_process_ended = [&](const std::string& label, const std::string& reason,
                                   bool reloading) {
        ended.push_back(label + " " + reason + (reloading ? " reloading" : " stopped"));
    };
    auto binding = attach();
    ASSERT_TRUE(binding);
    FailureRecord failure;
    (*binding)->set_failure_display(failure.display());

    // Neither a renderer that hangs nor a frame's own renderer takes the document with it.
    for (const auto kind : {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                            COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED}) {
        FakeProcessFailed other(kind);
        webview.process_failed->Invoke(&webview, &other);
    }
    EXPECT_TRUE(ended.empty());

    FakeProcessFailed exited(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    // Four exits with no page loaded between them. The first three each bring a reload, and the
    // fourth is taken for a crash loop and stops it.
    for (int crash = 0; crash < 4; ++crash) webview.process_failed->Invoke(&webview, &exited);
    EXPECT_EQ(ended, (std::vector<std::string>{"main exited reloading", "main exited reloading",
                                               "main exited reloading", "main exited stopped"}));
    EXPECT_EQ(webview.reloads, 3);
    // The text appears once, at the fourth exit. The three reloads before it show the user
    // nothing.
    EXPECT_EQ(failure.shown, std::vector<std::string>{std::string("show: ") + k_crash_loop_text});

    // Retry starts afresh: the next crash reloads again.
    (*binding)->retry();
    // Three automatic reloads plus this one. Retry acts at once and does not wait for another
    // event.
    EXPECT_EQ(webview.reloads, 4);
    webview.process_failed->Invoke(&webview, &exited);
    // The crash after a retry reloads again, so the count was cleared. Had it gone on from four,
    // this crash would have stopped the page at once.
    EXPECT_EQ(webview.reloads, 5);
    EXPECT_EQ(failure.shown.back(), "hide");
}

// The engine made for the window once its browser process has gone.
struct NextEngine {
    Engine engine() { return {&environment, &controller}; }
    FakeEnvironment environment;
    FakeWebView webview;
    // Declared after `webview`, to which it holds a reference.
    FakeController controller{webview};
};

TEST_F(WebViewBindingTest, AnExitedBrowserProcessIsReplacedByANewEngineUntilItKeepsExiting) {
    std::vector<std::string> ended;
    hooks.page_process_ended = [&](const std::string& label, const std::string& reason,
                                   bool reloading) {
        ended.push_back(label + " " + reason + (reloading ? " reloading" : " stopped"));
    };
    auto binding = attach();
    ASSERT_TRUE(binding);
    FailureRecord failure;
    (*binding)->set_failure_display(failure.display());
    (*binding)->fit(RECT{0, 40, 800, 600});
    // Gives the old engine a document, so that its current address, and not the window's first
    // one, is what the next engine has to open.
    webview.content_loading->Invoke(&webview, nullptr);

    FakeProcessFailed browser_exited(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    webview.process_failed->Invoke(&webview, &browser_exited);
    EXPECT_EQ(ended,
              std::vector<std::string>{"main ended with the engine's browser process reloading"});
    // The binding cannot make an engine itself. It hands out a callback to be completed later, and
    // until then it has none.
    ASSERT_EQ(engine_requests.size(), 1u);
    // The dead engine is let go, and nothing more is asked of it while the next one is made.
    EXPECT_EQ(webview.references, 1u);
    EXPECT_EQ(controller.references, 1u);
    EXPECT_EQ(environment.references, 1u);
    (*binding)->evaluate("lost()");
    (*binding)->fit(RECT{0, 0, 640, 480});
    (*binding)->focus();
    EXPECT_TRUE(webview.executed.empty());
    // Still the width from the first `fit`: the later rectangle was not passed to the old
    // controller.
    EXPECT_EQ(controller.bounds.right, 800);
    // A reload needs a browser process. With that gone, a new engine takes the place of the reload
    // used for a renderer's exit.
    EXPECT_EQ(webview.reloads, 0);

    // The new engine is set up as the first was, and opens the document the old one showed.
    NextEngine next;
    engine_requests[0](next.engine());
    EXPECT_EQ(next.webview.scripts, (std::vector<std::string>{"key_holder();", "every_frame();",
                                                              "first();", "second();"}));
    ASSERT_EQ(next.webview.filters.size(), 1u);
    EXPECT_EQ(next.webview.settings.values.size(), 6u);
    EXPECT_EQ(next.webview.navigated,
              std::vector<std::string>{"http://127.0.0.1:47800/?session=1"});
    EXPECT_TRUE(next.controller.visible);
    // The 640 comes from the `fit` made while there was no engine. The rectangle was remembered
    // and given to the new controller, whereas the script evaluated in that time is lost.
    EXPECT_EQ(next.controller.bounds.right, 640);
    (*binding)->evaluate("again()");
    EXPECT_EQ(next.webview.executed, std::vector<std::string>{"again()"});
    EXPECT_TRUE(failure.shown.empty());

    // Renderer and browser exits count toward the same crash loop: the fourth stops it.
    FakeProcessFailed renderer_exited(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    // The browser's exit was the first, these two renderer exits are the second and third, and the
    // browser's exit after them is the fourth. The count belongs to the window and survives the
    // change of engine.
    next.webview.process_failed->Invoke(&next.webview, &renderer_exited);
    next.webview.process_failed->Invoke(&next.webview, &renderer_exited);
    EXPECT_EQ(next.webview.reloads, 2);
    next.webview.process_failed->Invoke(&next.webview, &browser_exited);
    EXPECT_EQ(ended.back(), "main ended with the engine's browser process stopped");
    // Still the one request from the first exit: once the loop is recognised, no engine is asked
    // for until someone retries.
    EXPECT_EQ(engine_requests.size(), 1u);
    EXPECT_EQ(failure.shown, std::vector<std::string>{std::string("show: ") + k_crash_loop_text});

    // Retry makes a new engine.
    (*binding)->retry();
    EXPECT_EQ(failure.shown.back(), "hide");
    // With the browser process gone there is nothing to reload, so here a retry asks for an
    // engine. After a renderer's exit it reloads.
    ASSERT_EQ(engine_requests.size(), 2u);
    NextEngine third;
    engine_requests[1](third.engine());
    // The third engine opens the address that the second one was showing, so the place in the
    // application is kept through the retry.
    EXPECT_EQ(third.webview.navigated,
              std::vector<std::string>{"http://127.0.0.1:47800/?session=1"});
}

TEST_F(WebViewBindingTest, AnEngineThatCannotBeMadeIsShownAndTriedAgain) {
    std::vector<std::string> failed;
    hooks.load_failed = [&](const std::string& label, const std::string& address,
                            const std::string& error) {
        failed.push_back(label + " " + address + " " + error);
    };
    auto binding = attach();
    ASSERT_TRUE(binding);
    FailureRecord failure;
    (*binding)->set_failure_display(failure.display());
    FakeProcessFailed browser_exited(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    webview.process_failed->Invoke(&webview, &browser_exited);

    // Reported once, shown, and tried again after longer waits. Without a document yet, the new
    // engine opens the first address.
    const std::string error = "failed to create webview: WebView2 error: gone";
    // Each round fails the latest request, and the retry then makes the next one. After the
    // failures of requests 0 and 1 there are three requests, and the last is still open.
    for (std::size_t attempt = 0; attempt < 2; ++attempt) {
        ASSERT_EQ(engine_requests.size(), attempt + 1);
        engine_requests[attempt](fail(error));
        (*binding)->retry_automatically();
    }
    // Two failures but one report. The address named is the window's first one, because no
    // document had begun loading before the browser process went.
    EXPECT_EQ(failed, std::vector<std::string>{"main http://127.0.0.1:47800/ " + error});
    EXPECT_EQ(failure.shown,
              std::vector<std::string>{std::string("show: ") + k_load_failure_text + error});
    // One wait for each failure, the second twice the first. The retries were called by hand, so
    // these are the waits asked for and not time that passed.
    EXPECT_EQ(failure.waits, (std::vector<long long>{500, 1000}));

    // An engine at last: the failure shows until its page has loaded.
    ASSERT_EQ(engine_requests.size(), 3u);
    NextEngine next;
    engine_requests[2](next.engine());
    EXPECT_EQ(next.webview.navigated, std::vector<std::string>{"http://127.0.0.1:47800/"});
    // Having an engine is not yet success. The list still holds just the first \"show\", so the
    // failure is not hidden while the new page is loading.
    EXPECT_EQ(failure.shown.size(), 1u);
    FakeNavigationCompleted loaded(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    next.webview.navigation_completed->Invoke(&next.webview, &loaded);
    EXPECT_EQ(failure.shown.back(), "hide");

    // An engine that comes after its window went is closed unused.
    next.webview.process_failed->Invoke(&next.webview, &browser_exited);
    ASSERT_EQ(engine_requests.size(), 4u);
    // The request's callback is still held by the test, so it outlives the binding. It must notice
    // that and not touch what has been destroyed.
    binding->reset();
    NextEngine late;
    engine_requests[3](late.engine());
    // The controller has to be closed by the callback, as no binding is left that would do it
    // later.
    EXPECT_EQ(late.controller.closed, 1);
    EXPECT_TRUE(late.webview.navigated.empty());
}

TEST_F(WebViewBindingTest, AFailedLoadIsShownOnceAndRetriedAfterLongerWaits) {
    std::vector<std::string> failed;
    hooks.load_failed = [&](const std::string& label, const std::string& address,
                            const std::string& error) {
        failed.push_back(label + " " + address + " " + error);
    };
    auto binding = attach();
    ASSERT_TRUE(binding);
    FailureRecord failure;
    (*binding)->set_failure_display(failure.display());
    const auto complete = [&](COREWEBVIEW2_WEB_ERROR_STATUS status) {
        FakeNavigationCompleted args(status);
        webview.navigation_completed->Invoke(&webview, &args);
    };

    // A navigation that another replaced is no failure.
    complete(COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    EXPECT_TRUE(failure.shown.empty());

    const std::string address = "http://127.0.0.1:47800/?session=1";
    // Fails and retries three times in a row, as if each wait had run out and the server were
    // still out of reach.
    for (int attempt = 0; attempt < 3; ++attempt) {
        complete(COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
        (*binding)->retry_automatically();
    }
    // Three failures give one report. The status becomes readable words, and the address is the
    // one the web view shows.
    EXPECT_EQ(failed, std::vector<std::string>{"main " + address + " could not connect"});
    EXPECT_EQ(failure.shown, std::vector<std::string>{std::string("show: ") + k_load_failure_text +
                                                      "could not connect"});
    // The wait doubles with each failure: 500, then 1000, then 2000 milliseconds.
    EXPECT_EQ(failure.waits, (std::vector<long long>{500, 1000, 2000}));
    // The first entry comes from attaching, and each retry adds one. A retry navigates to the
    // address again instead of reloading, since Reload is a separate call in this double.
    EXPECT_EQ(webview.navigated,
              (std::vector<std::string>{"http://127.0.0.1:47800/", address, address, address}));

    // The page loads: the failure goes, and the next one is reported and retried afresh.
    complete(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    EXPECT_EQ(failure.shown.back(), "hide");
    complete(COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT);
    // The successful load between them ends the first run of failures, so this one counts as new:
    // it is reported again and its wait is back at the shortest.
    EXPECT_EQ(failed.size(), 2u);
    EXPECT_EQ(failure.waits.back(), 500);
}

TEST_F(WebViewBindingTest, TheNetworkComingBackRetriesAPageThatCouldNotBeLoadedAtOnce) {
    auto binding = attach();
    ASSERT_TRUE(binding);
    FailureRecord failure;
    (*binding)->set_failure_display(failure.display());

    // Nothing failed, or the page crashed too often: the network changes nothing.
    (*binding)->network_came_back();
    FakeProcessFailed exited(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    for (int crash = 0; crash < 4; ++crash) webview.process_failed->Invoke(&webview, &exited);
    (*binding)->network_came_back();
    // Three reloads from the first three crashes and none from the network. A page stopped for
    // crashing is not one that a connection can help.
    EXPECT_EQ(webview.reloads, 3);
    EXPECT_EQ(webview.navigated.size(), 1u);

    const auto cannot_connect = [&] {
        FakeNavigationCompleted args(COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
        webview.navigation_completed->Invoke(&webview, &args);
    };
    // Two failures without a retry between them already lengthen the wait, so its growth follows
    // the failures and not the retries.
    cannot_connect();
    cannot_connect();
    EXPECT_EQ(failure.waits, (std::vector<long long>{500, 1000}));
    (*binding)->network_came_back();
    EXPECT_EQ(webview.navigated.back(), "http://127.0.0.1:47800/?session=1");
    // The navigation made on attaching and one retry. The call acts at once, without waiting for
    // the 1000 milliseconds just asked for.
    EXPECT_EQ(webview.navigated.size(), 2u);
    // The waits start again from the shortest.
    cannot_connect();
    EXPECT_EQ(failure.waits.back(), 500);
}

}  // namespace
}  // namespace velmora::host::win32
