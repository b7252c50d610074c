// Tests of the checkpoint records, their pairing, the split rules and the contig fix-ups.
#include "assembly/ContigFixupUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ContigCheck Check(const std::string& contig, const std::string& side, int start, int end)
{
    ContigCheck c;
    c.mContigName = contig;
    c.mSide = side;
    c.mStart = start;
    c.mEnd = end;
    return c;
}

// "name side start-end" as the pairing prints a checkpoint.
std::string Text(const ContigCheck& c)
{
    return c.mContigName + " " + c.mSide + " " + std::to_string(c.mStart) + "-" +
           std::to_string(c.mEnd);
}

// Runs MergePairs and returns what it wrote to standard output.
std::string Merge(ContigChecks& checks, int maxDistance)
{
    testing::internal::CaptureStdout();
    checks.MergePairs(maxDistance);
    return testing::internal::GetCapturedStdout();
}

void ExpectMerged(const ContigCheck& c, const std::string& contig, int start, int end)
{
    EXPECT_EQ(c.mContigName, contig);
    EXPECT_EQ(c.mSide, "merged");
    EXPECT_EQ(c.mStart, start);
    EXPECT_EQ(c.mEnd, end);
    EXPECT_EQ(c.mLength, end - start + 1);
    EXPECT_TRUE(c.mIsMerged);
    EXPECT_FALSE(c.mIsConsumed);
    EXPECT_EQ(c.mAuxText1, "");
    EXPECT_EQ(c.mAuxText2, "");
}

} // namespace

TEST(ContigFixupUtils, NewCheckpointIsZeroFalseAndEmpty)
{
    const ContigCheck c;
    EXPECT_EQ(c.mContigName, "");
    EXPECT_EQ(c.mSide, "");
    EXPECT_EQ(c.mAuxText1, "");
    EXPECT_EQ(c.mAuxText2, "");
    for (int v : {c.mStart, c.mEnd, c.mAuxValue1, c.mAuxValue2, c.mAuxValue3, c.mAuxValue4,
                  c.mLength, c.mAuxValue5})
    {
        EXPECT_EQ(v, 0);
    }
    EXPECT_FALSE(c.mIsMerged);
    EXPECT_FALSE(c.mIsConsumed);
    EXPECT_TRUE(ContigChecks().mChecks.empty());
}

TEST(ContigFixupUtils, ClosestMate)
{
    struct Row
    {
        const char* name;
        std::vector<ContigCheck> checks;
        std::vector<int> consumed;
        int index;
        int maxDistance;
        int mate;
    };
    const Row rows[] = {
        {"LeftMeasuresItsStartAgainstTheRightEnd",
         {Check("A", "left", 100, 500), Check("A", "right", -300, 140)},
         {},
         0,
         50,
         1},
        {"RightMeasuresItsEndAgainstTheLeftStart",
         {Check("A", "right", -300, 140), Check("A", "left", 100, 500)},
         {},
         0,
         50,
         1},
        {"DistanceEqualToTheLimitDoesNotPair",
         {Check("A", "left", 100, 0), Check("A", "right", 0, 140)},
         {},
         0,
         40,
         -1},
        {"DistanceIsAbsolute",
         {Check("A", "left", 100, 0), Check("A", "right", 0, 60)},
         {},
         0,
         41,
         1},
        {"EqualDistancesKeepTheEarlierCandidate",
         {Check("A", "right", 0, 90), Check("A", "left", 100, 0), Check("A", "right", 0, 110)},
         {},
         1,
         50,
         0},
        {"NearerLaterCandidateWins",
         {Check("A", "right", 0, 80), Check("A", "left", 100, 0), Check("A", "right", 0, 110)},
         {},
         1,
         50,
         2},
        {"TwoLeftsNeverPair",
         {Check("A", "left", 100, 100), Check("A", "left", 100, 100)},
         {},
         0,
         50,
         -1},
        {"OtherContigsNeverPair",
         {Check("A", "left", 100, 100), Check("B", "right", 100, 100)},
         {},
         0,
         50,
         -1},
        {"MergedCheckpointsNeverPair",
         {Check("A", "merged", 100, 100), Check("A", "right", 100, 100),
          Check("A", "left", 100, 100)},
         {},
         0,
         50,
         -1},
        {"MergedCandidateIsSkipped",
         {Check("A", "left", 100, 100), Check("A", "merged", 100, 100)},
         {},
         0,
         50,
         -1},
        {"ConsumedCheckpointHasNoMate",
         {Check("A", "left", 100, 0), Check("A", "right", 0, 100)},
         {0},
         0,
         50,
         -1},
        {"ConsumedCandidateIsSkipped",
         {Check("A", "left", 100, 0), Check("A", "right", 0, 100), Check("A", "right", 0, 120)},
         {1},
         0,
         50,
         2},
        {"FarBeyondTheStartingDistance",
         {Check("A", "left", 2000000, 0), Check("A", "right", 0, 0)},
         {},
         0,
         2000001,
         -1},
        {"IndexOutsideTheList", {Check("A", "left", 100, 0)}, {}, 3, 50, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ContigChecks checks;
        checks.mChecks = row.checks;
        for (int k : row.consumed)
        {
            checks.mChecks[k].mIsConsumed = true;
        }
        EXPECT_EQ(checks.FindClosestMate(row.index, row.maxDistance), row.mate);
    }
}

TEST(ContigFixupUtils, MergePairsWithinTheDistance)
{
    ContigChecks checks;
    checks.mChecks = {Check("A", "left", 100, 120), Check("A", "right", 90, 140)};
    checks.mChecks[0].mAuxValue1 = 7;
    checks.mChecks[0].mAuxText1 = "carried";
    EXPECT_EQ(Merge(checks, 50), "Merging Checkpoints: A left 100-120\tA right 90-140\n");
    ASSERT_EQ(checks.mChecks.size(), 1u);
    ExpectMerged(checks.mChecks[0], "A", 100, 140);
    EXPECT_EQ(checks.mChecks[0].mLength, 41);
    // The carried members are not taken over.
    EXPECT_EQ(checks.mChecks[0].mAuxValue1, 0);

    checks.mChecks = {Check("A", "left", 100, 120), Check("A", "right", 90, 140)};
    EXPECT_EQ(Merge(checks, 40), "");
    ASSERT_EQ(checks.mChecks.size(), 2u);
    EXPECT_EQ(Text(checks.mChecks[0]), "A left 100-120");
    EXPECT_EQ(Text(checks.mChecks[1]), "A right 90-140");
}

TEST(ContigFixupUtils, MergedRangeRunsFromTheSmallerMeasuredColumn)
{
    // The right checkpoint comes first: its turn pairs it, its name and its line come first, and
    // the range is still the left start and the right end, whichever is smaller first.
    ContigChecks checks;
    checks.mChecks = {Check("B", "right", 0, 60), Check("B", "left", 100, 300)};
    EXPECT_EQ(Merge(checks, 50), "Merging Checkpoints: B right 0-60\tB left 100-300\n");
    ASSERT_EQ(checks.mChecks.size(), 1u);
    ExpectMerged(checks.mChecks[0], "B", 60, 100);
    EXPECT_EQ(checks.mChecks[0].mLength, 41);
}

TEST(ContigFixupUtils, MergePairsListsMergedFirstThenTheUnpairedInOrder)
{
    ContigChecks checks;
    checks.mChecks = {
        Check("A", "right", 0, 500), // 0: nothing within reach
        Check("A", "left", 100, 0),  // 1: ties 2 and 3, takes 2
        Check("A", "right", 0, 90),  // 2
        Check("A", "right", 0, 110), // 3: left alone
        Check("B", "left", 10, 0),   // 4: pairs with 5 of its own contig
        Check("C", "right", 0, 10),  // 5: another contig
        Check("B", "right", 0, 30),  // 6
        Check("B", "left", 20, 0),   // 7: 6 is consumed by then
    };
    checks.mChecks[5].mIsConsumed = true; // a stale flag is cleared first
    checks.mChecks[3].mAuxValue5 = 9;
    EXPECT_EQ(Merge(checks, 50), "Merging Checkpoints: A left 100-0\tA right 0-90\n"
                                 "Merging Checkpoints: B left 10-0\tB right 0-30\n");
    ASSERT_EQ(checks.mChecks.size(), 6u);
    ExpectMerged(checks.mChecks[0], "A", 90, 100);
    ExpectMerged(checks.mChecks[1], "B", 10, 30);
    const char* rest[] = {"A right 0-500", "A right 0-110", "C right 0-10", "B left 20-0"};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(Text(checks.mChecks[2 + k]), rest[k]);
        EXPECT_FALSE(checks.mChecks[2 + k].mIsConsumed);
        EXPECT_FALSE(checks.mChecks[2 + k].mIsMerged);
    }
    EXPECT_EQ(checks.mChecks[3].mAuxValue5, 9);

    // A second pairing finds nothing new among merged and unmatched checkpoints.
    EXPECT_EQ(Merge(checks, 50), "");
    EXPECT_EQ(checks.mChecks.size(), 6u);
}

TEST(ContigFixupUtils, SplitCrashesChangesNothing)
{
    AceFile assembly;
    assembly.mContigs.resize(1);
    assembly.mContigs[0].mName = "Contig1";
    assembly.mContigs[0].mBases = {'A', 'C', 'G', 'T'};
    std::vector<std::string> names = {"r1"};
    StringSet marked;
    marked.insert("Contig1");
    SplitCrashes(assembly, 5, names, marked);
    ASSERT_EQ(assembly.mContigs.size(), 1u);
    EXPECT_EQ(assembly.mContigs[0].mBases.size(), 4u);
    EXPECT_EQ(names, std::vector<std::string>{"r1"});
    EXPECT_EQ(marked.size(), 1u);
    EXPECT_TRUE(marked.contains("Contig1"));
}
