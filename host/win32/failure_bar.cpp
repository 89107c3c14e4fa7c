// The bar above the web view that shows a page's failure with a Retry button: plain Win32
// child controls, so it works whatever state the web view is in.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "host/win32/win32_host.hpp"
#include "support/wide_text.hpp"

namespace velmora::host::win32 {
namespace {

// In logical pixels. The process is per-monitor DPI aware, so the system scales nothing for
// it: the bar and its font follow the DPI of the window's monitor.
constexpr int k_bar_height = 40;
constexpr int k_button_width = 96;
constexpr int k_margin = 6;

UINT window_dpi(const WindowState& state) {
    const UINT dpi = GetDpiForWindow(state.hwnd);
    return dpi == 0 ? USER_DEFAULT_SCREEN_DPI : dpi;
}

int physical(int logical, UINT dpi) {
    return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

// The system's message font at `dpi`, made again when the window moves to another DPI. The old
// font goes once the controls no longer use it.
void use_font_for(WindowState& state, UINT dpi) {
    auto& failure = state.failure;
    if (failure.font_dpi == dpi) return;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    decltype(failure.font) font;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        font.reset(CreateFontIndirectW(&metrics.lfMessageFont));
    const auto handle =
        reinterpret_cast<WPARAM>(font ? font.get() : GetStockObject(DEFAULT_GUI_FONT));
    SendMessageW(failure.text, WM_SETFONT, handle, TRUE);
    SendMessageW(failure.retry, WM_SETFONT, handle, TRUE);
    failure.font = std::move(font);
    failure.font_dpi = dpi;
}

void place_children(WindowState& state) {
    if (!state.failure.text) return;
    const UINT dpi = window_dpi(state);
    use_font_for(state, dpi);
    RECT client{};
    GetClientRect(state.hwnd, &client);
    const int margin = physical(k_margin, dpi);
    const int button_width = physical(k_button_width, dpi);
    const int height = physical(k_bar_height, dpi) - 2 * margin;
    MoveWindow(state.failure.text, margin, margin, client.right - button_width - 3 * margin, height,
               TRUE);
    MoveWindow(state.failure.retry, client.right - button_width - margin, margin, button_width,
               height, TRUE);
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
    if (state.failure.showing)
        bounds.top =
            std::min(bounds.bottom, bounds.top + physical(k_bar_height, window_dpi(state)));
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
