#pragma once
// The pixels of icons/32x32.png (32 by 32, 8-bit RGBA, rows top to bottom), embedded by the build.
#include <string_view>

namespace velmora::icons {

extern const std::string_view default_window_icon_rgba;
inline constexpr unsigned k_default_window_icon_size = 32;

}  // namespace velmora::icons
