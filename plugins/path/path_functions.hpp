#pragma once
// Path text operations of the page API's path module. They work on text only and never touch the
// file system (resolve reads the working folder it is given).
//
// Two rule sets: POSIX ("/" only, one root "/") and Windows, where "/" and "\" both separate on
// input and "\" is written, and a path may start with a root: a drive with a separator ("C:\",
// absolute), a bare drive ("C:", relative to that drive's working folder), a UNC share
// ("\\server\share\", absolute), or a lone separator ("\", the root of the current drive).
// The commands use the rule set of the system the shell is built for.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <velmora/build_config.hpp>

namespace velmora::shell::paths {

enum class PathStyle { Posix, Windows };

inline constexpr PathStyle k_native_style =
    build_config::windows_paths ? PathStyle::Windows : PathStyle::Posix;

// The last component, trailing separators ignored; `ext` is cut off its end unless it is all of
// it. A root alone ("/", "C:\", "\\server\share") and "" give "".
std::string basename(PathStyle style, std::string_view path,
                     std::optional<std::string_view> ext = std::nullopt);
// Everything before the last component: "." when there is none, the root for a path directly
// under it (or for the root itself).
std::string dirname(PathStyle style, std::string_view path);
// From the last "." of the last component on; "" when it has none or starts with its only ".".
std::string extname(PathStyle style, std::string_view path);
bool is_absolute(PathStyle style, std::string_view path);
// Folds ".", ".." and repeated separators; keeps a trailing separator; "" gives ".", and a bare
// drive "C:" gives "C:.".
std::string normalize(PathStyle style, std::string_view path);
// The non-empty parts joined by the separator and normalised; nothing to join gives ".".
std::string join(PathStyle style, const std::vector<std::string>& parts);
// Right to left until a part is absolute (on Windows: absolute and on a known drive or share),
// then against `working_folder`; normalised, without a trailing separator unless it is a root.
// On Windows a part on another drive than a later one is skipped, and a bare drive other than
// the working folder's resolves against that drive's root.
std::string resolve(PathStyle style, const std::vector<std::string>& parts,
                    std::string_view working_folder);

}  // namespace velmora::shell::paths
