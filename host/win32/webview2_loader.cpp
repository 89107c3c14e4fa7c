/*
 * Loads WebView2Loader.dll when first asked and resolves the two entry points, then uses the
 * version query to tell whether a browser runtime is present. A missing DLL or entry point leaves
 * a null pointer, which makes the loader test false.
 */
#include "host/win32/webview2_loader.hpp"

namespace velmora::host::win32 {
namespace {

WebView2Loader load() {
    WebView2Loader loader;
    // The executable's own folder, then the system's: never the current folder.
    HMODULE module =
        LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return loader;
    loader.get_version = reinterpret_cast<WebView2Loader::GetVersion>(reinterpret_cast<void*>(
        GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
    loader.create_environment =
        reinterpret_cast<WebView2Loader::CreateEnvironment>(reinterpret_cast<void*>(
            GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
    return loader;
}

}  // namespace

const WebView2Loader& webview2_loader() {
    // Initialised on the first call, and a failed load is kept for the life of the process.
    static const WebView2Loader loader = load();
    return loader;
}

bool runtime_installed(const WebView2Loader& loader) {
    if (!loader) return false;
    LPWSTR version = nullptr;
    const HRESULT result = loader.get_version(nullptr, &version);
    const bool found = SUCCEEDED(result) && version != nullptr && version[0] != L'\0';
    // The callee allocates the string; CoTaskMemFree accepts null, so the failure paths need no
    // branch.
    CoTaskMemFree(version);
    return found;
}

}  // namespace velmora::host::win32
