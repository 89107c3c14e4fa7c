#pragma once
// Microsoft's WebView2 loader (WebView2Loader.dll beside the executable), loaded at run time:
// the two entry points this backend calls.
#include <windows.h>
// after windows.h
#include "WebView2.h"

namespace velmora::host::win32 {

struct WebView2Loader {
    using GetVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);
    using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(
        PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

    GetVersion get_version = nullptr;
    CreateEnvironment create_environment = nullptr;

    explicit operator bool() const { return get_version && create_environment; }
};

// The loader of the executable's folder; empty when the DLL or an entry point is missing.
const WebView2Loader& webview2_loader();

// Whether an installed runtime answers the loader's version query (no browser folder given):
// a missing loader, a failed query and an empty answer all count as no runtime.
bool runtime_installed(const WebView2Loader& loader);

}  // namespace velmora::host::win32
