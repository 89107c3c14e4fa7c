/*
 * Checks wildcard_match, which decides whether a whole text fits a shell-style pattern. A table of
 * pattern and text pairs covers the ordinary rules and the odd bracket forms, and separate tests
 * cover the cost of many stars and bytes outside ASCII.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/wildcard.hpp"

namespace velmora {
namespace {

struct WildcardCase {
    const char* pattern;
    const char* text;
    bool matches;
};

// A match must cover the entire text, so "main" does not fit "main2". In a class, a "]" that comes
// first is a member and not the end, and a "-" at either edge is literal. Both "!" and "^" negate.
const WildcardCase k_cases[] = {
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "main2", false},
    {"main", "mai", false},
    {"", "", true},
    {"", "x", false},
    {"*", "", true},
    {"*", "anything/at all", true},
    {"mailto:*", "mailto:someone@example.com", true},
    {"mailto:*", "MAILTO:someone@example.com", false},
    {"https://*", "https://example.com/a/b?c", true},
    {"https://*", "http://example.com", false},
    {"a*b*c", "aXbYc", true},
    {"a*b*c", "abcabc", true},
    {"a*b*c", "abcab", false},
    {"*.txt", "dir/file.txt", true},  // no special separators
    {"?", "x", true},
    {"?", "", false},
    {"??", "x", false},
    {"win-?", "win-7", true},
    {"[abc]", "b", true},
    {"[abc]", "d", false},
    {"[a-c]x", "bx", true},
    {"[a-c]x", "Bx", false},
    {"[!a-c]", "d", true},
    {"[!a-c]", "a", false},
    {"[^a-c]", "a", false},
    {"[]]", "]", true},
    {"[!]]", "]", false},
    {"[!]]", "x", true},
    {"[a-]", "-", true},
    {"[-a]", "-", true},
    {"[z-a]", "m", false},
    {"[*]", "*", true},
    {"[*]", "x", false},
    // An unclosed class stands for its own characters.
    {"[", "[", true},
    {"[ab", "[ab", true},
    {"[ab", "a", false},
    {"x[", "x[", true},
    {"[!", "[!", true},
    {"*[", "abc[", true},
    {"\\*", "\\anything", true},  // a backslash is an ordinary character
};

TEST(WildcardMatch, FollowsShellRules) {
    for (const WildcardCase& c : k_cases) {
        EXPECT_EQ(wildcard_match(c.pattern, c.text), c.matches)
            << "pattern '" << c.pattern << "' text '" << c.text << "'";
    }
}

TEST(WildcardMatch, AvoidsExponentialBacktracking) {
    // Exponential backtracking would never finish this one.
    const std::string pattern = std::string(40, '*').append("a*").append(40, 'a').append("b");
    // The text has no "b", so the pattern's last character can never match and a naive matcher
    // would try every split among the stars.
    const std::string text(20000, 'a');
    EXPECT_FALSE(wildcard_match(pattern, text));
    EXPECT_TRUE(wildcard_match(pattern, text + "b"));
}

TEST(WildcardMatch, ComparesBytesAboveAscii) {
    EXPECT_TRUE(wildcard_match("caf\xc3\xa9", "caf\xc3\xa9"));
    EXPECT_TRUE(wildcard_match("caf??", "caf\xc3\xa9"));
    EXPECT_TRUE(wildcard_match("[\x80-\xff]", "\xc3"));
    EXPECT_FALSE(wildcard_match("[a-z]", "\xc3"));
}

}  // namespace
}  // namespace velmora
