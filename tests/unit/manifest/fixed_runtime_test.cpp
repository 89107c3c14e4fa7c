/*
 * Checks when browser_executable_folder yields a folder and when it yields nothing. A table runs
 * five install modes against known and unknown executable folders. The mode in the built manifest
 * then goes through the same function, which ties the table to the value the application carries.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "manifest/app_manifest.hpp"
#include "manifest/fixed_runtime.hpp"

namespace {

using namespace velmora::manifest;

TEST(FixedRuntime, OnlyTheFixedRuntimeModeWithAKnownFolderSetsTheVariable) {
    // On Windows preferred_separator is a wchar_t, so it is cast to char before it can fill a
    // std::string. Only the join uses it: "runtime/x64" keeps its own slash in the expected text.
    const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
    struct Case {
        WebviewInstallMode mode;
        std::optional<std::string> executable_folder;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {install_mode::FixedRuntime{"webview2"}, "/opt/velmora",
         "/opt/velmora" + separator + "webview2"},
        {install_mode::FixedRuntime{"runtime/x64"}, "/opt/velmora",
         "/opt/velmora" + separator + "runtime/x64"},
        {install_mode::FixedRuntime{"webview2"}, std::nullopt, std::nullopt},
        {install_mode::FixedRuntime{"webview2"}, "", std::nullopt},
        {install_mode::DownloadBootstrapper{}, "/opt/velmora", std::nullopt},
        {install_mode::EmbedBootstrapper{}, "/opt/velmora", std::nullopt},
        {install_mode::OfflineInstaller{}, "/opt/velmora", std::nullopt},
        {install_mode::SkipInstallation{}, "/opt/velmora", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browser_executable_folder(c.mode, c.executable_folder), c.expected)
            << c.mode.index() << " " << c.executable_folder.value_or("<none>");
    }
}

TEST(FixedRuntime, TheCompiledInManifestSetsNothing) {
    auto manifest = build_manifest();
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    EXPECT_EQ(browser_executable_folder(manifest->packaging.webview_install_mode, "/opt/velmora"),
              std::nullopt);
}

}  // namespace
