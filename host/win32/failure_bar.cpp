// The bar above the web view that shows a page's failure with a Retry button: plain Win32
// child controls, so it works whatever state the web view is in.
#include <windows.h>

#include <algorithm>

#include "host/win32/win32_host.hpp"
#include "support/wide_text.hpp"

namespace velmora::host::win32 {
namespace {

// In pixels: the executable declares no DPI awareness, so the system scales the window.
constexpr int k_bar_height = 40;
constexpr int k_button_width = 96;
constexpr int k_margin = 6;

void place_children(WindowState& state) {
    if (!state.failure.text) return;
    RECT client{};
    GetClientRect(state.hwnd, &client);
    const int height = k_bar_height - 2 * k_margin;
    MoveWindow(state.failure.text, k_margin, k_margin, client.right - k_button_width - 3 * k_margin,
               height, TRUE);
    MoveWindow(state.failure.retry, client.right - k_button_width - k_margin, k_margin,
               k_button_width, height, TRUE);
}

void show(WindowState& state, const std::string& text) {
    if (!state.failure.text) {
        const auto instance =
            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(state.hwnd, GWLP_HINSTANCE));
        state.failure.text = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_CENTERIMAGE,
                                             0, 0, 0, 0, state.hwnd, nullptr, instance, nullptr);
        state.failure.retry = CreateWindowExW(
            0, L"BUTTON", L"&Retry", WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0,
            state.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(k_retry_button_id)), instance,
            nullptr);
        const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
        SendMessageW(state.failure.text, WM_SETFONT, font, FALSE);
        SendMessageW(state.failure.retry, WM_SETFONT, font, FALSE);
    }
    SetWindowTextW(state.failure.text, to_wide(text).c_str());
    state.failure.showing = true;
    place_children(state);
    ShowWindow(state.failure.text, SW_SHOW);
    ShowWindow(state.failure.retry, SW_SHOW);
    layout_window(state);
}

void hide(WindowState& state) {
    KillTimer(state.hwnd, k_retry_timer_id);
    if (!state.failure.showing) return;
    state.failure.showing = false;
    ShowWindow(state.failure.text, SW_HIDE);
    ShowWindow(state.failure.retry, SW_HIDE);
    layout_window(state);
}

}  // namespace

RECT webview_bounds(const WindowState& state) {
    RECT bounds{};
    GetClientRect(state.hwnd, &bounds);
    if (state.failure.showing) bounds.top = std::min(bounds.bottom, bounds.top + k_bar_height);
    return bounds;
}

void layout_window(WindowState& state) {
    place_children(state);
    if (state.webview) state.webview->fit(webview_bounds(state));
}

FailureDisplay failure_display(WindowState& state) {
    FailureDisplay display;
    display.show = [&state](const std::string& text) { show(state, text); };
    display.hide = [&state] { hide(state); };
    display.retry_after = [&state](std::chrono::milliseconds wait) {
        SetTimer(state.hwnd, k_retry_timer_id, static_cast<UINT>(wait.count()), nullptr);
    };
    return display;
}

}  // namespace velmora::host::win32
