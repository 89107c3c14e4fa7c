#pragma once
// Byte scanning shared by the JSON writer and the JSON text check: both walk string contents
// whose common case is plain ASCII.
#include <cstddef>
#include <string_view>

namespace velmora::bridge {

// The length of the well-formed UTF-8 sequence (no overlong forms, surrogates or values past
// U+10FFFF) that starts at `at` with a byte of 0x80 or more, or 0 when there is none.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// The index of the first byte from `at` on that needs a look (a control character, '"', '\\' or
// a byte of 0x80 or more), or the text's size when there is none.
std::size_t skip_plain(std::string_view text, std::size_t at);

}  // namespace velmora::bridge
