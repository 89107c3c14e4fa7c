#pragma once
// A backend's snapshot of one of its windows, read through the window's own getters; both
// backends' windows have the same ones.
#include "host/window.hpp"

namespace velmora::host {

template <class NativeWindow>
WindowSnapshot read_snapshot(const NativeWindow& window) {
    WindowSnapshot s;
    s.inner_size = window.inner_size();
    s.outer_size = window.outer_size();
    s.inner_position = window.inner_position();
    s.outer_position = window.outer_position();
    s.scale_factor = window.scale_factor();
    s.focused = window.is_focused();
    s.theme = window.theme();
    s.title = window.title();
    s.maximized = window.is_maximized();
    s.minimized = window.is_minimized();
    s.fullscreen = window.is_fullscreen();
    s.visible = window.is_visible();
    s.decorated = window.is_decorated();
    s.resizable = window.is_resizable();
    s.maximizable = window.is_maximizable();
    s.minimizable = window.is_minimizable();
    s.closable = window.is_closable();
    s.enabled = window.is_enabled();
    s.always_on_top = window.is_always_on_top();
    return s;
}

}  // namespace velmora::host
