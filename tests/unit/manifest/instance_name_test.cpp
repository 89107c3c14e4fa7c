/*
 * Checks that an instance name is a cleaned identifier, the letter d and 16 characters that depend
 * on the folder, and that equal inputs give equal names.
 */
#include "host/instance_name.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using velmora::host::instance_name;

TEST(InstanceName, IsABusNameMadeOfTheIdentifierAndTheFolder) {
    struct Case {
        const char* identifier;
        const char* expected_prefix;
    };
    // Here a hyphen turns into an underscore, a part starting with a digit gets an underscore in
    // front, and empty parts between dots vanish. An empty identifier leaves just the d.
    const std::vector<Case> cases = {
        {"com.velmora.app", "com.velmora.app.d"},
        {"com.velmora-app.2nd", "com.velmora_app._2nd.d"},
        {"..odd..name.", "odd.name.d"},
        {"", "d"},
    };
    for (const Case& c : cases) {
        const std::string name = instance_name(c.identifier, "/home/ada/.local/share/app");
        // Cutting off the last 16 characters leaves the part that does not vary with the folder.
        EXPECT_EQ(name.substr(0, name.size() - 16), c.expected_prefix) << c.identifier;
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789_."),
                  std::string::npos)
            << name;
    }
}

TEST(InstanceName, TellsFoldersApartAndStaysTheSame) {
    const std::string first = instance_name("com.velmora.app", "/home/ada/.local/share/app");
    EXPECT_EQ(first, instance_name("com.velmora.app", "/home/ada/.local/share/app"));
    EXPECT_NE(first, instance_name("com.velmora.app", "/home/bob/.local/share/app"));
    // A fixed value: a later build must find an instance an earlier one started.
    EXPECT_EQ(instance_name("com.velmora.app", ""), "com.velmora.app.dcbf29ce484222325");
}

}  // namespace
