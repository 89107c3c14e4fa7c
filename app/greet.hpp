#pragma once
// The application's own command: a greeting for a name.
#include <string>
#include <string_view>

namespace velmora::app {

// The name is inserted exactly as given: not trimmed, escaped or limited, and may be empty.
std::string greet(std::string_view name);

}  // namespace velmora::app
