#pragma once
// A path made canonical by the file system it names: absolute, every link resolved. A path
// that cannot be (it does not exist, say) gives the system's message and its error number.
#include <string>

#include "support/result.hpp"

namespace velmora {

Result<std::string> canonical_path(const std::string& path);

}  // namespace velmora
