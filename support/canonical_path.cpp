/*
 * Calls std::filesystem::canonical with an error_code, so a path that does not exist comes back as
 * a Failure, not an exception.
 */
#include "support/canonical_path.hpp"

#include <filesystem>
#include <system_error>

#include "support/os_error.hpp"

namespace velmora {

Result<std::string> canonical_path(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) return fail(os_error_text(error));
    return resolved.string();
}

}  // namespace velmora
