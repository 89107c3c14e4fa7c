// The Windows build's URL parser against the uriparser one the Linux build uses: both must make
// the same of every address below, and of every reference resolved against a base.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "support/url.hpp"
#include "tests/unit/support/rfc3986_url.hpp"

namespace velmora::testing {
namespace {

std::optional<UrlParts> uriparser_parse(std::string_view text) {
    const auto url = Url::parse(text);
    if (!url) return std::nullopt;
    return UrlParts{url->str(), url->scheme(), url->host(), url->port(), url->path()};
}

std::optional<UrlParts> uriparser_resolve(std::string_view base, std::string_view reference) {
    const auto parsed = Url::parse(base);
    if (!parsed) return std::nullopt;
    const auto url = parsed->resolve(reference);
    if (!url) return std::nullopt;
    return UrlParts{url->str(), url->scheme(), url->host(), url->port(), url->path()};
}

struct Expected {
    // The normalised text, or nothing where the address is refused.
    std::optional<std::string_view> text;
    // Where the Windows parser's text deliberately differs, its text; every other part agrees.
    std::optional<std::string_view> rfc3986_text = std::nullopt;
};

// Both parsers give the expected text and the same parts, and each parses its own text back to
// the same parts.
void expect_agreement(const std::optional<UrlParts>& uriparser,
                      const std::optional<UrlParts>& rfc3986, const Expected& expected) {
    ASSERT_EQ(uriparser.has_value(), expected.text.has_value()) << "uriparser";
    ASSERT_EQ(rfc3986.has_value(), expected.text.has_value()) << "rfc3986";
    if (!expected.text) return;
    EXPECT_EQ(uriparser->text, *expected.text);
    EXPECT_EQ(rfc3986->text, expected.rfc3986_text.value_or(*expected.text));
    UrlParts aligned = *rfc3986;
    aligned.text = uriparser->text;
    EXPECT_EQ(aligned, *uriparser);
    EXPECT_EQ(uriparser_parse(uriparser->text), uriparser);
    EXPECT_EQ(rfc3986_parse(rfc3986->text), rfc3986);
}

TEST(UrlParsers, ParseAddressesAlike) {
    const std::pair<std::string_view, Expected> cases[] = {
        // What the code base feeds them: front-end and development addresses, page addresses
        // (the shell's own scheme among them), Origin headers, proxies, window addresses.
        {"http://127.0.0.1:47800/", {"http://127.0.0.1:47800/"}},
        {"http://localhost:5173/", {"http://localhost:5173/"}},
        {"shell://velmora.localhost/index.html", {"shell://velmora.localhost/index.html"}},
        {"http://127.0.0.1:47800", {"http://127.0.0.1:47800"}},
        {"null", {}},
        {"http://proxy.example:3128", {"http://proxy.example:3128"}},
        {"socks5://proxy.example", {"socks5://proxy.example"}},
        {"about:blank", {"about:blank"}},
        {"index.html", {}},
        {"settings/index.html?tab=2", {}},
        {"/sub/page.html", {}},
        {"../up.html", {}},
        {"C:\\Windows\\notepad.exe", {}},
        {"C:/Windows", {"c:/Windows"}},
        // Ordinary addresses: ports, paths, queries, fragments, userinfo.
        {"https://example.com:8443/a/b?x=1&y=2#frag",
         {"https://example.com:8443/a/b?x=1&y=2#frag"}},
        {"http://example.com", {"http://example.com"}},
        {"http://example.com?q#f", {"http://example.com?q#f"}},
        {"http://example.com:80/", {"http://example.com:80/"}},
        {"https://example.com:443/x", {"https://example.com:443/x"}},
        {"http://example.com:/", {"http://example.com:/"}},
        {"http://example.com:0/", {"http://example.com:0/"}},
        {"http://example.com:65535/", {"http://example.com:65535/"}},
        {"http://example.com:65536/", {}},
        {"http://example.com:99999999999/", {}},
        {"http://example.com:8a/", {}},
        {"http://example.com:+80/", {}},
        {"http://host:8080:90/", {}},
        {"http://user:pass@example.com:8080/p", {"http://user:pass@example.com:8080/p"}},
        {"http://@host/", {"http://@host/"}},
        {"http://a@b@c/", {}},
        {"http://example.com/?a?b/c:d@e", {"http://example.com/?a?b/c:d@e"}},
        {"http://example.com/#a#b", {}},
        // IP addresses: IPv6 keeps the form it was written in, in lower case.
        {"http://1.2.3.4/", {"http://1.2.3.4/"}},
        {"http://[::1]:8080/x", {"http://[::1]:8080/x"}},
        {"http://[2001:DB8::1]/", {"http://[2001:db8::1]/"}},
        {"http://[::ffff:127.0.0.1]/", {"http://[::ffff:127.0.0.1]/"}},
        {"http://[0:0:0:0:0:0:0:1]/", {"http://[0:0:0:0:0:0:0:1]/"}},
        {"http://[1:2:3:4:5:6:1.2.3.4]/", {"http://[1:2:3:4:5:6:1.2.3.4]/"}},
        {"http://[1:2:3:4:5:6:7::]/", {"http://[1:2:3:4:5:6:7::]/"}},
        {"http://[::]/", {"http://[::]/"}},
        {"http://[v7.a:b]/", {"http://[v7.a:b]/"}},
        {"http://[1:2:3]/", {}},
        {"http://[1:2:3:4:5:6:7:8:9]/", {}},
        {"http://[1::2::3]/", {}},
        {"http://[12345::]/", {}},
        {"http://[:1]/", {}},
        {"http://[1:]/", {}},
        {"http://[::1.2.3]/", {}},
        {"http://[::256.1.1.1]/", {}},
        {"http://[::01.2.3.4]/", {}},
        {"http://[1.2.3.4]/", {}},
        {"http://[fe80::1%25eth0]/", {}},
        {"http://[v1.]/", {}},
        {"http://[vz.x]/", {}},
        {"http://[::1/", {}},
        {"http://[::1]x/", {}},
        // Percent-escapes: upper-case hex, unreserved characters decoded.
        {"http://example.com/%7euser/%41%2f?q=%7e%20#%61",
         {"http://example.com/~user/A%2F?q=~%20#a"}},
        {"http://Ex%41mple.com/", {"http://example.com/"}},
        {"http://EXAMPLE.com/%2e%2e/x", {"http://example.com/x"}},
        {"http://example.com/%c3%a9", {"http://example.com/%C3%A9"}},
        {"http://example.com/%zz", {}},
        {"http://example.com/%4", {}},
        {"http://example.com/a?b=%", {}},
        // Upper-case schemes and hosts.
        {"HTTP://EXAMPLE.COM/Path", {"http://example.com/Path"}},
        {"hTTps://Example.COM:443/", {"https://example.com:443/"}},
        // Dot segments.
        {"http://example.com/a/./b/../c", {"http://example.com/a/c"}},
        {"http://example.com/../../x", {"http://example.com/x"}},
        {"http://example.com/a/b/..", {"http://example.com/a/"}},
        {"http://example.com/.", {"http://example.com/"}},
        {"http://example.com/a//b", {"http://example.com/a//b"}},
        // uriparser keeps a rootless path rootless; the Windows parser removes dot segments as
        // RFC 3986 5.2.4 is written, which roots it. No caller gives either parser such a path.
        {"x:a/../b", {"x:b", "x:/b"}},
        // Custom and opaque schemes.
        {"ipc://localhost/greet", {"ipc://localhost/greet"}},
        {"ipc:greet", {"ipc:greet"}},
        {"ipc:/greet", {"ipc:/greet"}},
        {"ipc://localhost/%67reet", {"ipc://localhost/greet"}},
        {"ipc://localhost//greet?x=1#y", {"ipc://localhost//greet?x=1#y"}},
        {"ipc://[::1]/greet", {"ipc://[::1]/greet"}},
        {"ipc://user:pw@localhost/greet", {"ipc://user:pw@localhost/greet"}},
        {"ipc://localhost/plugin%3Awindow%7Cclose", {"ipc://localhost/plugin%3Awindow%7Cclose"}},
        {"ipc://localhost/%E0%80%80%", {}},
        {"IPC://LocalHost", {"ipc://localhost"}},
        {"asset://localhost/C%3A%5Cpath", {"asset://localhost/C%3A%5Cpath"}},
        {"asset://", {"asset://"}},
        {"asset:", {"asset:"}},
        {"h+t-t.p://x", {"h+t-t.p://x"}},
        {"mailto:someone@example.com", {"mailto:someone@example.com"}},
        {"data:text/plain,hi", {"data:text/plain,hi"}},
        {"file:///tmp/x", {"file:///tmp/x"}},
        {"urn:isbn:123", {"urn:isbn:123"}},
        {"http:/", {"http:/"}},
        // Empty and malformed.
        {"", {}},
        {"  ", {}},
        {" http://x/", {}},
        {"http://x/ ", {}},
        {"http", {}},
        {"http:", {"http:"}},
        {"://x", {}},
        {"1http://x", {}},
        {"ht tp://x", {}},
        {"http://exa mple.com/", {}},
        {"http://example.com/a b", {}},
        {"http://example.com\\path", {}},
        {"http://ex<ample>.com", {}},
        {"http://x/{}", {}},
        {"http://example.com/\xc3\xa9", {}},
    };
    for (const auto& [address, expected] : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << address << '"');
        expect_agreement(uriparser_parse(address), rfc3986_parse(address), expected);
    }
}

TEST(UrlParsers, ResolveReferencesAlike) {
    struct Case {
        std::string_view base;
        std::string_view reference;
        Expected expected;
    };
    const Case cases[] = {
        // Window addresses relative to the front end.
        {"http://127.0.0.1:47800/",
         "settings.html?tab=2#x",
         {"http://127.0.0.1:47800/settings.html?tab=2#x"}},
        {"http://127.0.0.1:47800", "page.html", {"http://127.0.0.1:47800/page.html"}},
        {"http://127.0.0.1:47800/app/index.html",
         "../up/./x.html",
         {"http://127.0.0.1:47800/up/x.html"}},
        {"http://[::1]:47800/app/", "page.html", {"http://[::1]:47800/app/page.html"}},
        {"http://127.0.0.1:47800/", "//[::1]:9/x", {"http://[::1]:9/x"}},
        {"ipc://localhost/greet", "other", {"ipc://localhost/other"}},
        {"http://127.0.0.1:47800/", "a b", {}},
        {"http://127.0.0.1:47800/", "%zz", {}},
        // RFC 3986 5.4.
        {"http://a/b/c/d;p?q", "g:h", {"g:h"}},
        {"http://a/b/c/d;p?q", "g", {"http://a/b/c/g"}},
        {"http://a/b/c/d;p?q", "./g", {"http://a/b/c/g"}},
        {"http://a/b/c/d;p?q", "g/", {"http://a/b/c/g/"}},
        {"http://a/b/c/d;p?q", "/g", {"http://a/g"}},
        {"http://a/b/c/d;p?q", "//g", {"http://g"}},
        {"http://a/b/c/d;p?q", "?y", {"http://a/b/c/d;p?y"}},
        {"http://a/b/c/d;p?q", "g?y", {"http://a/b/c/g?y"}},
        {"http://a/b/c/d;p?q", "#s", {"http://a/b/c/d;p?q#s"}},
        {"http://a/b/c/d;p?q", "g?y#s", {"http://a/b/c/g?y#s"}},
        {"http://a/b/c/d;p?q", ";x", {"http://a/b/c/;x"}},
        {"http://a/b/c/d;p?q", "", {"http://a/b/c/d;p?q"}},
        {"http://a/b/c/d;p?q", ".", {"http://a/b/c/"}},
        {"http://a/b/c/d;p?q", "..", {"http://a/b/"}},
        {"http://a/b/c/d;p?q", "../g", {"http://a/b/g"}},
        {"http://a/b/c/d;p?q", "../../g", {"http://a/g"}},
        {"http://a/b/c/d;p?q", "../../../g", {"http://a/g"}},
        {"http://a/b/c/d;p?q", "/./g", {"http://a/g"}},
        {"http://a/b/c/d;p?q", "/../g", {"http://a/g"}},
        {"http://a/b/c/d;p?q", "g.", {"http://a/b/c/g."}},
        {"http://a/b/c/d;p?q", "..g", {"http://a/b/c/..g"}},
        {"http://a/b/c/d;p?q", "./../g", {"http://a/b/g"}},
        {"http://a/b/c/d;p?q", "g/./h", {"http://a/b/c/g/h"}},
        {"http://a/b/c/d;p?q", "g;x=1/../y", {"http://a/b/c/y"}},
        {"http://a/b/c/d;p?q", "g?y/../x", {"http://a/b/c/g?y/../x"}},
        {"http://a/b/c/d;p?q", "g#s/../x", {"http://a/b/c/g#s/../x"}},
        {"http://a/b/c/d;p?q", "http:g", {"http:g"}},
        // The rootless path again (see above).
        {"about:blank", "g/../h", {"about:h", "about:/h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.base << "\" + \"" << c.reference << '"');
        expect_agreement(uriparser_resolve(c.base, c.reference),
                         rfc3986_resolve(c.base, c.reference), c.expected);
    }
}

}  // namespace
}  // namespace velmora::testing
