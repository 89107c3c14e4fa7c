// The native window: every window-record setting that Win32 honours, and its window procedure,
// which turns the window's messages into window events and close requests.
#include <windows.h>
// after windows.h
#include <dwmapi.h>

#include <cmath>

#include "host/win32/dpi.hpp"
#include "host/win32/system_message.hpp"
#include "host/win32/win32_host.hpp"
#include "support/wide_text.hpp"

namespace velmora::host::win32 {
namespace {

constexpr const wchar_t* k_window_class = L"velmora-window";
constexpr DWORD k_dark_mode_attribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

// Null until WM_NCCREATE has stored the pointer and again once WM_DESTROY has cleared it, so
// callers must test the result.
WindowState* state_of(HWND hwnd) {
    return reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

RECT client_rect(HWND hwnd) {
    RECT rect{};
    GetClientRect(hwnd, &rect);
    return rect;
}

// The layout is done even when the size is unchanged, because the web view must fit the client
// area in either case. Only the event is held back for a repeated size, and the new size is stored
// before reporting so that a size message arriving during the report is compared with it.
void report_size(WindowState& state) {
    const RECT rect = client_rect(state.hwnd);
    layout_window(state);
    const PhysicalSize size{rect.right - rect.left, rect.bottom - rect.top};
    if (size == state.reported_size) return;
    state.reported_size = size;
    WindowEvent event;
    event.kind = WindowEvent::Kind::Resized;
    event.size = size;
    state.report(event);
}

// The position is the outer corner of the window, frame included, in screen coordinates, whereas
// the reported size is that of the client area.
void report_position(WindowState& state) {
    RECT rect{};
    GetWindowRect(state.hwnd, &rect);
    const PhysicalPosition position{rect.left, rect.top};
    if (position == state.reported_position) return;
    state.reported_position = position;
    WindowEvent event;
    event.kind = WindowEvent::Kind::Moved;
    event.position = position;
    state.report(event);
}

void report_simple(const WindowState& state, WindowEvent::Kind kind) {
    WindowEvent event;
    event.kind = kind;
    state.report(event);
}

void apply_frame_theme(WindowState& state) {
    // The attribute is read as a four-byte BOOL, so a C++ bool would have the wrong size here.
    const BOOL dark = state.native.theme() == Theme::Dark;
    state.frame_calls.set_attribute(state.hwnd, k_dark_mode_attribute, &dark, sizeof dark);
}

// A transparent window lets the window manager compose its whole client area ("sheet of
// glass"), so that what the web view leaves clear shows the desktop. A window without a frame
// has no shadow unless the window manager draws some frame: a strip of one pixel, under the
// web view, is enough.
void apply_frame_extent(WindowState& state, const manifest::WindowRecord& record) {
    // Transparency is tested first because the whole-window margins already include any strip. A
    // decorated opaque window gets neither call and keeps its standard frame.
    if (record.transparent) {
        const MARGINS whole{-1, -1, -1, -1};
        state.frame_calls.extend_frame(state.hwnd, &whole);
    } else if (!record.decorations && record.shadow) {
        const MARGINS strip{1, 1, 1, 1};
        state.frame_calls.extend_frame(state.hwnd, &strip);
    }
}

// What the frame adds to the content area's size at this DPI.
SIZE frame_size(HWND hwnd, UINT dpi) {
    // Starting from an empty rectangle leaves only the frame in the result: edges of -8, -31, 8
    // and 8 would give 16 by 39. The styles are read from the window itself, so a later change of
    // style is taken into account.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// The user or the system asks to close: the page decides when it listens for the request.
void request_close(WindowState& state) {
    // A true answer means the page has taken over the request and the window stays. Otherwise
    // DestroyWindow runs WM_DESTROY before it returns, and that releases `state`, so nothing may
    // use `state` after this call.
    if (state.hooks.hold_close && state.hooks.hold_close(state.label)) return;
    DestroyWindow(state.hwnd);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The creation parameter is the WindowState given to CreateWindowExW. Messages sent before
    // this one, and those after WM_DESTROY, find no state and get the default handling below.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    WindowState* state = state_of(hwnd);
    if (state == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);

    // The number is known only at run time, so it cannot be a case of the switch. The test for 0
    // keeps a plain WM_NULL from matching when no message number is available.
    if (message != 0 && message == state->host->present_message()) {
        // A later launch on the same profile asks for this window instead of running itself.
        if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        SetForegroundWindow(hwnd);
        return 0;
    }
    switch (message) {
        case WM_SIZE:
            // A minimized window has an empty client area. Skipping it keeps the last real size,
            // so restoring to that size reports no resize.
            if (wparam != SIZE_MINIMIZED) report_size(*state);
            return 0;
        case WM_MOVE:
            report_position(*state);
            return 0;
        case WM_ACTIVATE:
            report_simple(*state, LOWORD(wparam) == WA_INACTIVE ? WindowEvent::Kind::Blurred
                                                                : WindowEvent::Kind::Focused);
            // The native window receives the activation, but keystrokes belong to the page, so the
            // focus is handed on to the web view.
            if (LOWORD(wparam) != WA_INACTIVE && state->webview) state->webview->focus();
            return 0;
        case WM_GETMINMAXINFO: {
            // Size limits are logical and apply to the content area; the frame is added here.
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            const auto& limits = state->limits;
            const UINT dpi = GetDpiForWindow(hwnd);
            const SIZE extra = frame_size(hwnd, dpi);
            const auto physical = [&](LONG logical) {
                return static_cast<LONG>(std::lround(logical * scale_of(dpi)));
            };
            // A limit that is not set leaves the system's own value in place. A minimum width of
            // 400 at 144 DPI becomes 400 * 1.5 = 600 physical pixels, plus the frame's width at
            // that DPI.
            if (limits.min_width) info->ptMinTrackSize.x = physical(*limits.min_width) + extra.cx;
            if (limits.min_height) info->ptMinTrackSize.y = physical(*limits.min_height) + extra.cy;
            if (limits.max_width) info->ptMaxTrackSize.x = physical(*limits.max_width) + extra.cx;
            if (limits.max_height) info->ptMaxTrackSize.y = physical(*limits.max_height) + extra.cy;
            return 0;
        }
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // The system's suggested rectangle keeps the window's apparent size on the new
            // monitor. If the client size changes, WM_SIZE arrives inside this call, so Resized is
            // reported before ScaleChanged.
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            // The failure bar follows the new DPI even where the size stays.
            layout_window(*state);
            WindowEvent event;
            event.kind = WindowEvent::Kind::ScaleChanged;
            // The high word is the new DPI: 144 gives 144 / 96 = 1.5. The size below is read after
            // the move and so belongs to the new scale.
            event.scale_factor = scale_of(HIWORD(wparam));
            const RECT rect = client_rect(hwnd);
            event.size = {rect.right - rect.left, rect.bottom - rect.top};
            state->report(event);
            return 0;
        }
        case WM_SETTINGCHANGE:
            // This message announces many kinds of settings, and its text, which may be null,
            // names the one that changed. It can come more than once for one change, so the theme
            // is compared with the last one reported.
            if (lparam != 0 && std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) ==
                                   L"ImmersiveColorSet") {
                // A window whose record names a theme keeps its frame when the system's colours
                // change.
                if (!state->fixed_theme) apply_frame_theme(*state);
                const Theme theme = state->native.theme();
                if (theme != state->reported_theme) {
                    state->reported_theme = theme;
                    WindowEvent event;
                    event.kind = WindowEvent::Kind::ThemeChanged;
                    event.theme = theme;
                    state->report(event);
                }
            }
            break;
        case WM_COMMAND:
            // A menu item (0) or an accelerator (1) of the window's menu bar.
            if (lparam == 0 && HIWORD(wparam) <= 1 && state->menu_bar &&
                state->menu_bar->activate(LOWORD(wparam)))
                return 0;
            // Reached also when the menu bar does not know the command, since activate() then
            // returns false.
            if (LOWORD(wparam) == k_retry_button_id && HIWORD(wparam) == BN_CLICKED &&
                state->webview) {
                state->webview->retry();
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            // Seen where the web view does not cover the window, as while it starts. Black is
            // what the window manager takes for clear in a transparent window's glass.
            if (state->transparent || state->background) {
                const RECT rect = client_rect(hwnd);
                FillRect(reinterpret_cast<HDC>(wparam), &rect,
                         state->transparent ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))
                                            : state->background);
                return 1;
            }
            break;
        case WM_TIMER:
            if (wparam != k_retry_timer_id) break;
            // A Win32 timer repeats until it is killed. Killing it before the retry gives one
            // attempt per wait, and leaves alone a new timer that the retry may start under the
            // same identifier.
            KillTimer(hwnd, k_retry_timer_id);
            if (state->webview) state->webview->retry_automatically();
            return 0;
        case WM_CLOSE:
            // Not passed on to DefWindowProcW, which would destroy the window even when the page
            // holds the close.
            request_close(*state);
            return 0;
        case WM_QUERYENDSESSION:
            // Agrees to the end of the session without asking the page; the closing itself waits
            // for WM_ENDSESSION, whose wparam is zero if the session goes on after all.
            return TRUE;
        case WM_ENDSESSION:
            // The system is shutting down: the same path as a close request.
            if (wparam) request_close(*state);
            return 0;
        case WM_DESTROY: {
            // The order matters: the event and the hook still need `state`, which forget_window
            // releases. The pointer is cleared before that, so the messages that follow, such as
            // WM_NCDESTROY, find null rather than freed memory.
            report_simple(*state, WindowEvent::Kind::Destroyed);
            if (state->hooks.webview_closed) state->hooks.webview_closed(state->label);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            state->host->forget_window(hwnd);  // releases the web view and `state`
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

ATOM register_class() {
    // Registered once per process, on the first call. A failure is remembered too: the atom stays
    // 0 and every later window creation fails.
    static const ATOM registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = window_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        window_class.lpszClassName = k_window_class;
        return RegisterClassExW(&window_class);
    }();
    return registered;
}

// Builds an icon from RGBA rows given top to bottom. The caller owns the returned handle.
Result<HICON> make_icon(const std::vector<std::uint8_t>& rgba, int size) {
    // A size of 32 needs 32 * 32 * 4 = 4096 bytes. The copy loop below relies on this check, since
    // it writes as many bytes as `rgba` holds into a bitmap of exactly that size. The cast makes
    // the multiplication run in size_t rather than int.
    if (size <= 0 || rgba.size() != static_cast<std::size_t>(size) * size * 4)
        return fail("invalid icon: expected " + std::to_string(size) + " by " +
                    std::to_string(size) + " RGBA pixels, got " + std::to_string(rgba.size()) +
                    " bytes");
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = size;
    header.bV5Height = -size;  // rows top to bottom
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (color == nullptr) return fail("invalid icon: " + system_message(GetLastError()));
    auto* pixels = static_cast<std::uint8_t*>(bits);
    for (std::size_t at = 0; at < rgba.size(); at += 4) {
        // The masks above put blue in the lowest byte, so red and blue change places: 10, 20, 30,
        // 255 is stored as 30, 20, 10, 255.
        pixels[at] = rgba[at + 2];
        pixels[at + 1] = rgba[at + 1];
        pixels[at + 2] = rgba[at];
        pixels[at + 3] = rgba[at + 3];
    }
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    // Read before the DeleteObject calls, which could replace the error code.
    const DWORD error = GetLastError();
    // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded.
    DeleteObject(color);
    DeleteObject(mask);
    if (icon == nullptr) return fail("invalid icon: " + system_message(error));
    return icon;
}

DWORD window_style(const manifest::WindowRecord& record) {
    // The maximize and minimize boxes belong to a title bar, so they are set only with
    // decorations. WS_VISIBLE is left out: the window stays hidden until show_native_window.
    // WS_CLIPCHILDREN keeps the window's own painting off its child windows.
    DWORD style = record.decorations ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU : WS_POPUP;
    if (record.resizable) style |= WS_THICKFRAME;
    if (record.maximizable && record.decorations) style |= WS_MAXIMIZEBOX;
    if (record.minimizable && record.decorations) style |= WS_MINIMIZEBOX;
    return style | WS_CLIPCHILDREN;
}

DWORD window_ex_style(const manifest::WindowRecord& record) {
    DWORD style = 0;
    if (record.always_on_top) style |= WS_EX_TOPMOST;
    // A tool window has no taskbar button; it is also missing from the Alt+Tab list.
    if (record.skip_taskbar) style |= WS_EX_TOOLWINDOW;
    if (!record.focusable) style |= WS_EX_NOACTIVATE;
    return style;
}

// The monitor the window opens on: the one that holds the given position, or the primary one.
HMONITOR first_monitor(const manifest::WindowRecord& record) {
    POINT point{0, 0};
    // One coordinate alone counts as no position. A point outside every monitor also gives the
    // primary one.
    if (record.x && record.y) point = {static_cast<LONG>(*record.x), static_cast<LONG>(*record.y)};
    return MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY);
}

RECT work_area(HMONITOR monitor) {
    // The work area leaves out the taskbar. If the query fails, the zeroed structure yields an
    // empty rectangle.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return info.rcWork;
}

}  // namespace

WindowState* window_state_of(HWND hwnd) {
    const ATOM ours = register_class();
    // A window of another class may keep something else in its user data, so the class is checked
    // before the pointer is read. The result is also null for a window of this class that is past
    // WM_DESTROY.
    if (ours == 0 || GetClassLongPtrW(hwnd, GCW_ATOM) != ours) return nullptr;
    return state_of(hwnd);
}

Theme system_theme() {
    // Stays 1 when the value is missing or is not a DWORD, so the answer is then the light theme.
    DWORD light = 1;
    DWORD size = sizeof light;
    RegGetValueW(HKEY_CURRENT_USER,
                 L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                 L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    return light == 0 ? Theme::Dark : Theme::Light;
}

// Creates the window hidden and applies the record's settings to it. The window keeps the address
// of `state`, which must therefore not move or go away before WM_DESTROY.
Result<HWND> create_native_window(const manifest::WindowRecord& record, WindowState& state,
                                  const std::vector<std::uint8_t>& icon_rgba, int icon_size) {
    if (!register_class()) return fail("failed to create window");
    auto icon = make_icon(icon_rgba, icon_size);
    if (!icon) return fail(icon.error());
    state.icon = *icon;

    const DWORD style = window_style(record);
    const DWORD ex_style = window_ex_style(record);
    // The record's size is the content area's, in logical pixels of the monitor the window opens
    // on: the frame, at that monitor's DPI, comes on top.
    const HMONITOR monitor = first_monitor(record);
    const UINT dpi = monitor_dpi(monitor);
    // At 144 DPI a record of 800 by 600 gives a content area of 1200 by 900, which the next call
    // enlarges by the frame.
    RECT frame{0, 0, static_cast<LONG>(std::lround(record.width * scale_of(dpi))),
               static_cast<LONG>(std::lround(record.height * scale_of(dpi)))};
    AdjustWindowRectExForDpi(&frame, style, FALSE, ex_style, dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // The system chooses the place of an overlapped window; for a popup, which a window without
    // decorations is, this value means 0.
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    if (record.center) {
        const RECT area = work_area(monitor);
        // Centring takes precedence over a given position. The area's own origin is added because
        // a monitor need not start at 0: a width of 1000 in an area from 1920 to 3840 gives 1920 +
        // 460 = 2380.
        x = area.left + (area.right - area.left - width) / 2;
        y = area.top + (area.bottom - area.top - height) / 2;
    } else if (record.x && record.y) {
        x = static_cast<int>(std::lround(*record.x));
        y = static_cast<int>(std::lround(*record.y));
    }
    // Kept in logical pixels and scaled in WM_GETMINMAXINFO, so that they still hold after a move
    // to a monitor with another DPI.
    if (record.min_width) state.limits.min_width = static_cast<LONG>(*record.min_width);
    if (record.min_height) state.limits.min_height = static_cast<LONG>(*record.min_height);
    if (record.max_width) state.limits.max_width = static_cast<LONG>(*record.max_width);
    if (record.max_height) state.limits.max_height = static_cast<LONG>(*record.max_height);

    HWND hwnd =
        CreateWindowExW(ex_style, k_window_class, to_wide(record.title).c_str(), style, x, y, width,
                        height, nullptr, nullptr, GetModuleHandleW(nullptr), &state);
    if (hwnd == nullptr) return fail("failed to create window");
    state.hwnd = hwnd;
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.icon));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.icon));
    if (!record.closable) {
        // Greys Close in the system menu and the title bar's button. A WM_CLOSE sent by other
        // means still reaches request_close.
        EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        state.closable = false;
    }
    // Must come before the frame theme is applied; once set, it also stops WM_SETTINGCHANGE from
    // changing the frame.
    if (record.theme) {
        state.fixed_theme = *record.theme == manifest::Theme::Dark ? Theme::Dark : Theme::Light;
    }
    apply_frame_theme(state);
    apply_frame_extent(state, record);
    state.transparent = record.transparent;
    if (record.background_color && !record.transparent) {
        // A Win32 window has no alpha of its own: the colour is drawn opaque.
        const auto& color = *record.background_color;
        state.background = CreateSolidBrush(RGB(color.red, color.green, color.blue));
    }
    // The content then appears on the monitor only, and screen captures do not show it.
    if (record.content_protected) SetWindowDisplayAffinity(hwnd, WDA_MONITOR);
    if (record.always_on_bottom)
        SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The starting point for WM_SETTINGCHANGE: without it, the first notice could report a theme
    // that has not changed.
    state.reported_theme = state.native.theme();
    return hwnd;
}

void show_native_window(WindowState& state, const manifest::WindowRecord& record) {
    if (!record.visible) return;
    // Maximizing replaces the choice made for focus, and SW_SHOWMAXIMIZED activates the window.
    // Full screen is entered last, on a window that is already shown.
    int command = record.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE;
    if (record.maximized) command = SW_SHOWMAXIMIZED;
    ShowWindow(state.hwnd, command);
    if (record.fullscreen) state.native.set_fullscreen(true);
}

}  // namespace velmora::host::win32
