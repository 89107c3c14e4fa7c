#include "support/rotating_log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_directory.hpp"

namespace velmora::support {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RotatingLog, CreatesItsFolderAndAppendsLinesInOrder) {
    testing::ScratchDirectory scratch("rotating_log_");
    const fs::path file = scratch / "app" / "logs" / "velmora-app.log";
    RotatingLog log(file, 1024);
    EXPECT_TRUE(log.append("first"));
    EXPECT_TRUE(log.append("second line"));
    EXPECT_EQ(contents(file), "first\nsecond line\n");
    EXPECT_FALSE(fs::exists(rotated_file(file)));
}

// Each case appends lines of the given length to a bound of 20 bytes and expects both files.
TEST(RotatingLog, KeepsOneOlderFileWhenALineWouldPassTheBound) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string current;
        std::string rotated;  // empty: no rotated file
    };
    const std::vector<Case> cases = {
        {"exactly at the bound stays", {"123456789", "abcdefghi"}, "123456789\nabcdefghi\n", ""},
        {"one byte over rotates", {"123456789", "abcdefghij"}, "abcdefghij\n", "123456789\n"},
        {"a second rotation replaces the first",
         {"aaaaaaaaaaaaaa", "bbbbbbbbbbbbbb", "cccccccccccccc"},
         "cccccccccccccc\n",
         "bbbbbbbbbbbbbb\n"},
        {"a line longer than the bound still lands",
         {"short", "a line much longer than twenty bytes"},
         "a line much longer than twenty bytes\n",
         "short\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDirectory scratch("rotating_log_");
        const fs::path file = scratch / "velmora-app.log";
        RotatingLog log(file, 20);
        for (const std::string& line : c.lines) ASSERT_TRUE(log.append(line));
        EXPECT_EQ(contents(file), c.current);
        EXPECT_EQ(fs::exists(rotated_file(file)), !c.rotated.empty());
        if (!c.rotated.empty()) {
            EXPECT_EQ(contents(rotated_file(file)), c.rotated);
        }
    }
}

TEST(RotatingLog, ReportsAFileItCannotWrite) {
    testing::ScratchDirectory scratch("rotating_log_");
    // The log's folder is a file: nothing can be created under it.
    std::ofstream(scratch / "blocker") << "x";
    RotatingLog log(scratch / "blocker" / "velmora-app.log", 1024);
    EXPECT_FALSE(log.append("lost"));
}

}  // namespace
}  // namespace velmora::support
