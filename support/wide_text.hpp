#pragma once
// UTF-8 (the core's text) to and from UTF-16 (Windows' text). Windows only.
#include <string>
#include <string_view>

namespace velmora {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

}  // namespace velmora
