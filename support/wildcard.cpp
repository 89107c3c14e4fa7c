#include "support/wildcard.hpp"

#include <cstddef>
#include <optional>

namespace velmora {
namespace {

struct ClassMatch {
    bool matched = false;
    std::size_t next = 0;  // the pattern position after the closing ']'
};

// Matches `c` against the class that opens at pattern[open] == '['. Returns nothing when the
// class is never closed, so that the caller can treat the '[' as an ordinary character.
std::optional<ClassMatch> match_class(std::string_view pattern, std::size_t open, unsigned char c) {
    std::size_t position = open + 1;
    bool negated = false;
    if (position < pattern.size() && (pattern[position] == '!' || pattern[position] == '^')) {
        negated = true;
        ++position;
    }
    const std::size_t first = position;
    // A ']' right at the start is a member, not the end of the class.
    if (position < pattern.size() && pattern[position] == ']') ++position;
    const std::size_t close = pattern.find(']', position);
    if (close == std::string_view::npos) return std::nullopt;

    bool member = false;
    for (std::size_t i = first; i < close; ++i) {
        const auto low = static_cast<unsigned char>(pattern[i]);
        if (i + 2 < close && pattern[i + 1] == '-') {
            const auto high = static_cast<unsigned char>(pattern[i + 2]);
            if (low <= c && c <= high) member = true;
            i += 2;
        } else if (low == c) {
            member = true;
        }
    }
    return ClassMatch{member != negated, close + 1};
}

}  // namespace

// Iterative matching with one backtrack point: on a mismatch the most recent `*` absorbs one more
// character of the text. Earlier stars never need revisiting, so the cost stays at most
// proportional to the pattern length times the text length.
bool wildcard_match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::optional<std::size_t> star_pattern;  // position after the last `*` seen
    std::size_t star_text = 0;                // text position that `*` absorbs up to

    while (t < text.size()) {
        if (p < pattern.size()) {
            const char token = pattern[p];
            if (token == '*') {
                star_pattern = ++p;
                star_text = t;
                continue;
            }
            if (token == '?') {
                ++p;
                ++t;
                continue;
            }
            if (token == '[') {
                if (auto result = match_class(pattern, p, static_cast<unsigned char>(text[t]))) {
                    if (result->matched) {
                        p = result->next;
                        ++t;
                        continue;
                    }
                } else if (text[t] == '[') {
                    ++p;
                    ++t;
                    continue;
                }
            } else if (token == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (!star_pattern) return false;
        p = *star_pattern;
        t = ++star_text;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace velmora
