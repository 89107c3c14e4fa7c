/*
 * Drives reveal_items against real files and a recording desktop. The paths are resolved first,
 * then grouped by folder, and each group is handed to the desktop in one request. What the desktop
 * answers decides the rest: carry on, open the folder instead, or end the call with an error.
 */
#include "plugins/opener/reveal.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/unit/shell/recording_desktop.hpp"
#include "tests/unit/support/scratch_directory.hpp"

namespace velmora::opener {
namespace {

namespace fs = std::filesystem;
using shell::testing::RecordingDesktop;

class Reveal : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        // Resolving paths needs real files, so each is created with a byte of content.
        for (const char* name : {"a/one", "a/two", "b/three"}) std::ofstream(root / name) << "x";
        fs::create_symlink(root / "a" / "one", root / "b" / "link");
    }
    std::string at(const char* name) const { return (root / name).string(); }

    velmora::testing::ScratchDirectory scratch{"velmora-reveal-"};
    // Bound from scratch, which therefore has to be declared first.
    const fs::path& root = scratch.path();
    RecordingDesktop desktop;
};

TEST_F(Reveal, GroupsCanonicalPathsByFolderInOrder) {
    ASSERT_TRUE(
        reveal_items(desktop, {at("a/two"), at("b/three"), at("b/../a/one"), at("b/link")}));
    // Folder a leads because a/two was given first. Both b/../a/one and b/link resolve to a/one,
    // and the repeat is kept. The expected paths are built from root as it stands, so root itself
    // must contain no symbolic link.
    EXPECT_EQ(desktop.shown(), (std::vector<std::vector<std::string>>{
                                   {at("a/two"), at("a/one"), at("a/one")}, {at("b/three")}}));
    EXPECT_TRUE(desktop.opened().empty());
}

TEST_F(Reveal, EmptyListShowsNothing) {
    ASSERT_TRUE(reveal_items(desktop, {}));
    EXPECT_TRUE(desktop.shown().empty());
}

TEST_F(Reveal, FailuresEndTheCallBeforeAnythingIsShown) {
    // The first path is good, yet nothing is shown for it: one bad path fails the whole list.
    EXPECT_EQ(reveal_items(desktop, {at("a/one"), at("missing")}).error(),
              "No such file or directory (os error 2)");
    EXPECT_EQ(reveal_items(desktop, {"/"}).error(), "Path doesn't have a parent: /");
    // a/one is a regular file, so looking below it gives a different error from a missing name.
    EXPECT_EQ(reveal_items(desktop, {at("a/one/below")}).error(), "Not a directory (os error 20)");
    EXPECT_TRUE(desktop.shown().empty());
}

TEST_F(Reveal, WithoutAFileManagerEachFolderOpens) {
    desktop.outcome = Desktop::ShowOutcome::NoFileManager;
    ASSERT_TRUE(reveal_items(desktop, {at("a/one"), at("b/three"), at("a/two")}));
    // Folder a is opened once although two of its items were asked for.
    EXPECT_EQ(desktop.opened(),
              (std::vector<RecordingDesktop::Opened>{{"", at("a")}, {"", at("b")}}));

    desktop.open_result = fail("no handler");
    EXPECT_EQ(reveal_items(desktop, {at("a/one")}).error(), "no handler");
}

TEST_F(Reveal, AFileManagerThatFailsIsNotWorkedAround) {
    // Unlike NoFileManager, this outcome does not fall back to opening folders. The call still
    // succeeds and goes on to the second folder.
    desktop.outcome = Desktop::ShowOutcome::Failed;
    ASSERT_TRUE(reveal_items(desktop, {at("a/one"), at("b/three")}));
    EXPECT_EQ(desktop.shown().size(), 2u);
    EXPECT_TRUE(desktop.opened().empty());
}

TEST_F(Reveal, AFailureToShowEndsTheCallWithItsText) {
    // Here the outcome is an error instead of a ShowOutcome value, so the call stops after the
    // first of two folders.
    desktop.outcome = fail("Failed to convert path 'a' to ITEMIDLIST");
    EXPECT_EQ(reveal_items(desktop, {at("a/one"), at("b/three")}).error(),
              "Failed to convert path 'a' to ITEMIDLIST");
    EXPECT_EQ(desktop.shown().size(), 1u);
    EXPECT_TRUE(desktop.opened().empty());
}

}  // namespace
}  // namespace velmora::opener
