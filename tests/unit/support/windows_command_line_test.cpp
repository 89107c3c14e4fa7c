/*
 * Compares the quoted form of single arguments with the exact text expected on a Windows command
 * line.
 */
#include "support/windows_command_line.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(WindowsCommandLine, QuotesOneArgumentSoTheParserGivesItBack) {
    // Backslashes double only before a quote, the closing one included: `C:\dir\` ends in two,
    // while those inside `C:\dir\file.txt` stay single.
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("")"},
        {"https://example.com/?q=a b", R"("https://example.com/?q=a b")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir\file.txt)", R"("C:\dir\file.txt")"},
        {R"(C:\dir\)", R"("C:\dir\\")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(a\\"b)", R"("a\\\\\"b")"},
        {"a & b | c ^ %PATH%", R"("a & b | c ^ %PATH%")"},
    };
    for (const auto& [argument, quoted] : cases) {
        EXPECT_EQ(quote_windows_argument(argument), quoted) << argument;
    }
}

}  // namespace
}  // namespace velmora
