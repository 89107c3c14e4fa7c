// Real Win32 windows of the backend under wine and Xvfb, at the DPI the wine prefix was given
// (VELMORA_EXPECTED_DPI, 96 when unset): scale factors, sizes in logical and physical pixels, and
// a DPI change. The program carries the application's manifest, so its DPI awareness is the one
// the manifest declares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/win/window_fixture.hpp"

namespace velmora::host::win32 {
namespace {

UINT expected_dpi() {
    const char* dpi = std::getenv("VELMORA_EXPECTED_DPI");
    return dpi ? static_cast<UINT>(std::atoi(dpi)) : USER_DEFAULT_SCREEN_DPI;
}

LONG physical(double logical) {
    return static_cast<LONG>(std::lround(logical * expected_dpi() / 96.0));
}

using WindowScale = testing::WindowFixture;

TEST_F(WindowScale, TheManifestMakesTheProcessPerMonitorAware) {
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    EXPECT_EQ(GetDpiForSystem(), expected_dpi());
}

TEST_F(WindowScale, SizesAreLogicalAndAnswersPhysical) {
    manifest::WindowRecord record;
    record.width = 401;
    record.height = 301;
    record.min_width = 200;
    record.min_height = 100;
    HWND hwnd = create(record);
    ASSERT_NE(hwnd, nullptr);
    const double scale = expected_dpi() / 96.0;

    EXPECT_DOUBLE_EQ(state.native.scale_factor(), scale);
    EXPECT_EQ(state.native.inner_size(), (PhysicalSize{physical(401), physical(301)}));
    const auto monitors = state.native.monitors();
    ASSERT_FALSE(monitors.empty());
    for (const Monitor& monitor : monitors) EXPECT_DOUBLE_EQ(monitor.scale_factor, scale);
    ASSERT_TRUE(state.native.current_monitor());
    EXPECT_DOUBLE_EQ(state.native.current_monitor()->scale_factor, scale);
    ASSERT_TRUE(state.native.primary_monitor());
    EXPECT_DOUBLE_EQ(state.native.primary_monitor()->scale_factor, scale);

    // The frame at this DPI lies around the content area, and the limits scale with it.
    const PhysicalSize outer = state.native.outer_size();
    const PhysicalSize inner = state.native.inner_size();
    MINMAXINFO limits{};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, physical(200) + outer.width - inner.width);
    EXPECT_EQ(limits.ptMinTrackSize.y, physical(100) + outer.height - inner.height);

    // A size set by a command is physical.
    state.native.set_inner_size({640, 480});
    EXPECT_EQ(state.native.inner_size(), (PhysicalSize{640, 480}));
}

TEST_F(WindowScale, ADpiChangeTakesTheSuggestedFrameAndReportsTheNewScale) {
    HWND hwnd = create(manifest::WindowRecord{});
    ASSERT_NE(hwnd, nullptr);
    const UINT dpi = expected_dpi() * 2;
    RECT suggested{30, 40, 30 + 1000, 40 + 700};
    events.clear();
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));

    EXPECT_EQ(state.native.outer_position(), (PhysicalPosition{30, 40}));
    EXPECT_EQ(state.native.outer_size(), (PhysicalSize{1000, 700}));
    std::vector<WindowEvent> scale_changes;
    for (const WindowEvent& event : events)
        if (event.kind == WindowEvent::Kind::ScaleChanged) scale_changes.push_back(event);
    ASSERT_EQ(scale_changes.size(), 1u);
    EXPECT_DOUBLE_EQ(scale_changes[0].scale_factor, dpi / 96.0);
    EXPECT_EQ(scale_changes[0].size, state.native.inner_size());
}

// The bar a page's failure shows in, and its font, are as large in logical pixels at any DPI.
TEST_F(WindowScale, TheFailureBarScalesWithTheWindowsDpi) {
    HWND hwnd = create();
    ASSERT_NE(hwnd, nullptr);
    const FailureDisplay bar = failure_display(state);
    bar.show("The page could not be loaded: could not connect");
    EXPECT_EQ(webview_bounds(state).top, physical(40));
    RECT retry{};
    GetWindowRect(state.failure.retry, &retry);
    EXPECT_EQ(retry.right - retry.left, physical(96));
    EXPECT_EQ(retry.bottom - retry.top, physical(28));

    NONCLIENTMETRICSW unscaled{};
    unscaled.cbSize = sizeof unscaled;
    ASSERT_TRUE(SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof unscaled, &unscaled, 0,
                                           USER_DEFAULT_SCREEN_DPI));
    for (HWND control : {state.failure.text, state.failure.retry}) {
        LOGFONTW font{};
        ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)),
                             sizeof font, &font),
                  0);
        EXPECT_NEAR(std::abs(font.lfHeight), physical(std::abs(unscaled.lfMessageFont.lfHeight)),
                    1);
    }

    bar.hide();
    EXPECT_EQ(webview_bounds(state).top, 0);
}

}  // namespace
}  // namespace velmora::host::win32
