#pragma once
// A real window of the backend for a test, with the events it reports; it is destroyed with the
// fixture if the test has not destroyed it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/platform.hpp"
#include "host/win32/win32_host.hpp"

namespace velmora::host::win32::testing {

class WindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        auto created_loop = create_event_loop([] { return false; });
        ASSERT_TRUE(created_loop) << created_loop.error();
        loop = std::move(*created_loop);
        state.host = &static_cast<Win32Host&>(*loop);
        state.label = "main";
        state.hooks.hold_close = [](const std::string&) { return false; };
        state.hooks.window_event = [this](const std::string&, const WindowEvent& event) {
            events.push_back(event);
        };
    }
    void TearDown() override {
        if (state.hwnd && IsWindow(state.hwnd)) DestroyWindow(state.hwnd);
    }
    HWND create(const manifest::WindowRecord& record = {}) {
        auto created = create_native_window(record, state, icon, 32);
        EXPECT_TRUE(created) << created.error();
        return created ? *created : nullptr;
    }

    std::unique_ptr<Host> loop;
    WindowState state;
    std::vector<WindowEvent> events;
    const std::vector<std::uint8_t> icon = std::vector<std::uint8_t>(32 * 32 * 4, 0xFF);
};

}  // namespace velmora::host::win32::testing
