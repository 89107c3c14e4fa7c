// The path plugin: text operations on POSIX and on Windows paths, and the base directories of the
// XDG conventions and of Windows' known folders, with a made-up environment.
#include <gtest/gtest.h>

#include <map>

#include "plugins/path/base_directories.hpp"
#include "plugins/path/path_commands.hpp"
#include "plugins/path/path_functions.hpp"
#include "shell/command_table.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace velmora::shell::paths {
namespace {

// The text operations take their rule set as an argument, so the tests of both styles run on
// whichever system the tests are built for.
constexpr PathStyle posix = PathStyle::Posix;
constexpr PathStyle windows = PathStyle::Windows;

// What the text operations answer for one path.
struct TextCase {
    // Rows fill these by position: the input first, then the four expected answers. All five are
    // strings, so a changed order would still compile and check the wrong operation.
    std::string path, basename, dirname, extname, normalize;
    bool absolute;
};

// Uses EXPECT rather than ASSERT, so one row reports all of its mismatches, and the trace names
// the path they belong to.
void expect_text_operations(PathStyle style, const TextCase& c) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(basename(style, c.path), c.basename);
    EXPECT_EQ(dirname(style, c.path), c.dirname);
    EXPECT_EQ(extname(style, c.path), c.extname);
    EXPECT_EQ(normalize(style, c.path), c.normalize);
    EXPECT_EQ(is_absolute(style, c.path), c.absolute);
}

TEST(PathFunctions, AnswerAsTextOperationsOnPosixPaths) {
    // Only normalize rewrites the text: for `a//b/./c/../d` dirname keeps `a//b/./c/..`, while
    // normalize drops the empty part and the `.`, lets `..` cancel `c` and gives `a/b/d`. Trailing
    // separators don't count for basename and dirname, but normalize keeps one. A leading dot
    // starts no extension, so `.bashrc` has none, while `name.` has the extension `.`. A `..`
    // above the root vanishes (`/../x` is `/x`), but a relative path has to keep it.
    const TextCase cases[] = {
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
    for (const TextCase& c : cases) expect_text_operations(posix, c);
}

TEST(PathFunctions, BasenameCutsTheExtensionOnlyWhenSomethingRemains) {
    // The suffix is compared as plain text and needs no dot: cutting `txt` from `b.txt` leaves
    // `b.`. A name that equals the suffix stays whole, as the answer would otherwise be empty.
    EXPECT_EQ(basename(posix, "/a/b.txt", ".txt"), "b");
    EXPECT_EQ(basename(posix, "/a/b.txt", "txt"), "b.");
    EXPECT_EQ(basename(posix, "/a/.txt", ".txt"), ".txt");
    EXPECT_EQ(basename(posix, "/a/b.txt", ".md"), "b.txt");
}

TEST(PathFunctions, JoinAndResolve) {
    // Empty parts add nothing, and the joined text is then normalized: `a/b/../c` becomes `a/c`.
    // With no text at all the answer is `.`, not an empty string.
    EXPECT_EQ(join(posix, {"a", "", "b/", "../c"}), "a/c");
    EXPECT_EQ(join(posix, {"/", "etc", "passwd"}), "/etc/passwd");
    EXPECT_EQ(join(posix, {}), ".");
    EXPECT_EQ(join(posix, {"", ""}), ".");

    // Relative parts are placed under the working folder given as the last argument, which keeps
    // the answers independent of where the tests run.
    EXPECT_EQ(resolve(posix, {"a", "b"}, "/work"), "/work/a/b");
    // The last absolute part wins: `/z` discards `/x` and `y`, and `w/` is added to it. The
    // trailing slash goes, which normalize would have kept.
    EXPECT_EQ(resolve(posix, {"/x", "y", "/z", "w/"}, "/work"), "/z/w");
    EXPECT_EQ(resolve(posix, {}, "/work/"), "/work");
    // Three steps up from `/work` are more than there are folders, and the surplus stops at the
    // root.
    EXPECT_EQ(resolve(posix, {"../../.."}, "/work"), "/");
}

// Both separators on input, "\" on output; drives, UNC shares and a lone "\" as roots.
TEST(PathFunctions, AnswerAsTextOperationsOnWindowsPaths) {
    // A drive without a separator is not absolute: `C:` normalizes to `C:.`, and in `C:..\x\..\..`
    // the `x` is cancelled but both remaining `..` stay, since no root stops them. A share is a
    // root of its own, so `\\server\share` has no basename and gains a closing `\`. `\\server`
    // alone names no share and is read as `server` under a lone `\`. Drives are letters, so the
    // `1:` in `1:/x` is an ordinary folder name and the path is relative.
    const TextCase cases[] = {
        {R"(C:\Users\Ann\notes.txt)", "notes.txt", R"(C:\Users\Ann)", ".txt",
         R"(C:\Users\Ann\notes.txt)", true},
        {"C:/Users/Ann/", "Ann", R"(C:\Users)", "", R"(C:\Users\Ann\)", true},
        {R"(C:\temp\\foo\bar\..\)", "..", R"(C:\temp\\foo\bar)", "", R"(C:\temp\foo\)", true},
        {R"(C:\file.txt)", "file.txt", R"(C:\)", ".txt", R"(C:\file.txt)", true},
        {R"(c:\)", "", R"(c:\)", "", R"(c:\)", true},
        {R"(C:\..\..\x)", "x", R"(C:\..\..)", "", R"(C:\x)", true},
        {"C:", "", "C:", "", "C:.", false},
        {"C:a.b", "a.b", "C:", ".b", "C:a.b", false},
        {R"(C:..\x\..\..)", "..", R"(C:..\x\..)", "", R"(C:..\..)", false},
        {R"(\\server\share)", "", R"(\\server\share\)", "", R"(\\server\share\)", true},
        {R"(\\server\share\dir\f.md)", "f.md", R"(\\server\share\dir)", ".md",
         R"(\\server\share\dir\f.md)", true},
        {"//server/share/../x", "x", R"(\\server\share\..)", "", R"(\\server\share\x)", true},
        {R"(\\server)", "server", R"(\)", "", R"(\server)", true},
        {R"(\Windows\System32)", "System32", R"(\Windows)", "", R"(\Windows\System32)", true},
        {"/", "", R"(\)", "", R"(\)", true},
        {R"(a\b/c)", "c", R"(a\b)", "", R"(a\b\c)", false},
        {R"(.\)", ".", ".", "", R"(.\)", false},
        {"", "", ".", "", ".", false},
        {"1:/x", "x", "1:", "", R"(1:\x)", false},
    };
    for (const TextCase& c : cases) expect_text_operations(windows, c);
    // Cutting the extension works behind a drive and `\` as it does on POSIX paths.
    EXPECT_EQ(basename(windows, R"(C:\a\b.txt)", ".txt"), "b");
}

TEST(PathFunctions, JoinOnWindowsKeepsAShareOnlyWhenTheFirstPartStartsIt) {
    // Joining must not invent a share. `\` followed by `\server` would put several separators in
    // front of `server`, yet the answer starts with one, `\server\share`; only a first part such
    // as `\\server` or `//server/share` keeps two. `C:` and `x` are joined with a separator, so
    // the drive-relative `C:` turns into the rooted `C:\x`. In `a\..\..\b` the first `..` cancels
    // `a` and the second remains.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"C:\\", "Users", "Ann/notes.txt"}, R"(C:\Users\Ann\notes.txt)"},
        {{"C:", "x"}, R"(C:\x)"},
        {{R"(\\server)", "share", "dir"}, R"(\\server\share\dir)"},
        {{"//server/share"}, R"(\\server\share\)"},
        {{"\\", R"(\server)", "share"}, R"(\server\share)"},
        {{"", R"(\\)", "x"}, R"(\x)"},
        {{"a", "", R"(..\..\b)"}, R"(..\b)"},
        {{}, "."},
    };
    for (const auto& [parts, expected] : cases) {
        // The parts have no single text to print, so the expected answer identifies the row in a
        // failure.
        SCOPED_TRACE(expected);
        EXPECT_EQ(join(windows, parts), expected);
    }
}

TEST(PathFunctions, ResolveOnWindowsStopsAtADriveOrShareAndTakesTheWorkingFolderForTheRest) {
    // The working folder lies on drive C, so rows that name D or E show what happens when it
    // cannot supply the folder.
    const std::string working = R"(C:\work\here)";
    // `E:x` follows `D:\data`, and neither that nor the working folder is on E, so it resolves
    // from the root of E to `E:\x`. `c:sub` does match the working folder's `C:`, because case is
    // ignored for drives, but the answer keeps the `c` of the part. Surplus `..` stop at the
    // drive's root or at the share, and a bare root keeps its closing `\` where other answers lose
    // theirs.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a", "b"}, R"(C:\work\here\a\b)"},
        {{}, R"(C:\work\here)"},
        {{R"(..\..\..\..)"}, R"(C:\)"},
        {{R"(D:\data)", "x/"}, R"(D:\data\x)"},
        {{R"(\root)", "x"}, R"(C:\root\x)"},
        // A rooted part takes the drive of the parts before it.
        {{R"(D:\data)", R"(\root)"}, R"(D:\root)"},
        // A part on another drive than a later one does not count.
        {{R"(E:\elsewhere)", R"(D:\data)", "D:x"}, R"(D:\data\x)"},
        {{R"(D:\data)", "E:x"}, R"(E:\x)"},
        {{"c:sub"}, R"(c:\work\here\sub)"},
        {{R"(\\server\share\dir)", R"(..\..\..)"}, R"(\\server\share\)"},
        {{"//server/share", "x"}, R"(\\server\share\x)"},
    };
    for (const auto& [parts, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(resolve(windows, parts, working), expected);
    }
}

// Builds an environment from two maps, variables by name and file contents by path, so that no
// answer depends on the machine's own settings. Known folders are left for the Windows test to
// fill in.
DirectoryEnvironment environment(std::map<std::string, std::string> variables,
                                 std::map<std::string, std::string> files = {}) {
    DirectoryEnvironment env;
    // Captured by value, since the callback is called after the parameter is gone. A missing name
    // gives nullopt, which differs from a variable set to an empty text.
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
    // Each entry tests one rule: a trailing slash is dropped, a relative cache folder is passed
    // over for the default under HOME, and the user folders are read from the file below
    // XDG_CONFIG_HOME, here `/cfg`, rather than below `/home/ann/.config`.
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
        // A reference, so the environments have to be declared before the table and outlive it.
        const DirectoryEnvironment& env;
        const char* name;
        const char* expected;  // nullptr: "unknown path"
    };
    // Without a user-dirs file Desktop still falls back to a folder under HOME, whereas Download
    // fails. With the file, `$HOME` is replaced by the variable's value and an absolute entry is
    // taken as written; Picture fails because the file has no line for it.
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
        Result<std::string> found = base_directory(posix, c.name, c.env);
        if (c.expected) {
            // Must be an ASSERT, because the next line reads the value, which exists only on
            // success. It ends the whole test, so the rows after a failing one are not checked.
            ASSERT_TRUE(found.ok()) << found.error();
            EXPECT_EQ(*found, c.expected);
        } else {
            ASSERT_FALSE(found.ok());
            EXPECT_EQ(found.error(), "unknown path");
        }
    }
}

TEST(BaseDirectories, WithoutAHomeOrWithAnUnknownNameFail) {
    // Temp has a default that needs no home, so it succeeds where AppData cannot be placed.
    const auto homeless = environment({});
    EXPECT_EQ(base_directory(posix, "AppData", homeless).error(), "unknown path");
    EXPECT_EQ(base_directory(posix, "Temp", homeless).value(), "/tmp");
    // A name that is not in the list gets its own message, even with a home set, which tells a
    // misspelt name from a folder the system lacks.
    EXPECT_EQ(base_directory(posix, "Nowhere", environment({{"HOME", "/h"}})).error(),
              "unknown base directory `Nowhere`");
}

TEST(BaseDirectories, FollowTheKnownFoldersOnWindows) {
    using host::KnownFolder;
    // HOME is set only to show that the Windows rules ignore it: Home has to come from the profile
    // folder.
    DirectoryEnvironment env = environment({{"HOME", "/home/ignored"}});
    env.executable_folder = R"(C:\Program Files\Velmora)";
    // The replies differ in form on purpose: forward slashes, a closing separator, a share and a
    // letter outside ASCII. The answers must have `\` throughout and no closing separator, with
    // the name unchanged.
    env.known_folder = [](KnownFolder folder) -> std::optional<std::string> {
        switch (folder) {
            case KnownFolder::Profile:
                return R"(C:\Users\Zoë)";
            case KnownFolder::RoamingAppData:
                return R"(C:\Users\Zoë\AppData\Roaming)";
            case KnownFolder::LocalAppData:
                return "C:/Users/Zoë/AppData/Local/";
            case KnownFolder::Downloads:
                return R"(\\files\home\zoe\Downloads)";
            case KnownFolder::Temp:
                return R"(C:\Users\Zoë\AppData\Local\Temp\)";
            case KnownFolder::Music:
                return "relative";  // not a folder anyone can use
            default:
                return std::nullopt;
        }
    };
    // Config and Data share the roaming folder, while LocalData, Cache and the logs go to the
    // local one. Audio fails because its folder is relative, Picture because the callback has no
    // answer for it.
    const std::pair<const char*, const char*> cases[] = {
        {"Home", R"(C:\Users\Zoë)"},
        {"Config", R"(C:\Users\Zoë\AppData\Roaming)"},
        {"Data", R"(C:\Users\Zoë\AppData\Roaming)"},
        {"LocalData", R"(C:\Users\Zoë\AppData\Local)"},
        {"Cache", R"(C:\Users\Zoë\AppData\Local)"},
        {"AppConfig", R"(C:\Users\Zoë\AppData\Roaming\com.example.app)"},
        {"AppData", R"(C:\Users\Zoë\AppData\Roaming\com.example.app)"},
        {"AppLocalData", R"(C:\Users\Zoë\AppData\Local\com.example.app)"},
        {"AppCache", R"(C:\Users\Zoë\AppData\Local\com.example.app)"},
        {"AppLog", R"(C:\Users\Zoë\AppData\Local\com.example.app\logs)"},
        {"Download", R"(\\files\home\zoe\Downloads)"},
        {"Temp", R"(C:\Users\Zoë\AppData\Local\Temp)"},
        {"Resource", R"(C:\Program Files\Velmora)"},
        {"Audio", nullptr},
        {"Picture", nullptr},
        {"Font", nullptr},
        {"Executable", nullptr},
        {"Runtime", nullptr},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        Result<std::string> found = base_directory(windows, name, env);
        if (expected) {
            ASSERT_TRUE(found.ok()) << found.error();
            EXPECT_EQ(*found, expected);
        } else {
            ASSERT_FALSE(found.ok());
            EXPECT_EQ(found.error(), "unknown path");
        }
    }
    EXPECT_EQ(base_directory(windows, "Nowhere", env).error(), "unknown base directory `Nowhere`");
}

// The commands take the rule set of the system the shell is built for, and the base directories
// from the environment the shell was given.
TEST(PathCommands, FollowTheRulesOfTheSystemBuiltFor) {
    testing::ShellFixture shell;
    // Both sources are filled so that the test holds for either build: HOME serves the POSIX rules
    // and the known folder the Windows ones.
    shell.directories.variable = [](const char* name) -> std::optional<std::string> {
        // Compared through a string_view, as comparing the bare pointers would not compare the
        // text.
        if (std::string_view(name) == "HOME") return "/home/ann";
        return std::nullopt;
    };
    shell.directories.known_folder = [](host::KnownFolder) {
        return std::optional<std::string>(R"(C:\Users\Ann\AppData\Roaming)");
    };
    const auto handler = table_handler("path", path_commands(), shell.services);
    // Sends one command and returns its parsed reply. The reply has to arrive before `call`
    // returns; without one the expectation fails and a null value is returned, so that the empty
    // optional is never read.
    const auto answer = [&](const std::string& command, bridge::Json args) {
        auto outcome = shell.call(handler, "plugin:path|" + command, std::move(args));
        EXPECT_TRUE(outcome.reply && outcome.reply->kind == bridge::Reply::Kind::JsonSuccess)
            << command;
        return outcome.reply ? bridge::Json::parse(outcome.reply->json) : bridge::Json();
    };
    const bool on_windows = build_config::windows_paths;
    EXPECT_EQ(answer("join", {{"paths", {"a", "b"}}}), on_windows ? R"(a\b)" : "a/b");
    // `C:/x` is absolute only where drives exist, so the answer shows directly which rule set the
    // command used.
    EXPECT_EQ(answer("is_absolute", {{"path", "C:/x"}}), on_windows);
    EXPECT_EQ(answer("resolve_directory", {{"directory", "AppData"}, {"path", "logs/x"}}),
              on_windows ? R"(C:\Users\Ann\AppData\Roaming\com.example.app\logs\x)"
                         : "/home/ann/.local/share/com.example.app/logs/x");
    // Here the real working folder of the process comes in, so only the form of the answer can be
    // checked, not its text.
    const bridge::Json resolved = answer("resolve", {{"paths", {"x"}}});
    EXPECT_TRUE(is_absolute(k_native_style, resolved.get<std::string>())) << resolved;
}

}  // namespace
}  // namespace velmora::shell::paths
