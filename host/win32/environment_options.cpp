/*
 * Implements by hand the COM object from which WebView2 reads the settings of an environment. The
 * text settings are kept as wide strings: a getter gives its caller a new CoTaskMemAlloc copy to
 * free, and a setter replaces the string. The factory moves the browser arguments in and hands the
 * object out in an owning pointer.
 */
#include "host/win32/environment_options.hpp"

namespace velmora::host::win32 {
namespace {

class EnvironmentOptions final
    : public ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions> {
  public:
    explicit EnvironmentOptions(std::wstring arguments)
        : ComObject(IID_ICoreWebView2EnvironmentOptions), m_arguments(std::move(arguments)) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return co_task_copy(m_arguments, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        // A null text counts as an empty one: assigning a null pointer to a std::wstring is
        // undefined.
        m_arguments = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
        return co_task_copy(m_language, value);
    }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
        m_language = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return co_task_copy(m_version, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        m_version = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
        if (value == nullptr) return E_POINTER;
        *value = m_single_sign_on;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override {
        m_single_sign_on = value;
        return S_OK;
    }

  private:
    std::wstring m_arguments;
    std::wstring m_language;
    // The runtime checks that it is at least as new as the SDK the executable was built with.
    std::wstring m_version = VELMORA_WEBVIEW2_BROWSER_VERSION;
    BOOL m_single_sign_on = FALSE;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring browser_arguments) {
    ComPtr<ICoreWebView2EnvironmentOptions> options;
    // The object is born with a count of one. Attach takes that reference over as it is; assigning
    // the raw pointer would add a second one, and the object would outlive its last owner.
    options.Attach(new EnvironmentOptions(std::move(browser_arguments)));
    return options;
}

}  // namespace velmora::host::win32
