/*
 * Checks the argument text composed for the browser engine from a window record and the autoplay
 * choice. The fixed feature list comes first, then the autoplay switch, then the proxy, unless the
 * record brings its own arguments, which replace them all.
 */
#include <gtest/gtest.h>

#include "host/browser_arguments.hpp"

namespace {

using velmora::host::browser_arguments;
using velmora::host::MediaAutoplay;
using velmora::manifest::WindowRecord;

const std::string k_default = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

TEST(BrowserArguments, DefaultAutoplayAndProxy) {
    ASSERT_EQ(k_default.size(), 62u);
    struct Case {
        std::optional<std::string> proxy;
        MediaAutoplay autoplay;
        std::string expected;
    };
    // The leading space separates the switch from the text before it.
    const std::string autoplay = " --autoplay-policy=no-user-gesture-required";
    const Case cases[] = {
        {std::nullopt, MediaAutoplay::RequiresUserGesture, k_default},
        {std::nullopt, MediaAutoplay::WithoutUserGesture, k_default + autoplay},
        {"http://proxy.example:3128", MediaAutoplay::RequiresUserGesture,
         k_default + " --proxy-server=http://proxy.example:3128"},
        {"socks5://127.0.0.1:9050", MediaAutoplay::WithoutUserGesture,
         k_default + autoplay + " --proxy-server=socks5://127.0.0.1:9050"},
        {"http://Proxy.Example:80/", MediaAutoplay::RequiresUserGesture,
         k_default + " --proxy-server=http://proxy.example:80"},
        {"http://proxy.example", MediaAutoplay::RequiresUserGesture,
         k_default + " --proxy-server=http://proxy.example:80"},
        {"https://proxy.example:3128", MediaAutoplay::RequiresUserGesture, k_default},
        {"ftp://proxy.example:21", MediaAutoplay::RequiresUserGesture, k_default},
        {"not a url", MediaAutoplay::RequiresUserGesture, k_default},
    };
    for (const Case& c : cases) {
        WindowRecord record;
        record.proxy_url = c.proxy;
        EXPECT_EQ(browser_arguments(record, c.autoplay), c.expected)
            << c.proxy.value_or("<no proxy>");
    }
}

TEST(BrowserArguments, AdditionalArgumentsReplaceEverything) {
    WindowRecord record;
    record.proxy_url = "http://proxy.example:3128";
    record.additional_browser_args = "--enable-features=Foo";
    EXPECT_EQ(browser_arguments(record, MediaAutoplay::WithoutUserGesture),
              "--enable-features=Foo");
    // An empty text still counts as set, so the result is empty and the defaults do not return.
    record.additional_browser_args = "";
    EXPECT_EQ(browser_arguments(record, MediaAutoplay::WithoutUserGesture), "");
}

}  // namespace
