#include "support/url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::Url;

// Parsing remembers its last text: alternating inputs must never get each other's answer.
TEST(Url, AlternatingTextsEachGetTheirOwnParse) {
    const struct {
        const char* text;
        const char* normalised;  // nullptr: not an absolute URL
    } cases[] = {
        {"http://127.0.0.1:47800", "http://127.0.0.1:47800"},
        {"HTTPS://Example.COM:443/a/../b", "https://example.com:443/b"},
        {"not a url", nullptr},
        {"", nullptr},
        {"http://127.0.0.1:47800", "http://127.0.0.1:47800"},
        {"ipc://localhost/greet", "ipc://localhost/greet"},
        {"not a url", nullptr},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            const auto url = Url::parse(c.text);
            if (c.normalised == nullptr) {
                EXPECT_FALSE(url.has_value()) << c.text;
            } else {
                ASSERT_TRUE(url.has_value()) << c.text;
                EXPECT_EQ(url->str(), c.normalised) << c.text;
            }
        }
    }
    // Texts too long to be remembered are parsed each time all the same.
    const std::string long_url = "http://example.com/" + std::string(4096, 'a');
    EXPECT_EQ(Url::parse(long_url)->path(), "/" + std::string(4096, 'a'));
    EXPECT_EQ(Url::parse("http://example.com/x")->path(), "/x");
    EXPECT_EQ(Url::parse(long_url)->host(), "example.com");
}

}  // namespace
