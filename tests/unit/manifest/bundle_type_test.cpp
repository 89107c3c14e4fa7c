/*
 * Checks that an installer marker maps to its bundle type, and which marker this executable
 * carries.
 */
#include <gtest/gtest.h>

#include "manifest/bundle_type.hpp"

namespace {

using velmora::manifest::bundle_type;

TEST(BundleType, MarkerTextsAndTheirTypes) {
    struct Case {
        std::string_view marker;
        std::optional<std::string> expected;
    };
    // Case and length must match exactly. The last view is given its length so that it keeps the
    // zero byte: three characters alone are not enough.
    const Case cases[] = {
        {"NSS", "nsis"},
        {"DEB", "deb"},
        {"RPM", "rpm"},
        {"APP", "appimage"},
        {"MSI", "msi"},
        {"nss", std::nullopt},
        {"NS", std::nullopt},
        {"NSSS", std::nullopt},
        {"", std::nullopt},
        {"DMG", std::nullopt},
        {std::string_view("NS\0", 3), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(bundle_type(c.marker), c.expected) << c.marker;
}

TEST(BundleType, ThisExecutableIsMarkedAsNsis) {
    EXPECT_EQ(velmora::manifest::installer_marker(), "NSS");
    EXPECT_EQ(bundle_type(velmora::manifest::installer_marker()), "nsis");
}

}  // namespace
