/*
 * Checks where the web view's data folder goes: under an absolute XDG data home, else under
 * .local/share in the home folder, else nowhere.
 */
#include <gtest/gtest.h>

#include "host/data_folder.hpp"

namespace {

using velmora::host::webview_data_folder;

TEST(DataFolder, XdgDataHomeThenHome) {
    struct Case {
        std::optional<std::string> xdg_data_home;
        std::optional<std::string> home;
        std::optional<std::string> expected;
    };
    const std::string id = "com.brenk.velmora-app";
    // An empty or relative XDG value counts as unset, and so does an empty home. A trailing slash
    // is not doubled: "/data/user/" and "/data/user" give the same folder.
    const Case cases[] = {
        {"/data/user", "/home/u", "/data/user/" + id},
        {"/data/user/", "/home/u", "/data/user/" + id},
        {std::nullopt, "/home/u", "/home/u/.local/share/" + id},
        {"", "/home/u", "/home/u/.local/share/" + id},
        {"relative/data", "/home/u", "/home/u/.local/share/" + id},
        {std::nullopt, "/home/u/", "/home/u/.local/share/" + id},
        {"/data/user", std::nullopt, "/data/user/" + id},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, "", std::nullopt},
        {"relative", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(webview_data_folder(c.xdg_data_home, c.home, id), c.expected)
            << c.xdg_data_home.value_or("<unset>") << " | " << c.home.value_or("<unset>");
    }
}

}  // namespace
