#pragma once
// Shell-style wildcard matching of a whole text: `*` matches any run of characters, `?` exactly
// one, and `[...]` one character of a class (ranges such as `a-z`; `!` or `^` first negates it; a
// `]` first is a member). Matching is byte-wise and case-sensitive, and no character is special
// to it the way `/` is for file names. A `[` without a closing `]` stands for itself, and a
// backslash has no special meaning: write `[*]` for a literal star.
#include <string_view>

namespace velmora {

bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace velmora
