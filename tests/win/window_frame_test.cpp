// How a real window of the backend (under wine and Xvfb) asks the window manager to draw its
// frame: the dark frame, following the system's theme unless the record names one, the glass of
// a transparent window and the shadow of one without a frame; and its own background. Wine
// draws none of the window manager's part, so that part is seen through doubles of its calls.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/win/window_fixture.hpp"

namespace velmora::host::win32 {
namespace {

constexpr DWORD k_dark_mode_attribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

// What the window asked of the window manager; one test at a time uses it.
struct FrameDouble {
    std::vector<bool> dark;  // each dark-mode setting, in order
    std::vector<MARGINS> extents;
};
FrameDouble* frame_double = nullptr;

HRESULT WINAPI record_attribute(HWND, DWORD attribute, LPCVOID value, DWORD size) {
    if (attribute != k_dark_mode_attribute || size != sizeof(BOOL)) return E_INVALIDARG;
    frame_double->dark.push_back(*static_cast<const BOOL*>(value) != FALSE);
    return S_OK;
}

HRESULT WINAPI record_extent(HWND, const MARGINS* margins) {
    frame_double->extents.push_back(*margins);
    return S_OK;
}

constexpr const wchar_t* k_personalize =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

class WindowFrame : public testing::WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        frame_double = &frame;
        state.frame_calls = {&record_attribute, &record_extent};
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegGetValueW(HKEY_CURRENT_USER, k_personalize, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
                         nullptr, &value, &size) == ERROR_SUCCESS)
            system_light = value;
    }
    void TearDown() override {
        WindowFixture::TearDown();
        frame_double = nullptr;
        // The prefix's setting as it was before the test.
        if (system_light)
            RegSetKeyValueW(HKEY_CURRENT_USER, k_personalize, L"AppsUseLightTheme", REG_DWORD,
                            &*system_light, sizeof *system_light);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, k_personalize, L"AppsUseLightTheme");
    }
    // Sets the system's app theme as the Personalize settings do, and tells the windows.
    static void set_system_theme(Theme theme, HWND hwnd) {
        const DWORD light = theme == Theme::Light ? 1 : 0;
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, k_personalize, L"AppsUseLightTheme", REG_DWORD,
                                  &light, sizeof light),
                  ERROR_SUCCESS);
        if (hwnd)
            SendMessageW(hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    }
    // A window of its own for one case, reporting to the fixture.
    HWND open(WindowState& window, const manifest::WindowRecord& record) {
        window.host = state.host;
        window.label = state.label;
        window.hooks = state.hooks;
        window.frame_calls = state.frame_calls;
        auto created = create_native_window(record, window, icon, 32);
        EXPECT_TRUE(created) << created.error();
        return created ? *created : nullptr;
    }
    std::vector<Theme> theme_changes() const {
        std::vector<Theme> changes;
        for (const WindowEvent& event : events)
            if (event.kind == WindowEvent::Kind::ThemeChanged) changes.push_back(event.theme);
        return changes;
    }

    FrameDouble frame;
    std::optional<DWORD> system_light;
};

TEST_F(WindowFrame, TheFrameFollowsTheSystemThemeUnlessTheRecordNamesOne) {
    struct Case {
        std::optional<manifest::Theme> record;
        std::vector<bool> dark;  // the frame in a dark system, then after the switch to light
        Theme theme_after;       // what the window answers after the switch
        std::vector<Theme> reported;
    };
    const Case cases[] = {
        {std::nullopt, {true, false}, Theme::Light, {Theme::Light}},
        {manifest::Theme::Light, {false}, Theme::Light, {}},
        {manifest::Theme::Dark, {true}, Theme::Dark, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record ? static_cast<int>(*c.record) : -1);
        frame = {};
        events.clear();
        set_system_theme(Theme::Dark, nullptr);
        manifest::WindowRecord record;
        record.theme = c.record;
        WindowState window;
        HWND hwnd = open(window, record);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(window.native.theme(),
                  c.record == manifest::Theme::Light ? Theme::Light : Theme::Dark);
        set_system_theme(Theme::Light, hwnd);
        EXPECT_EQ(frame.dark, c.dark);
        EXPECT_EQ(window.native.theme(), c.theme_after);
        EXPECT_EQ(theme_changes(), c.reported);
        // Another setting's change is no theme change.
        SendMessageW(hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"));
        EXPECT_EQ(frame.dark, c.dark);
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowFrame, TransparentWindowsAreGlassAndUndecoratedOnesKeepTheirShadow) {
    struct Case {
        bool decorations;
        bool shadow;
        bool transparent;
        std::optional<int> extent;  // the margins on every side, when the frame is extended
    };
    const Case cases[] = {
        {true, true, false, std::nullopt},
        {true, false, false, std::nullopt},
        {false, true, false, 1},
        {false, false, false, std::nullopt},
        {true, true, true, -1},
        {false, false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.decorations << c.shadow << c.transparent);
        frame = {};
        manifest::WindowRecord record;
        record.decorations = c.decorations;
        record.shadow = c.shadow;
        record.transparent = c.transparent;
        WindowState window;
        HWND hwnd = open(window, record);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_EQ(frame.extents.size(), c.extent ? 1u : 0u);
        if (c.extent) {
            const MARGINS& margins = frame.extents[0];
            EXPECT_EQ(margins.cxLeftWidth, *c.extent);
            EXPECT_EQ(margins.cxRightWidth, *c.extent);
            EXPECT_EQ(margins.cyTopHeight, *c.extent);
            EXPECT_EQ(margins.cyBottomHeight, *c.extent);
        }
        DestroyWindow(hwnd);
    }
}

// The colour the window paints where the web view does not cover it.
COLORREF erased_colour(HWND hwnd) {
    HDC screen = GetDC(nullptr);
    HDC canvas = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(canvas, bitmap);
    RECT all{0, 0, 8, 8};
    FillRect(canvas, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const bool painted = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas), 0);
    const COLORREF colour = painted ? GetPixel(canvas, 3, 3) : CLR_INVALID;
    SelectObject(canvas, previous);
    DeleteObject(bitmap);
    DeleteDC(canvas);
    return colour;
}

TEST_F(WindowFrame, TheRecordsBackgroundColourFillsTheWindowOpaque) {
    const manifest::Color colour{10, 200, 30, 128};
    struct Case {
        bool transparent;
        std::optional<manifest::Color> background;
        COLORREF painted;
    };
    const Case cases[] = {
        {false, colour, RGB(10, 200, 30)},
        // The glass: black is what the window manager leaves clear.
        {true, colour, RGB(0, 0, 0)},
        {true, std::nullopt, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparent);
        manifest::WindowRecord record;
        record.transparent = c.transparent;
        record.background_color = c.background;
        WindowState window;
        HWND hwnd = open(window, record);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(erased_colour(hwnd), c.painted);
        DestroyWindow(hwnd);
    }
}

}  // namespace
}  // namespace velmora::host::win32
