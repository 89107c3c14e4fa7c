// The known folders the path group's base directories follow on Windows, as the system names
// them (wine's prefix lays out a profile as Windows does).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/platform.hpp"

namespace velmora::host {
namespace {

TEST(KnownFolders, LieWhereWindowsPlacesThemInTheProfile) {
    const auto profile = known_folder(KnownFolder::Profile);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->starts_with("C:\\")) << *profile;
    const std::pair<KnownFolder, const char*> cases[] = {
        {KnownFolder::RoamingAppData, "\\AppData\\Roaming"},
        {KnownFolder::LocalAppData, "\\AppData\\Local"},
        {KnownFolder::Desktop, "\\Desktop"},
        {KnownFolder::Documents, "\\Documents"},
        {KnownFolder::Downloads, "\\Downloads"},
        {KnownFolder::Music, "\\Music"},
        {KnownFolder::Pictures, "\\Pictures"},
        {KnownFolder::Videos, "\\Videos"},
        {KnownFolder::Templates, "\\AppData\\Roaming\\Microsoft\\Windows\\Templates"},
    };
    for (const auto& [folder, below_profile] : cases) {
        SCOPED_TRACE(below_profile);
        const auto path = known_folder(folder);
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, *profile + below_profile);
    }
    // The temporary folder comes from the environment (TMP, TEMP, the profile), with a separator
    // at its end; wine sets it to Temp in the profile, Windows to Temp in the local data folder.
    const auto temp = known_folder(KnownFolder::Temp);
    ASSERT_TRUE(temp);
    EXPECT_TRUE(temp->starts_with(*profile + "\\") && temp->ends_with("\\Temp\\")) << *temp;
    const auto shared = known_folder(KnownFolder::Public);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->ends_with("\\Public")) << *shared;
    EXPECT_EQ(resolve_webview_data_folder("com.example.app"),
              *profile + "\\AppData\\Local\\com.example.app");
}

}  // namespace
}  // namespace velmora::host
