#pragma once
// Byte scanning shared by the bridge's text handling: the JSON writer and the JSON text check
// walk string contents whose common case is plain ASCII, and they and the endpoint's command
// names read UTF-8 by the same rules.
#include <cstddef>
#include <string_view>

namespace velmora::bridge {

// What a byte of 0x80 or more starts: a sequence of `length` bytes whose second byte lies in
// [second_low, second_high] and whose later bytes in [0x80, 0xBF] (no overlong forms, surrogates
// or values past U+10FFFF); a length of 0 for a byte that starts none.
struct Utf8Lead {
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
};
Utf8Lead utf8_lead(unsigned char lead);

// The length of the well-formed UTF-8 sequence (no overlong forms, surrogates or values past
// U+10FFFF) that starts at `at` with a byte of 0x80 or more, or 0 when there is none.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// The index of the first byte from `at` on that needs a look (a control character, '"', '\\' or
// a byte of 0x80 or more), or the text's size when there is none.
std::size_t skip_plain(std::string_view text, std::size_t at);

}  // namespace velmora::bridge
