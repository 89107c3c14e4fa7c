// The path group: text operations on POSIX paths and the base directories of the XDG
// conventions, with a made-up environment.
#include <gtest/gtest.h>

#include <map>

#include "shell/path_group/base_directories.hpp"
#include "shell/path_group/path_functions.hpp"

namespace velmora::shell::paths {
namespace {

TEST(PathFunctions, AnswerAsTextOperationsOnPosixPaths) {
    struct Case {
        std::string path, basename, dirname, extname, normalize;
        bool absolute;
    };
    const Case cases[] = {
        {"/home/ann/notes.txt", "notes.txt", "/home/ann", ".txt", "/home/ann/notes.txt", true},
        {"/home/ann/", "ann", "/home", "", "/home/ann/", true},
        {"a//b/./c/../d", "d", "a//b/./c/..", "", "a/b/d", false},
        {"archive.tar.gz", "archive.tar.gz", ".", ".gz", "archive.tar.gz", false},
        {".bashrc", ".bashrc", ".", "", ".bashrc", false},
        {"name.", "name.", ".", ".", "name.", false},
        {"/", "", "/", "", "/", true},
        {"", "", ".", "", ".", false},
        {"../../x", "x", "../..", "", "../../x", false},
        {"/../x", "x", "/..", "", "/x", true},
        {"a/..", "..", "a", "", ".", false},
        {"//double//slash//", "slash", "//double", "", "/double/slash/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(basename(c.path), c.basename);
        EXPECT_EQ(dirname(c.path), c.dirname);
        EXPECT_EQ(extname(c.path), c.extname);
        EXPECT_EQ(normalize(c.path), c.normalize);
        EXPECT_EQ(is_absolute(c.path), c.absolute);
    }
}

TEST(PathFunctions, BasenameCutsTheExtensionOnlyWhenSomethingRemains) {
    EXPECT_EQ(basename("/a/b.txt", ".txt"), "b");
    EXPECT_EQ(basename("/a/b.txt", "txt"), "b.");
    EXPECT_EQ(basename("/a/.txt", ".txt"), ".txt");
    EXPECT_EQ(basename("/a/b.txt", ".md"), "b.txt");
}

TEST(PathFunctions, JoinAndResolve) {
    EXPECT_EQ(join({"a", "", "b/", "../c"}), "a/c");
    EXPECT_EQ(join({"/", "etc", "passwd"}), "/etc/passwd");
    EXPECT_EQ(join({}), ".");
    EXPECT_EQ(join({"", ""}), ".");

    EXPECT_EQ(resolve({"a", "b"}, "/work"), "/work/a/b");
    EXPECT_EQ(resolve({"/x", "y", "/z", "w/"}, "/work"), "/z/w");
    EXPECT_EQ(resolve({}, "/work/"), "/work");
    EXPECT_EQ(resolve({"../../.."}, "/work"), "/");
}

DirectoryEnvironment environment(std::map<std::string, std::string> variables,
                                 std::map<std::string, std::string> files = {}) {
    DirectoryEnvironment env;
    env.variable = [variables](const char* name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
    env.read_file = [files](const std::string& path) -> std::optional<std::string> {
        auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second;
    };
    env.executable_folder = "/usr/bin";
    env.app_identifier = "com.example.app";
    return env;
}

TEST(BaseDirectories, FollowTheXdgVariablesAndTheirDefaults) {
    const auto bare = environment({{"HOME", "/home/ann"}});
    const auto custom = environment({{"HOME", "/home/ann"},
                                     {"XDG_CONFIG_HOME", "/cfg"},
                                     {"XDG_DATA_HOME", "/data/"},
                                     {"XDG_CACHE_HOME", "relative/ignored"},
                                     {"XDG_RUNTIME_DIR", "/run/user/1000"},
                                     {"TMPDIR", "/var/tmp"}},
                                    {{"/cfg/user-dirs.dirs",
                                      "# written by xdg-user-dirs-update\n"
                                      "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                      "XDG_MUSIC_DIR=\"/media/music\"\n"
                                      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"}});
    struct Case {
        const DirectoryEnvironment& env;
        const char* name;
        const char* expected;  // nullptr: "unknown path"
    };
    const Case cases[] = {
        {bare, "Home", "/home/ann"},
        {bare, "Config", "/home/ann/.config"},
        {bare, "Data", "/home/ann/.local/share"},
        {bare, "LocalData", "/home/ann/.local/share"},
        {bare, "Cache", "/home/ann/.cache"},
        {bare, "AppConfig", "/home/ann/.config/com.example.app"},
        {bare, "AppData", "/home/ann/.local/share/com.example.app"},
        {bare, "AppCache", "/home/ann/.cache/com.example.app"},
        {bare, "AppLog", "/home/ann/.local/share/com.example.app/logs"},
        {bare, "Font", "/home/ann/.local/share/fonts"},
        {bare, "Executable", "/home/ann/.local/bin"},
        {bare, "Temp", "/tmp"},
        {bare, "Resource", "/usr/bin"},
        {bare, "Desktop", "/home/ann/Desktop"},
        {bare, "Download", nullptr},
        {bare, "Runtime", nullptr},
        {custom, "AppConfig", "/cfg/com.example.app"},
        {custom, "AppData", "/data/com.example.app"},
        {custom, "Cache", "/home/ann/.cache"},
        {custom, "Runtime", "/run/user/1000"},
        {custom, "Temp", "/var/tmp"},
        {custom, "Download", "/home/ann/Downloads"},
        {custom, "Audio", "/media/music"},
        {custom, "Desktop", "/home/ann/Schreibtisch"},
        {custom, "Picture", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<std::string> found = base_directory(c.name, c.env);
        if (c.expected) {
            ASSERT_TRUE(found.ok()) << found.error();
            EXPECT_EQ(*found, c.expected);
        } else {
            ASSERT_FALSE(found.ok());
            EXPECT_EQ(found.error(), "unknown path");
        }
    }
}

TEST(BaseDirectories, WithoutAHomeOrWithAnUnknownNameFail) {
    const auto homeless = environment({});
    EXPECT_EQ(base_directory("AppData", homeless).error(), "unknown path");
    EXPECT_EQ(base_directory("Temp", homeless).value(), "/tmp");
    EXPECT_EQ(base_directory("Nowhere", environment({{"HOME", "/h"}})).error(),
              "unknown base directory `Nowhere`");
}

}  // namespace
}  // namespace velmora::shell::paths
