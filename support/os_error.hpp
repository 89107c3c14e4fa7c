#pragma once
// Failures that the operating system numbers read as its message and the number.
#include <string>
#include <system_error>

namespace velmora {

inline std::string os_error_text(const std::error_code& error) {
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace velmora
