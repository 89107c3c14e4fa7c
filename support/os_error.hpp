#pragma once
// Failures that the operating system numbers read as its message and the number.
#include <string>
#include <system_error>

namespace velmora {

inline std::string os_error_text(const std::error_code& error) {
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

#if defined(_WIN32)
// The system's message for a Windows error code (GetLastError) and the number.
std::string windows_error_text(unsigned long code);
#endif

}  // namespace velmora
