/*
 * Makes one pass over the argument, counting backslashes and writing them only once the next
 * character shows whether they need doubling.
 */
#include "support/windows_command_line.hpp"

#include <cstddef>

namespace velmora {

std::string quote_windows_argument(const std::string& argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // One backslash before a quote becomes 1 * 2 + 1 = 3.
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

}  // namespace velmora
