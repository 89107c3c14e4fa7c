// The opener's Windows desktop: which shell call starts what, with which verb, and the exact
// text of every failure. Explorer and launches are test doubles unless a case says otherwise
// (a real launch under wine would start wine's explorer or the host's handlers).
#include "host/win32/win32_desktop.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/win32/system_message.hpp"
#include "plugins/opener/reveal.hpp"
#include "support/wide_text.hpp"
#include "tests/unit/support/scratch_directory.hpp"

namespace velmora::host::win32 {
namespace {

namespace fs = std::filesystem;

// One recorded launch. The defaulted comparison lets a test match a whole vector of launches, so
// an extra, missing or reordered launch fails it.
struct Launch {
    std::string file;
    std::string verb;
    std::string parameters;
    bool operator==(const Launch&) const = default;
};

// One recorded Explorer request, with the folder and its items both held as full paths.
struct Shown {
    std::string folder;
    std::vector<std::string> items;
    bool operator==(const Shown&) const = default;
};

// What the doubles saw and how they answer; one test at a time uses them.
struct ShellDouble {
    HRESULT show_result = S_OK;
    DWORD launch_error = ERROR_SUCCESS;  // anything else fails the launch with that code
    std::vector<Shown> shown;
    std::vector<Launch> launches;
};
// The fakes are plain functions with no room for state, so they reach the running test's record
// through this pointer. They dereference it unchecked, so it must be set before any call goes
// through them.
ShellDouble* shell_double = nullptr;

// Turns an ID list into text that can be compared. A list with no file system path gives a marker
// that matches no expected path, so the mismatch shows up in the test output.
std::string path_of(PCIDLIST_ABSOLUTE list) {
    wchar_t path[MAX_PATH] = {};
    return SHGetPathFromIDListW(list, path) ? to_utf8(path) : "<no path>";
}

HRESULT WINAPI fake_show(PCIDLIST_ABSOLUTE folder, UINT count, PCUITEMID_CHILD_ARRAY items, DWORD) {
    Shown shown{path_of(folder), {}};
    for (UINT i = 0; i < count; ++i) {
        // Items arrive relative to the folder, so each is joined to it to get a full path.
        // ILCombine allocates a new list, which has to be freed here.
        PIDLIST_ABSOLUTE item = ILCombine(folder, items[i]);
        shown.items.push_back(path_of(item));
        ILFree(item);
    }
    shell_double->shown.push_back(std::move(shown));
    return shell_double->show_result;
}

// Records the request before deciding the result, so a failed launch is still listed. Failure is
// reported as ShellExecuteExW does it, with FALSE and the thread's last error.
BOOL WINAPI fake_execute(SHELLEXECUTEINFOW* info) {
    // A null string is recorded as empty, so an expected "" matches both a null and an empty
    // field.
    auto text = [](const wchar_t* value) { return value ? to_utf8(value) : std::string(); };
    shell_double->launches.push_back(
        {text(info->lpFile), text(info->lpVerb), text(info->lpParameters)});
    if (shell_double->launch_error == ERROR_SUCCESS) return TRUE;
    SetLastError(shell_double->launch_error);
    return FALSE;
}

class Win32Opener : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_double = &shell;
        fs::create_directories(root / "folder" / "inner");
        std::ofstream(root / "folder" / "one.txt") << "x";
        std::ofstream(root / "folder" / "two.txt") << "x";
    }
    void TearDown() override { shell_double = nullptr; }
    // Expected paths need backslashes to equal what the shell returns: "folder/one.txt" becomes
    // "folder\one.txt" under the root.
    std::string at(const char* name) const { return (root / name).make_preferred().string(); }

    velmora::testing::ScratchDirectory scratch{"velmora-opener-"};
    // Must stay declared after scratch, because members are initialised in order and canonical
    // needs the directory to exist already.
    fs::path root = fs::canonical(scratch.path());
    ShellDouble shell;
    Win32Desktop desktop{ShellLaunchers{&fake_show, &fake_execute}};
};

TEST_F(Win32Opener, DefaultHandlerShowsFoldersInExplorerAndStartsEverythingElse) {
    struct Case {
        std::string target;
        HRESULT show_result;
        std::vector<Shown> shown;
        std::vector<Launch> launches;
    };
    const std::string folder = at("folder");
    // In the refused case both records are filled: Explorer is asked first, then the launch
    // follows. The missing file still reaches the launcher, and the address keeps its space
    // unescaped.
    const Case cases[] = {
        {folder, S_OK, {{folder, {folder}}}, {}},
        // Explorer refusing the folder falls back to the folder's "explore" verb.
        {folder, E_FAIL, {{folder, {folder}}}, {{folder, "explore", ""}}},
        {at("folder/one.txt"), S_OK, {}, {{at("folder/one.txt"), "", ""}}},
        {"https://example.com/a b", S_OK, {}, {{"https://example.com/a b", "", ""}}},
        {at("missing.txt"), S_OK, {}, {{at("missing.txt"), "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Clears the records and results of the previous case. Assigning in place keeps the
        // address, so shell_double stays valid.
        shell = {};
        shell.show_result = c.show_result;
        ASSERT_TRUE(desktop.open_default(c.target));
        EXPECT_EQ(shell.shown, c.shown);
        EXPECT_EQ(shell.launches, c.launches);
    }
}

TEST_F(Win32Opener, NamedProgramGetsTheTargetAsOneQuotedArgument) {
    ASSERT_TRUE(desktop.open_with("notepad.exe", R"(C:\a b\"x".txt)"));
    // The backslash after "C:" stays single. The one before a quote is doubled and the quote
    // escaped, so \" becomes \\\", while the second quote, with no backslash before it, becomes
    // just \".
    EXPECT_EQ(shell.launches, (std::vector<Launch>{{"notepad.exe", "", R"("C:\a b\\\"x\".txt")"}}));
}

TEST_F(Win32Opener, LaunchFailuresCarryTheSystemMessageAndNumber) {
    shell.launch_error = ERROR_ACCESS_DENIED;
    // The text is built by the same helper, so the check doesn't depend on the system's display
    // language; only the number is fixed.
    const std::string denied = system_message(ERROR_ACCESS_DENIED) + " (os error 5)";
    EXPECT_EQ(desktop.open_default(at("folder/one.txt")).error(), denied);
    EXPECT_EQ(desktop.open_with("notepad.exe", "x").error(), denied);
    // Now Explorer and the fallback launch both fail, and the caller gets the launch's error, not
    // E_FAIL.
    shell.show_result = E_FAIL;
    EXPECT_EQ(desktop.open_default(at("folder")).error(), denied);

    // The real shell, on things that do not exist: nothing starts.
    Win32Desktop real;
    const std::string missing = system_message(ERROR_FILE_NOT_FOUND) + " (os error 2)";
    EXPECT_EQ(real.open_default(at("missing.txt")).error(), missing);
    EXPECT_EQ(real.open_with(at("missing.exe"), "x").error(), missing);
}

TEST_F(Win32Opener, RevealSelectsTheItemsInTheirFolder) {
    const auto outcome = desktop.show_items({at("folder/two.txt"), at("folder/one.txt")});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, Desktop::ShowOutcome::Shown);
    // The items are listed in the order requested, not sorted, and share one Explorer call.
    EXPECT_EQ(shell.shown,
              (std::vector<Shown>{{at("folder"), {at("folder/two.txt"), at("folder/one.txt")}}}));
    EXPECT_TRUE(shell.launches.empty());
}

TEST_F(Win32Opener, RevealWithoutAnItemListFailsWithThePath) {
    // With the folder itself gone, the message names the folder rather than the item. In the next
    // call the folder exists, so the item that failed is named, and the valid item beside it isn't
    // shown either.
    EXPECT_EQ(desktop.show_items({at("gone/one.txt")}).error(),
              "Failed to convert path '" + at("gone") + "' to ITEMIDLIST");
    EXPECT_EQ(desktop.show_items({at("folder/one.txt"), at("folder/gone.txt")}).error(),
              "Failed to convert path '" + at("folder/gone.txt") + "' to ITEMIDLIST");
    EXPECT_TRUE(shell.shown.empty());
}

TEST_F(Win32Opener, RevealOpensTheFolderOnlyWhenExplorerReportsItMissing) {
    struct Case {
        const char* first_item;
        HRESULT show_result;
        std::vector<Launch> launches;
    };
    // The fallback opens the parent folder, but its verb depends on the first item: none for a
    // file, "explore" for a directory. The other two errors launch nothing.
    const Case cases[] = {
        {"folder/one.txt", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), {{at("folder"), "", ""}}},
        {"folder/inner", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), {{at("folder"), "explore", ""}}},
        {"folder/one.txt", E_FAIL, {}},
        {"folder/one.txt", E_ACCESSDENIED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first_item) + " " + std::to_string(c.show_result));
        shell = {};
        shell.show_result = c.show_result;
        // This holds for E_FAIL and E_ACCESSDENIED too: show_items still reports success when
        // Explorer fails with those codes.
        ASSERT_TRUE(desktop.show_items({at(c.first_item), at("folder/two.txt")}));
        EXPECT_EQ(shell.launches, c.launches);
    }
    // A failed fallback gives the system's message alone.
    shell = {};
    shell.show_result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    shell.launch_error = ERROR_ACCESS_DENIED;
    // Unlike the errors from open_default and open_with, this one has no " (os error 5)" suffix.
    EXPECT_EQ(desktop.show_items({at("folder/one.txt")}).error(),
              system_message(ERROR_ACCESS_DENIED));
}

TEST_F(Win32Opener, RevealRefusesMissingPathsAndRootsBeforeShowingAnything) {
    // Going through reveal_items, a missing item gives the system's file-not-found error instead
    // of the ITEMIDLIST message that show_items gives.
    EXPECT_EQ(opener::reveal_items(desktop, {at("folder/one.txt"), at("missing.txt")}).error(),
              system_message(ERROR_FILE_NOT_FOUND) + " (os error 2)");
    EXPECT_EQ(opener::reveal_items(desktop, {"C:\\"}).error(), "Path doesn't have a parent: C:\\");
    EXPECT_TRUE(shell.shown.empty());

    // Valid items do reach Explorer by this route, which shows that the empty record above comes
    // from the refusals.
    ASSERT_TRUE(opener::reveal_items(desktop, {at("folder/one.txt"), at("folder/inner")}));
    EXPECT_EQ(shell.shown, (std::vector<Shown>{
                               {at("folder"), {at("folder/one.txt"), at("folder/inner")}},
                           }));
}

}  // namespace
}  // namespace velmora::host::win32
