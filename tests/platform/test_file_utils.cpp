/*
 * Checks that file_exists accepts only paths that resolve to a regular file, following symbolic
 * links.
 */
#include <gtest/gtest.h>
#include <norvadds/file_utils.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace {

// A link counts when its target is a regular file; a dangling link, a directory, a missing path,
// the empty string and null all give false.
TEST(FileExists, OnlyRegularFilesAndLinksToThem) {
    test_support::TempDir dir;
    std::string file = dir.write("file.txt", "content");
    std::string link = dir.path() + "/link";
    std::string dangling = dir.path() + "/dangling";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink((dir.path() + "/gone").c_str(), dangling.c_str()), 0);

    EXPECT_TRUE(file_exists(file.c_str()));
    EXPECT_TRUE(file_exists(link.c_str()));
    EXPECT_FALSE(file_exists(dangling.c_str()));
    EXPECT_FALSE(file_exists(dir.path().c_str()));
    EXPECT_FALSE(file_exists((dir.path() + "/missing").c_str()));
    EXPECT_FALSE(file_exists(""));
    EXPECT_FALSE(file_exists(nullptr));
}

}  // namespace
