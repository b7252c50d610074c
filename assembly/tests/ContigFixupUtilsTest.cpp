// Tests of the checkpoint records, their pairing, the split rules and the contig fix-ups.
#include "assembly/ContigFixupUtils.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds an unconsumed, unmerged checkpoint with only the name, side and range set. Every other
// member keeps its default, and NewCheckpointIsZeroFalseAndEmpty shows those defaults are zero,
// false and empty.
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
    // Both columns print as signed integers, so a range from 0 to -1 reads "0--1".
    return c.mContigName + " " + c.mSide + " " + std::to_string(c.mStart) + "-" +
           std::to_string(c.mEnd);
}

// Runs MergePairs and returns what it wrote to standard output.
std::string Merge(ContigChecks& checks, int maxDistance)
{
    // Capture has to start before the call. Otherwise the "Merging Checkpoints" lines go to the
    // terminal and the captured string comes back empty.
    testing::internal::CaptureStdout();
    checks.MergePairs(maxDistance);
    return testing::internal::GetCapturedStdout();
}

// The pairing written straight from its definition: every candidate scanned for every
// checkpoint.
int LiteralMate(const std::vector<ContigCheck>& v, int i, int maxDistance)
{
    // Both directions measure the same two columns: the left checkpoint's start against the right
    // checkpoint's end. For a left checkpoint the candidates are right ones; for a right
    // checkpoint they are left ones.
    const ContigCheck& c = v[i];
    if (c.mIsConsumed)
    {
        return -1;
    }
    int best = -1;
    // No distance of 999999 or more is ever taken, even when maxDistance is larger.
    // FarBeyondTheStartingDistance relies on this: a distance of 2000000 against a limit of
    // 2000001 still gives -1.
    int smallest = 999999;
    for (int k = 0; k < static_cast<int>(v.size()); ++k)
    {
        const ContigCheck& d = v[k];
        if (k == i || d.mIsConsumed || d.mContigName != c.mContigName)
        {
            continue;
        }
        int distance = 0;
        if (c.mSide == "left" && d.mSide == "right")
        {
            // For example, left 100-500 against right -300-140 gives |100 - 140| = 40.
            distance = std::abs(c.mStart - d.mEnd);
        }
        else if (c.mSide == "right" && d.mSide == "left")
        {
            distance = std::abs(d.mStart - c.mEnd);
        }
        else
        {
            continue;
        }
        // The comparison is strict, so on equal distances the lowest index found first is kept.
        if (distance < smallest)
        {
            smallest = distance;
            best = k;
        }
    }
    // The limit is exclusive. A distance of 40 with maxDistance 40 gives -1.
    return best != -1 && smallest < maxDistance ? best : -1;
}

// "name side start-end merged length consumed" of every checkpoint, one line each.
std::string Listing(const std::vector<ContigCheck>& v)
{
    // Besides name and range, each line includes the merged flag, the length and the consumed
    // flag, so comparing two listings checks those too. Aux members are left out.
    std::string out;
    for (const ContigCheck& c : v)
    {
        out += Text(c) + " " + std::to_string(c.mIsMerged) + " " + std::to_string(c.mLength) + " " +
               std::to_string(c.mIsConsumed) + "\n";
    }
    return out;
}

// Checks the shape every merged checkpoint must have: side "merged", an inclusive length of end -
// start + 1, the merged flag set, the consumed flag cleared, and both aux texts empty.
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

// Appends one all-'A' read and keeps the contig's per-read vectors (alignment start, direction,
// trim start and trim end) the same length as mReads.mSeqs. The trim covers the whole read, 0 to
// length - 1. Callers set mNumReads themselves.
void AddRead(Contig& c, const std::string& name, int start, int length, char dir,
             const std::string& description)
{
    Sequence read;
    read.mName = name;
    read.mBases.assign(length, 'A');
    read.mDescription = description;
    c.mReads.mSeqs.push_back(read);
    c.mAlignStart.push_back(start);
    c.mAlignDir.push_back(dir);
    c.mReadTrimStart.push_back(0);
    c.mReadTrimEnd.push_back(length - 1);
}

// One mate pair of a rule contig: a 'U' left read and a 'C' right read of one template, both
// named as WGS reads. Starts are 1-based columns.
struct Pair
{
    // The left read's 1-based start column and base count.
    int leftStart;
    int leftLength;
    // The right read's 1-based start column and base count. A start of kRuleLength + 1 places the
    // read past the last column.
    int rightStart;
    int rightLength;
};

// A run of 0-based consensus columns covered by one BAC read.
struct BACRun
{
    // Both ends are inclusive, so {0, 499} covers 500 columns.
    int first;
    int last;
};

// The column count of every rule contig.
constexpr int kRuleLength = 3000;

// A contig "C1" of 3000 columns whose template coverage and span come from pairs and whose
// BAC-read coverage is 1 on the runs and 0 elsewhere.
Contig RuleContig(const std::vector<Pair>& pairs, const std::vector<BACRun>& bacRuns)
{
    Contig c;
    c.mName = "C1";
    c.mBases.assign(kRuleLength, 'A');
    for (size_t k = 0; k < pairs.size(); ++k)
    {
        // Each pair gets its own template name T0, T1 and so on, and both of its reads carry the
        // same TEMPLATE text in their description.
        const std::string t = "T" + std::to_string(k);
        const std::string ds = "TEMPLATE: " + t + " DIRECTION: fwd";
        AddRead(c, "gnl|ti|" + t + "a", pairs[k].leftStart, pairs[k].leftLength, 'U', ds);
        AddRead(c, "gnl|ti|" + t + "b", pairs[k].rightStart, pairs[k].rightLength, 'C', ds);
    }
    for (size_t k = 0; k < bacRuns.size(); ++k)
    {
        // Runs are 0-based, but AddRead takes 1-based starts, hence the +1. For example, {0, 499}
        // becomes a read at 1 of 500 bases. BAC reads get an empty description and a name without
        // the "gnl|ti|" pattern.
        AddRead(c, "bac" + std::to_string(k), bacRuns[k].first + 1,
                bacRuns[k].last - bacRuns[k].first + 1, 'U', "");
    }
    // The read count is set before RebuildTemplateInfo so that it matches every read appended
    // above.
    c.mNumReads = static_cast<int>(c.mReads.mSeqs.size());
    // Runs last so the template data it builds sees every pair read and BAC read.
    c.RebuildTemplateInfo();
    return c;
}

// A good pair over the whole contig: template coverage and span 1 at every column.
const Pair kSpanAll = {-200, 200, kRuleLength + 1, 100};
// One BAC read over all 3000 columns gives BAC coverage 1 everywhere, so no BAC rule can fire.
const std::vector<BACRun> kBACAll = {{0, kRuleLength - 1}};

// Unmerged checkpoints get the side "left"; merged ones get "merged". The length defaults to 0.
// MergedPairJudgedByItsLengthMember shows the rules read this member, not end - start.
ContigCheck RuleCheck(int start, int end, bool merged, int length = 0)
{
    ContigCheck c;
    c.mContigName = "C1";
    c.mSide = merged ? "merged" : "left";
    c.mStart = start;
    c.mEnd = end;
    c.mIsMerged = merged;
    c.mLength = length;
    return c;
}

// The text IdentifySplits prints before each rule. "Merged" is prepended only for merged
// checkpoints, for example "C1\tMergedCheckpoint 1000:1100  -->\t\t".
std::string Prefix(const ContigCheck& c)
{
    return "C1\t" + std::string(c.mIsMerged ? "Merged" : "") + "Checkpoint " +
           std::to_string(c.mStart) + ":" + std::to_string(c.mEnd) + "  -->\t\t";
}

} // namespace

TEST(ContigFixupUtils, NewCheckpointIsZeroFalseAndEmpty)
{
    const ContigCheck c;
    EXPECT_EQ(c.mContigName, "");
    EXPECT_EQ(c.mSide, "");
    EXPECT_EQ(c.mAuxText1, "");
    EXPECT_EQ(c.mAuxText2, "");
    // Every integer member, including the aux values and the length, starts at zero.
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
    // consumed lists the indices flagged before the call, and mate is the expected index or -1.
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
        // Labels failure messages with the row name, since every row shares one EXPECT.
        SCOPED_TRACE(row.name);
        ContigChecks checks;
        checks.mChecks = row.checks;
        for (int k : row.consumed)
        {
            // The flags are set on the copy after assignment, so the row tables stay unflagged.
            checks.mChecks[k].mIsConsumed = true;
        }
        // An index outside the list, as in IndexOutsideTheList, is expected to give -1.
        EXPECT_EQ(checks.FindClosestMate(row.index, row.maxDistance), row.mate);
    }
}

TEST(ContigFixupUtils, MergePairsWithinTheDistance)
{
    ContigChecks checks;
    checks.mChecks = {Check("A", "left", 100, 120), Check("A", "right", 90, 140)};
    checks.mChecks[0].mAuxValue1 = 7;
    checks.mChecks[0].mAuxText1 = "carried";
    // The distance is |100 - 140| = 40, below 50. The pair becomes one merged checkpoint over
    // 100-140 with length 41, and one line is printed naming the left checkpoint first because it
    // comes first.
    EXPECT_EQ(Merge(checks, 50), "Merging Checkpoints: A left 100-120\tA right 90-140\n");
    ASSERT_EQ(checks.mChecks.size(), 1u);
    ExpectMerged(checks.mChecks[0], "A", 100, 140);
    EXPECT_EQ(checks.mChecks[0].mLength, 41);
    // The carried members are not taken over.
    EXPECT_EQ(checks.mChecks[0].mAuxValue1, 0);

    checks.mChecks = {Check("A", "left", 100, 120), Check("A", "right", 90, 140)};
    // The same distance of 40 is not below a limit of 40, so nothing prints and both checkpoints
    // stay in place.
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
    // The left start is 100 and the right end is 60. Taking min and max gives 60-100, length 41.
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
    // Trace: 0 (right end 500) is 400 from left 1, beyond reach. Left 1 ties 2 and 3 at 10 and
    // takes 2. Left 4 skips 5 (contig C) and takes 6 at |10 - 30| = 20. Left 7 then finds 6
    // consumed and has no other B right.
    EXPECT_EQ(Merge(checks, 50), "Merging Checkpoints: A left 100-0\tA right 0-90\n"
                                 "Merging Checkpoints: B left 10-0\tB right 0-30\n");
    // Merged checkpoints come first in pairing order, then the unconsumed ones in their original
    // order, so eight entries become 2 plus 4.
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
    // Unpaired checkpoints keep their aux members, and index 3 now holds the old checkpoint 3.
    EXPECT_EQ(checks.mChecks[3].mAuxValue5, 9);

    // A second pairing finds nothing new among merged and unmatched checkpoints.
    EXPECT_EQ(Merge(checks, 50), "");
    EXPECT_EQ(checks.mChecks.size(), 6u);
}

// Compares FindClosestMate and MergePairs with the literal definition on 300 random lists of 0 to
// 15 checkpoints. The fixed seed makes any failure reproducible, and the trace prints it.
TEST(ContigFixupUtils, PairingMatchesTheDefinitionOnRandomLists)
{
    const unsigned seed = 4115;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // "merged" and "other" never pair under LiteralMate, so they test that pairing filters on the
    // side text.
    const char* sides[] = {"left", "right", "merged", "other"};
    const char* contigs[] = {"C0", "C1", "C2"};
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<ContigCheck> list;
        const int n = static_cast<int>(rng() % 16);
        for (int k = 0; k < n; ++k)
        {
            const char* contig = contigs[rng() % 3];
            const char* side = sides[rng() % 4];
            const int start = static_cast<int>(rng() % 40);
            const int end = static_cast<int>(rng() % 40);
            ContigCheck c = Check(contig, side, start, end);
            // About one checkpoint in five starts consumed. This exercises the skip in
            // FindClosestMate before the flags are reset below.
            c.mIsConsumed = rng() % 5 == 0;
            list.push_back(c);
        }
        // maxDistance can be 0, in which case nothing pairs because no distance is below 0.
        const int maxDistance = static_cast<int>(rng() % 30);

        ContigChecks checks;
        checks.mChecks = list;
        for (int k = 0; k < n; ++k)
        {
            EXPECT_EQ(checks.FindClosestMate(k, maxDistance), LiteralMate(list, k, maxDistance));
        }

        std::vector<ContigCheck> expected;
        std::string expectedText;
        for (ContigCheck& c : list)
        {
            // Mirrors MergePairs clearing stale consumed flags before it pairs, as the ordered
            // test above shows with checkpoint 5.
            c.mIsConsumed = false;
        }
        // Models MergePairs. Each index in turn takes its literal mate among the checkpoints still
        // unconsumed, so a pairing hides both partners from every later index.
        for (int i = 0; i < n; ++i)
        {
            const int j = LiteralMate(list, i, maxDistance);
            if (j == -1)
            {
                continue;
            }
            expectedText += "Merging Checkpoints: ";
            expectedText += Text(list[i]);
            expectedText += "\t";
            expectedText += Text(list[j]);
            expectedText += "\n";
            // The mate always has the opposite side, so whichever of the two is "left" supplies
            // the start and the other supplies the end.
            const ContigCheck& l = list[i].mSide == "left" ? list[i] : list[j];
            const ContigCheck& r = list[i].mSide == "left" ? list[j] : list[i];
            // min and max order the range, because a left start can lie past the right end.
            ContigCheck m = Check(list[i].mContigName, "merged", std::min(l.mStart, r.mEnd),
                                  std::max(l.mStart, r.mEnd));
            m.mLength = m.mEnd - m.mStart + 1;
            m.mIsMerged = true;
            expected.push_back(m);
            list[i].mIsConsumed = true;
            list[j].mIsConsumed = true;
        }
        // Unpaired checkpoints follow the merged ones in their original order.
        for (const ContigCheck& c : list)
        {
            if (!c.mIsConsumed)
            {
                expected.push_back(c);
            }
        }
        EXPECT_EQ(Merge(checks, maxDistance), expectedText);
        EXPECT_EQ(Listing(checks.mChecks), Listing(expected));
    }
}

// With one read-less 4-base contig, an argument of 5, one earlier name and the contig already
// marked, nothing in any of the three outputs changes.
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

TEST(ContigFixupUtils, RemoveContigsByExactName)
{
    AceFile assembly;
    // Three contigs are named "B", and "BL" shares their first letter.
    for (const char* name : {"B", "B", "A", "BL", "B", "C"})
    {
        Contig c;
        c.mName = name;
        AddRead(c, std::string(name) + "r", 1, 5, 'U', "");
        c.mNumReads = 1;
        assembly.mContigs.push_back(c);
        SequenceQuality q;
        q.mName = name;
        assembly.mContigQualities.mQuals.push_back(q);
    }
    assembly.mNumContigs = 6;
    assembly.mNumReads = 6;
    testing::internal::CaptureStdout();
    // Names match exactly. Every "B" goes, "BL" stays, the absent "X" prints nothing, and "C"
    // goes. Qualities and counts follow the contigs.
    RemoveContigs(assembly, {"B", "X", "C"});
    // Each removal prints the size before and after it, 6 down to 2. Every contig holds one read,
    // so the expected read count equals the contig count.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Remove contigs Beforesize=6\t\n"
                                                      "size=6\tRemove B\tsize=5\n"
                                                      "size=5\tRemove B\tsize=4\n"
                                                      "size=4\tRemove B\tsize=3\n"
                                                      "size=3\tRemove C\tsize=2\n"
                                                      "Remove contigs Aftersize=2\t\n");
    ASSERT_EQ(assembly.mContigs.size(), 2u);
    EXPECT_EQ(assembly.mContigs[0].mName, "A");
    EXPECT_EQ(assembly.mContigs[1].mName, "BL");
    ASSERT_EQ(assembly.mContigQualities.mQuals.size(), 2u);
    EXPECT_EQ(assembly.mContigQualities.mQuals[1].mName, "BL");
    EXPECT_EQ(assembly.mNumContigs, 2);
    EXPECT_EQ(assembly.mNumReads, 2);

    testing::internal::CaptureStdout();
    // An empty list still prints the before and after lines.
    RemoveContigs(assembly, {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Remove contigs Beforesize=2\t\nRemove contigs Aftersize=2\t\n");
}

TEST(ContigFixupUtils, TrimTailsRemovesTailReadsOrMarks)
{
    // Reads of a 100-column contig: r1 starts left of column 0 and r4 ends on column 99, the
    // tails that a profile well covered from 0 to 99 cuts.
    auto build = [](int length) {
        // Builds a fresh contig for each case because TrimTails changes the reads.
        Contig c;
        c.mName = "Ctg";
        c.mBases.assign(length, 'A');
        AddRead(c, "r1", 0, 20, 'U', "");
        AddRead(c, "r2", 10, 50, 'U', "");
        AddRead(c, "r3", 60, 40, 'U', "");
        AddRead(c, "r4", 70, 31, 'U', "");
        // One quality row per read, each as long as its read. The consensus quality and
        // mNumPaddedBases match the contig length.
        for (Sequence& r : c.mReads.mSeqs)
        {
            SequenceQuality q;
            q.mValues.assign(r.mBases.size(), 30);
            c.mReadQualities.mQuals.push_back(q);
        }
        c.mQuality.mValues.assign(length, 30);
        c.mNumReads = 4;
        c.mNumPaddedBases = length;
        c.RebuildTemplateInfo();
        return c;
    };
    // Coverage 3 on columns 10..89 and 0 at both ends.
    std::vector<int> covered(100, 0);
    for (int i = 10; i < 90; ++i)
    {
        covered[i] = 3;
    }
    {
        Contig c = build(100);
        std::vector<std::string> removed = {"earlier"};
        StringSet marked;
        testing::internal::CaptureStdout();
        TrimTails(c, removed, marked, covered);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Total removed reads: 3\n");
        // The removed names are appended after the existing "earlier" entry, not written over it.
        EXPECT_EQ(removed, (std::vector<std::string>{"earlier", "r1", "r4"}));
        EXPECT_EQ(marked.size(), 0u);
        ASSERT_EQ(c.mReads.mSeqs.size(), 2u);
        EXPECT_EQ(c.mReads.mSeqs[0].mName, "r2");
        EXPECT_EQ(c.mReads.mSeqs[1].mName, "r3");
    }
    struct Row
    {
        const char* name;
        int length;
        std::vector<int> profile;
    };
    // Each of these profiles leaves all four reads in place, and TrimTails instead adds the contig
    // name to marked and prints one line.
    const Row rows[] = {
        {"NoWindowReachesTheThreshold", 100, std::vector<int>(100, 1)},
        {"OneColumnContig", 1, std::vector<int>(1, 100)},
        {"RightEdgeAtColumnZero", 100, std::vector<int>(1, 30)},
        {"RightEdgeBeyondTheConsensus", 10, std::vector<int>(100, 2)},
        {"EmptyProfile", 100, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = build(row.length);
        std::vector<std::string> removed;
        StringSet marked;
        marked.insert("Other");
        testing::internal::CaptureStdout();
        TrimTails(c, removed, marked, row.profile);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mark for removal: Ctg\n");
        EXPECT_TRUE(removed.empty());
        // The earlier "Other" entry stays alongside the new "Ctg".
        EXPECT_EQ(marked.size(), 2u);
        EXPECT_TRUE(marked.contains("Ctg"));
        EXPECT_EQ(c.mReads.mSeqs.size(), 4u);
    }
}

TEST(ContigFixupUtils, SplitRules)
{
    struct Row
    {
        const char* name;
        std::vector<Pair> pairs;
        std::vector<BACRun> bac;
        ContigCheck check;
        std::string rule;
        std::vector<int> range; // empty: nothing appended
    };
    // Template coverage 0 on 10..14; template span 0 on 5..24.
    const std::vector<Pair> tc0 = {{-200, 200, 5, 4}, {15, 10, kRuleLength + 1, 100}};
    // Template span 0 on 1001..1050, template coverage 1 everywhere.
    const std::vector<Pair> ts0 = {{-200, 200, 1001, 50}, {1021, 30, kRuleLength + 1, 100}};
    // Two overlapping pairs take the span to -1 on 1100..1199.
    const std::vector<Pair> tsNegative = {kSpanAll, {1000, 200, 1100, 100}, {1000, 200, 1100, 100}};
    // BAC coverage is 0 on 500..2499, 2000 columns. It is reported as 499:2500, one column beyond
    // each end, just as the template rules widen 10..14 to 9:15.
    const std::vector<BACRun> bacCrash2000 = {{0, 499}, {2500, kRuleLength - 1}};
    // 1999 zero columns, 500..2498, still count as a big crash.
    const std::vector<BACRun> bacCrash1999 = {{0, 499}, {2499, kRuleLength - 1}};
    // 1998 zero columns, 500..2497, fall short of rule 2.
    const std::vector<BACRun> bacCrash1998 = {{0, 499}, {2498, kRuleLength - 1}};
    // BAC coverage is 0 on 1050..1059, too short for rule 2. Rule 4 reports only the single column
    // where the scan first meets the zero.
    const std::vector<BACRun> bacShort = {{0, 1049}, {1060, kRuleLength - 1}};
    // A short BAC crash at 200..204 before a long one from 600 on.
    const std::vector<BACRun> bacShortThenLong = {{0, 199}, {205, 599}};
    // The expected text shows the precedence: template coverage zero (1), then a big BAC crash
    // (2), then template span zero (3), then a short BAC crash only for merged checkpoints (4),
    // then merged length at most 2000 (5; 2000 passes, 2001 does not). Anything else is RULE NONE.
    // An end of -1 scans to the last column, and a start outside the profile scans from zero.
    const Row rows[] = {
        {"TemplateCoverageZeroExpands",
         tc0,
         kBACAll,
         RuleCheck(5, 20, false),
         "RULE 1 TEMPLATE0    9:15",
         {9, 15}},
        {"TemplateCoverageWinsOverABACCrash",
         tc0,
         bacCrash2000,
         RuleCheck(5, 1100, true, 1096),
         "RULE 1 TEMPLATE0    9:15",
         {9, 15}},
        {"EndMinusOneScansToTheLastColumn",
         {{-200, 200, 2980, 10}},
         kBACAll,
         RuleCheck(2000, -1, false),
         "RULE 1 TEMPLATE0    2990:3000",
         {2990, 3000}},
        {"StartBeyondTheProfileScansFromZero",
         tc0,
         kBACAll,
         RuleCheck(5000, -1, false),
         "RULE 1 TEMPLATE0    9:15",
         {9, 15}},
        {"NegativeStartScansFromZero",
         tc0,
         kBACAll,
         RuleCheck(-50, 12, false),
         "RULE 1 TEMPLATE0    9:15",
         {9, 15}},
        {"BACCrashOf2000Columns",
         {kSpanAll},
         bacCrash2000,
         RuleCheck(1000, 1100, false),
         "RULE 2 BIG BAC CRASH 499:2500",
         {499, 2500}},
        {"BACCrashOf1999Columns",
         {kSpanAll},
         bacCrash1999,
         RuleCheck(1000, 1100, false),
         "RULE 2 BIG BAC CRASH 499:2499",
         {499, 2499}},
        {"BACCrashOf1998ColumnsIsNoRule",
         {kSpanAll},
         bacCrash1998,
         RuleCheck(1000, 1100, false),
         "RULE NONE",
         {}},
        {"BigBACCrashWinsOverTheSpan",
         ts0,
         bacCrash2000,
         RuleCheck(900, 1100, false),
         "RULE 2 BIG BAC CRASH 499:2500",
         {499, 2500}},
        {"SpanZeroExpands",
         ts0,
         kBACAll,
         RuleCheck(900, 1100, false),
         "RULE 3 TSPAN0       1000:1051",
         {1000, 1051}},
        {"SpanZeroAfterAShortBACCrash",
         ts0,
         {{0, 949}, {960, kRuleLength - 1}},
         RuleCheck(900, 1100, false),
         "RULE 3 TSPAN0       1000:1051",
         {1000, 1051}},
        {"NegativeSpanCountsAsZero",
         tsNegative,
         kBACAll,
         RuleCheck(1050, 1150, false),
         "RULE 3 TSPAN0       1099:1200",
         {1099, 1200}},
        {"ShortBACCrashMerged",
         {kSpanAll},
         bacShort,
         RuleCheck(1000, 1100, true, 101),
         "RULE 4 BAC CRASH+MG 1050:1050",
         {1050, 1050}},
        {"ShortBACCrashNotMerged",
         {kSpanAll},
         bacShort,
         RuleCheck(1000, 1100, false),
         "RULE NONE",
         {}},
        {"OnlyTheFirstBACZeroIsTried",
         {kSpanAll},
         bacShortThenLong,
         RuleCheck(100, 1000, true, 901),
         "RULE 4 BAC CRASH+MG 200:200",
         {200, 200}},
        {"MergedPairOf2000",
         {kSpanAll},
         kBACAll,
         RuleCheck(500, 2499, true, 2000),
         "RULE 5 MERGEDPAIR  500:2499",
         {500, 2499}},
        {"MergedPairOf2001",
         {kSpanAll},
         kBACAll,
         RuleCheck(500, 2500, true, 2001),
         "RULE NONE",
         {}},
        {"MergedPairJudgedByItsLengthMember",
         {kSpanAll},
         kBACAll,
         RuleCheck(0, 2999, true, 5),
         "RULE 5 MERGEDPAIR  0:2999",
         {0, 2999}},
        {"UnmergedWithoutZeros", {kSpanAll}, kBACAll, RuleCheck(500, 600, false), "RULE NONE", {}},
    };
    // Each row builds a fresh contig and a one-checkpoint list. For RULE NONE, starts and ends
    // must stay empty.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig contig = RuleContig(row.pairs, row.bac);
        ContigChecks checks;
        checks.mChecks = {row.check};
        std::vector<int> starts;
        std::vector<int> ends;
        testing::internal::CaptureStdout();
        IdentifySplits(contig, checks, starts, ends);
        // One line is printed per checkpoint of the contig.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), Prefix(row.check) + row.rule + "\n");
        if (row.range.empty())
        {
            EXPECT_TRUE(starts.empty());
            EXPECT_TRUE(ends.empty());
        }
        else
        {
            EXPECT_EQ(starts, std::vector<int>{row.range[0]});
            EXPECT_EQ(ends, std::vector<int>{row.range[1]});
        }
    }
}

TEST(ContigFixupUtils, SplitRulesTakeTheContigsCheckpointsInOrderAndAppend)
{
    // Template span is 0 on 1001..1050, and BAC coverage is 0 on 1050..1059.
    Contig contig = RuleContig({{-200, 200, 1001, 50}, {1021, 30, kRuleLength + 1, 100}},
                               {{0, 1049}, {1060, kRuleLength - 1}});
    ContigChecks checks;
    // "C10" is a different name from "C1", so this checkpoint prints nothing and adds no range.
    ContigCheck other = RuleCheck(900, 1100, false);
    other.mContigName = "C10";
    // A side of "merged" without the flag is judged as not merged.
    ContigCheck sideOnly = RuleCheck(1052, 1100, false);
    sideOnly.mSide = "merged";
    // The merged checkpoint at 1052 starts past the span zero and inside the BAC zero, so rule 4
    // reports 1052. The unflagged one at 1052 gets RULE NONE.
    checks.mChecks = {RuleCheck(900, 1100, false), other, sideOnly,
                      RuleCheck(1052, 1100, true, 49)};
    // The preloaded -7 and -8 show that results are appended after existing entries.
    std::vector<int> starts = {-7};
    std::vector<int> ends = {-8};
    testing::internal::CaptureStdout();
    IdentifySplits(contig, checks, starts, ends);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "C1\tCheckpoint 900:1100  -->\t\tRULE 3 TSPAN0       1000:1051\n"
              "C1\tCheckpoint 1052:1100  -->\t\tRULE NONE\n"
              "C1\tMergedCheckpoint 1052:1100  -->\t\tRULE 4 BAC CRASH+MG 1052:1052\n");
    EXPECT_EQ(starts, (std::vector<int>{-7, 1000, 1052}));
    EXPECT_EQ(ends, (std::vector<int>{-8, 1051, 1052}));
    // The span refilled the template cache; the list itself is unchanged.
    EXPECT_EQ(contig.mTemplates.size(), 2u);
    EXPECT_EQ(checks.mChecks.size(), 4u);
}
