/*
 * Checks which address a window opens first, given its page setting and the front-end address.
 * Pages of the application are resolved against the front end, while external ones stand on their
 * own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/first_url.hpp"

namespace {

using velmora::Url;
using velmora::host::first_url;
using velmora::manifest::WindowUrl;

TEST(FirstUrl, ResolvesTheWindowPageAgainstTheFrontEnd) {
    struct Case {
        const char* frontend;
        WindowUrl url;
        // Empty when the setting yields no usable address.
        std::optional<std::string> expected;
    };
    const auto relative = [](const char* path) {
        return WindowUrl{WindowUrl::Kind::AppRelative, path};
    };
    const auto external = [](const char* url) { return WindowUrl{WindowUrl::Kind::External, url}; };
    // Exactly "index.html" stands for the front-end address itself, so "/app/?a=1" keeps its path
    // and query. Any other spelling is resolved as a relative reference: against "/app/",
    // "./index.html" gives "/app/index.html", "../up.html" gives "/up.html" and "/root.html"
    // replaces the whole path.
    const std::vector<Case> cases = {
        {"https://app.velmora.example/", relative("index.html"), "https://app.velmora.example/"},
        {"https://app.velmora.example/app/?a=1", relative("index.html"),
         "https://app.velmora.example/app/?a=1"},
        {"https://app.velmora.example/", relative("other.html"),
         "https://app.velmora.example/other.html"},
        {"https://app.velmora.example/app/", relative("index.html?x=1"),
         "https://app.velmora.example/app/index.html?x=1"},
        {"https://app.velmora.example/app/", relative("./index.html"),
         "https://app.velmora.example/app/index.html"},
        {"https://app.velmora.example/app/", relative("pages/a.html#top"),
         "https://app.velmora.example/app/pages/a.html#top"},
        {"https://app.velmora.example/app/", relative("../up.html"),
         "https://app.velmora.example/up.html"},
        {"https://app.velmora.example/app/", relative("/root.html"),
         "https://app.velmora.example/root.html"},
        {"http://127.0.0.1:47800/", relative("index.html"), "http://127.0.0.1:47800/"},
        {"https://app.velmora.example/", external("https://other.example/x"),
         "https://other.example/x"},
        {"https://app.velmora.example/", external("no scheme"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto frontend = Url::parse(c.frontend);
        // Stops the test here, since the next line dereferences the parsed address.
        ASSERT_TRUE(frontend.has_value()) << c.frontend;
        EXPECT_EQ(first_url(c.url, *frontend), c.expected) << c.frontend << " + " << c.url.value;
    }
}

}  // namespace
