/*
 * Provides the byte-level steps for scanning JSON text: classifying UTF-8 lead bytes, measuring
 * one sequence, and skipping over plain characters.
 */
#include "bridge/json_scan.hpp"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::bridge {

Utf8Lead utf8_lead(unsigned char lead) {
    Utf8Lead sequence;
    // C0 and C1 could only begin overlong forms, and leads above F4 would pass U+10FFFF, so none
    // of them gets a length.
    if (lead >= 0xC2 && lead <= 0xDF) {
        sequence.length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        sequence.length = 3;
        // The narrowed second byte shuts out overlong forms after E0 and F0, surrogates after ED,
        // and values above U+10FFFF after F4.
        if (lead == 0xE0) sequence.second_low = 0xA0;
        if (lead == 0xED) sequence.second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        sequence.length = 4;
        if (lead == 0xF0) sequence.second_low = 0x90;
        if (lead == 0xF4) sequence.second_high = 0x8F;
    }
    return sequence;
}

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(text[at]));
    // The caller must pass an index inside the text. A sequence cut off by the end counts as
    // ill-formed and gives 0.
    if (lead.length == 0 || text.size() - at < lead.length) return 0;
    for (std::size_t next = 1; next < lead.length; ++next) {
        const auto byte = static_cast<unsigned char>(text[at + next]);
        const unsigned char low = next == 1 ? lead.second_low : 0x80;
        const unsigned char high = next == 1 ? lead.second_high : 0xBF;
        if (byte < low || byte > high) return 0;
    }
    return lead.length;
}

// Plain ASCII is skipped sixteen bytes at a time where SSE2 exists (every x86-64 processor).
std::size_t skip_plain(std::string_view text, std::size_t at) {
    // Stops at a quote, a backslash, a control character or a non-ASCII byte, and returns the size
    // when there is none.
    const char* data = text.data();
    const std::size_t size = text.size();
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    for (; size - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        // Signed: bytes of 0x80 and more are negative, so below the space too.
        const __m128i look = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_cmplt_epi8(bytes, space));
        // Bit n stands for byte at + n, so the lowest set bit is the first stop: a quote after
        // "abc" sets bit 3.
        const int mask = _mm_movemask_epi8(look);
        if (mask != 0)
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    // Handles the last bytes, fewer than sixteen after the SSE2 loop, by the same rule.
    for (; at < size; ++at) {
        const auto c = static_cast<unsigned char>(data[at]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return at;
    }
    return size;
}

}  // namespace velmora::bridge
