// A real Win32 window of the backend (under wine and Xvfb): the close button's request is held
// while the page listens for it, and otherwise destroys the window and reports it.
#include <gtest/gtest.h>

#include <vector>

#include "host/platform.hpp"
#include "host/win32/win32_host.hpp"

namespace velmora::host::win32 {
namespace {

TEST(WindowClose, HeldWhileThePageListensThenDestroyed) {
    auto loop = create_event_loop([] { return false; });
    ASSERT_TRUE(loop) << loop.error();
    auto& host = static_cast<Win32Host&>(**loop);

    bool page_listens = true;
    std::vector<WindowEvent::Kind> events;
    WindowState state;
    state.host = &host;
    state.label = "main";
    state.hooks.hold_close = [&](const std::string& label) {
        EXPECT_EQ(label, "main");
        return page_listens;
    };
    state.hooks.window_event = [&](const std::string&, const WindowEvent& event) {
        events.push_back(event.kind);
    };
    manifest::WindowRecord record;
    const std::vector<std::uint8_t> icon(32 * 32 * 4, 0xFF);
    auto created = create_native_window(record, state, icon, 32);
    ASSERT_TRUE(created) << created.error();
    HWND hwnd = *created;

    // The icon is set as the small and as the large icon.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)), state.icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)), state.icon);
    // The record's size is the content area's.
    EXPECT_EQ(state.native.inner_size(), (PhysicalSize{800, 600}));

    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));

    page_listens = false;
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), WindowEvent::Kind::Destroyed);
}

TEST(WindowClose, AnIconOfTheWrongSizeIsRefused) {
    WindowState state;
    manifest::WindowRecord record;
    auto created = create_native_window(record, state, std::vector<std::uint8_t>(10), 32);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), "invalid icon: expected 32 by 32 RGBA pixels, got 10 bytes");
}

}  // namespace
}  // namespace velmora::host::win32
