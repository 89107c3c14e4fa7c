#pragma once
// Path text operations of the page API's path module, on POSIX paths ("/" separated). They work
// on text only and never touch the file system (resolve reads the working folder it is given).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::shell::paths {

// The last component, trailing separators ignored; `ext` is cut off its end unless it is all of
// it. "/" and "" give "".
std::string basename(std::string_view path, std::optional<std::string_view> ext = std::nullopt);
// Everything before the last component: "." when there is none, "/" for the root.
std::string dirname(std::string_view path);
// From the last "." of the last component on; "" when it has none or starts with its only ".".
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);
// Folds ".", ".." and repeated separators; keeps a trailing separator; "" gives ".".
std::string normalize(std::string_view path);
// The non-empty parts joined by "/" and normalised; nothing to join gives ".".
std::string join(const std::vector<std::string>& parts);
// Right to left until a part is absolute, then against `working_folder`; normalised, without a
// trailing separator.
std::string resolve(const std::vector<std::string>& parts, std::string_view working_folder);

}  // namespace velmora::shell::paths
