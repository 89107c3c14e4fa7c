#pragma once
// How a named program receives its target on Windows: one argument of a command line.
#include <string>

namespace velmora {

// Encloses `argument` in double quotes so that the Windows command-line parser gives it back
// unchanged: a double quote inside is escaped with a backslash, and the backslashes directly
// before a double quote (or before the closing quote) are doubled.
std::string quote_windows_argument(const std::string& argument);

}  // namespace velmora
