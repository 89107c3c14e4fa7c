#pragma once
#include <string>

namespace velmora::host::win32 {

// The system's description of an error code, without the trailing line break.
std::string system_message(unsigned long code);

}  // namespace velmora::host::win32
