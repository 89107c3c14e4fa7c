/*
 * Turns a Windows error code into the system's message followed by its number.
 */
#include <windows.h>

#include <memory>
#include <string_view>

#include "support/os_error.hpp"
#include "support/wide_text.hpp"

namespace velmora {

std::string windows_error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FormatMessageW allocates this buffer, so LocalFree must release it; when no message is found
    // it stays null and the view is empty.
    const std::unique_ptr<wchar_t, HLOCAL (*)(HLOCAL)> owned(buffer, LocalFree);
    std::wstring_view message(buffer ? buffer : L"", buffer ? length : 0);
    // System messages usually end in a line break, which would split the text before the number.
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.remove_suffix(1);
    const std::string text = message.empty() ? "error " + std::to_string(code) : to_utf8(message);
    return text + " (os error " + std::to_string(code) + ")";
}

}  // namespace velmora
