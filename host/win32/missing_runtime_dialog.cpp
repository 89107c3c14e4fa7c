// The task dialog shown when no WebView2 runtime is installed.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <shellapi.h>

#include "host/win32/win32_host.hpp"

namespace velmora::host::win32 {
namespace {

constexpr const wchar_t* k_download_page =
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// Escape reaches a dialog as the command IDCANCEL. Windows' task dialog ends on it when
// cancellation is allowed; wine's ends only on a button of that identifier and ignores it here,
// where OK is the only button. Both end on WM_CLOSE when cancellation is allowed, so the command
// is passed on as that.
LRESULT CALLBACK on_dialog_message(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR id, DWORD_PTR) {
    if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL && HIWORD(wparam) == BN_CLICKED) {
        PostMessageW(dialog, WM_CLOSE, 0, 0);
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(dialog, on_dialog_message, id);
    return DefSubclassProc(dialog, message, wparam, lparam);
}

HRESULT CALLBACK on_dialog_event(HWND dialog, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    if (notification == TDN_CREATED) SetWindowSubclass(dialog, on_dialog_message, 1, 0);
    // The link opens in the default browser; returning S_OK keeps the dialog open.
    if (notification == TDN_HYPERLINK_CLICKED)
        ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(lparam), nullptr, nullptr,
                      SW_SHOWNORMAL);
    return S_OK;
}

}  // namespace

void show_missing_runtime_dialog() {
    const std::wstring text =
        std::wstring(
            L"Could not find the WebView2 Runtime.\n\n"
            L"Make sure it is installed or download it from <A HREF=\"") +
        k_download_page + L"\">" + k_download_page +
        L"</A>\n\nYou may have it installed on another user account, but it is not available "
        L"for this one.";
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    // Escape closes the dialog like OK.
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = text.c_str();
    config.pfCallback = on_dialog_event;
    TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace velmora::host::win32
