// The index loader called directly: an index with more records than positions reach is refused.
#include "foundation/tests/TempDir.h"
#include "tools/readpick/ReadPickExtract.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IndexLoad, MoreRecordsThanPositionsReachAreRefused)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Blank lines are no records: three records fit a limit of three.
    const std::string fits = dir.Write("fits_idx", "a 1 2\n\nb 3 4\n \nc 5 6\n");
    const std::string over = dir.Write("over_idx", "a 1 2\nb 3 4\nc 5 6\nd 7 8\n");
    IndexTable table;
    Name2IdxMap nameMap;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadIndex(fits, table, nameMap, 3), IndexLoad::Loaded);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(nameMap.Find("c"), 2);

    table.clear();
    nameMap.Clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadIndex(over, table, nameMap, 3), IndexLoad::TooManyLines);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: " + over + " holds more than 3 records; it is not used\n");
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(nameMap.Size(), 0u);
    EXPECT_EQ(nameMap.Find("a"), -1);
}

} // namespace
