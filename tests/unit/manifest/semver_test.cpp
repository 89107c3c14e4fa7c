/*
 * Checks the version parser with accepted and refused strings. Accepted ones are compared with the
 * expected value and written back to the same text; refused ones must give an error that quotes
 * the input.
 */
#include <gtest/gtest.h>

#include "manifest/semver.hpp"

namespace {

using velmora::manifest::parse_semver;
using velmora::manifest::SemVer;

TEST(SemVer, ReadsValidVersions) {
    struct Case {
        const char* text;
        SemVer expected;
    };
    // 18446744073709551615 is the largest 64-bit unsigned value, and the refused table holds the
    // next number up. Leading zeros are kept in build metadata (001) but refused in a numeric
    // pre-release part (01).
    const Case cases[] = {
        {"0.1.0", {0, 1, 0, "", ""}},
        {"10.20.30", {10, 20, 30, "", ""}},
        {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
        {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
        {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
        {"1.0.0+001", {1, 0, 0, "", "001"}},
        {"1.2.3-rc.1+build.5-a", {1, 2, 3, "rc.1", "build.5-a"}},
        {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, "", ""}},
    };
    for (const Case& c : cases) {
        auto version = parse_semver(c.text);
        ASSERT_TRUE(version.ok()) << c.text << ": " << version.error();
        EXPECT_EQ(*version, c.expected) << c.text;
        EXPECT_EQ(to_string(*version), c.text);
    }
}

TEST(SemVer, RejectsInvalidVersions) {
    const char* cases[] = {
        "",           "1",
        "1.2",        "1.2.3.4",
        "01.2.3",     "1.02.3",
        "1.2.03",     "1.2.3-01",
        "1.2.3-",     "1.2.3+",
        "1.2.3-a..b", "1.2.3+a..b",
        "v1.2.3",     " 1.2.3",
        "1.2.3 ",     "1.2.3-a_b",
        "-1.2.3",     "1.-2.3",
        "+1.2.3",     "1..3",
        "1.2.x",      "18446744073709551616.0.0",
    };
    for (const char* text : cases) {
        auto version = parse_semver(text);
        ASSERT_FALSE(version.ok()) << '"' << text << '"';
        EXPECT_NE(version.error().find(text), std::string::npos) << version.error();
    }
}

}  // namespace
