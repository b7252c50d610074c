// The index loader called directly: an index with more records than positions reach is refused;
// keeping wanted names only, no other line is kept.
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

TEST(IndexLoad, KeepsOnlyTheLastLineOfEachWantedName)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Seven named lines, of which the wanted a and c have two each; x is wanted and absent.
    const std::string index =
        dir.Write("i_idx", "b 1 1\na 1 2\nb 3 4\nc 9 9\na 5 6\n\nd 7 8\nc 10 11\n");
    struct Row
    {
        size_t maxEntries;
        IndexLoad load;
    };
    // Every named line counts towards the limit, kept or not.
    for (const Row& row : {Row{7, IndexLoad::Loaded}, Row{6, IndexLoad::TooManyLines}})
    {
        SCOPED_TRACE(row.maxEntries);
        IndexTable table;
        Name2IdxMap nameMap;
        for (const char* name : {"c", "x", "a"})
        {
            nameMap.Want(name, Name2IdxMap::Hash(name));
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadIndex(index, table, nameMap, row.maxEntries, IndexKeep::Wanted), row.load);
        const std::string err = testing::internal::GetCapturedStderr();
        if (row.load == IndexLoad::TooManyLines)
        {
            EXPECT_EQ(err, "ERROR: " + index + " holds more than 6 records; it is not used\n");
            EXPECT_TRUE(table.empty());
            EXPECT_EQ(nameMap.Size(), 0u);
            continue;
        }
        EXPECT_EQ(err, "");
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(nameMap.Size(), 3u);
        for (const char* name : {"b", "d", "x", ""})
        {
            EXPECT_EQ(nameMap.Find(name), -1) << name;
        }
        const int32_t a = nameMap.Find("a");
        const int32_t c = nameMap.Find("c");
        ASSERT_TRUE(a >= 0 && c >= 0 && a != c);
        EXPECT_EQ(table[static_cast<size_t>(a)].mStart, 5);
        EXPECT_EQ(table[static_cast<size_t>(a)].mEnd, 6);
        EXPECT_EQ(table[static_cast<size_t>(c)].mStart, 10);
        EXPECT_EQ(table[static_cast<size_t>(c)].mEnd, 11);
    }
}

} // namespace
