#pragma once
// UTF-8 (the core's text) to and from UTF-16 (Windows' text).
#include <string>
#include <string_view>

namespace velmora::host::win32 {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

// The system's description of an error code, without the trailing line break.
std::string system_message(unsigned long code);

}  // namespace velmora::host::win32
