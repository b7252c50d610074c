// Tests of contig editing: read transfer, merging, appending reads, copies, reversal, read and
// tail removal, pad tails, contig removal and renaming.
#include "assembly/AceFile.h"
#include "assembly/AceFileEditing.h"
#include "assembly/tests/AceFileEditFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

using editfixtures::Capture;
using editfixtures::ExpectSameContig;
using editfixtures::GoodPair;
using editfixtures::MakeContig;
using editfixtures::Numbered;
using editfixtures::Text;

// Ten-column contig shared by several tests: reads a and c share template T1 (fwd and rev) and b
// alone carries T2, on the complement strand, starting at column 3.
Contig ThreeReads()
{
    return MakeContig("C1", "ACGTACGTAC",
                      {{"a", "ACGT", 1, 'U', "T1", "fwd"},
                       {"b", "GTAC", 3, 'C', "T2", "rev"},
                       {"c", "TACG", 4, 'U', "T1", "rev"}});
}

// The destination starts with a read count of 7 and a direction entry of its own. The later checks
// show that CopyRead appends the read's lists, indexes and template entry but leaves those two and
// the consensus as they were.
TEST(ContigCopyRead, CarriesEveryListAndRecordsTheTemplate)
{
    Contig source = ThreeReads();
    // Distinct quality and clip values for read b, so the checks below can tell its lists from
    // those of a and c.
    source.mReadQualities.mQuals[1].mValues = {1, 2, 3, 4};
    source.mReadTrimStart[1] = 1;
    source.mReadTrimEnd[1] = 2;
    Contig dest;
    dest.mNumReads = 7;
    dest.mReadDirectionMap[5] = 1;
    Capture capture;
    source.CopyRead(dest, "b");
    ASSERT_EQ(dest.mReads.mSeqs.size(), 1u);
    EXPECT_EQ(dest.mReads.mSeqs[0].mName, "b");
    EXPECT_EQ(Text(dest.mReads.mSeqs[0].mBases), "GTAC");
    EXPECT_EQ(dest.mReads.mSeqs[0].mDescription, source.mReads.mSeqs[1].mDescription);
    EXPECT_EQ(dest.mReadQualities.mQuals[0].mValues, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(dest.mAlignStart, std::vector<int>{3});
    EXPECT_EQ(dest.mAlignDir, std::vector<char>{'C'});
    EXPECT_EQ(dest.mQALines, std::vector<std::string>{"QA 1 4 1 4"});
    EXPECT_EQ(dest.mReadTrimStart, std::vector<int>{1});
    EXPECT_EQ(dest.mReadTrimEnd, std::vector<int>{2});
    // Entries puts the bucket count in front, so each of these checks also fixes the destination
    // map's bucket count, not just its entries.
    EXPECT_EQ(editfixtures::Entries(dest.mReadIdxMap), "193: b=0");
    // A single segment spanning column 0 to 0 is expected for the one read copied into an empty
    // contig.
    EXPECT_EQ(editfixtures::Segments(dest), "0-0:b ");
    EXPECT_EQ(editfixtures::Entries(dest.mReadTemplateMap), "193: b=T2");
    EXPECT_EQ(editfixtures::Entries(dest.mTemplateReadMap), "193: T2=0");
    EXPECT_EQ(dest.mClipStart, 0);
    EXPECT_EQ(dest.mClipEnd, 0);
    // Direction map, counts and consensus are the caller's.
    EXPECT_EQ(editfixtures::Entries(dest.mReadDirectionMap), "193: 5=1");
    EXPECT_EQ(dest.mNumReads, 7);
    EXPECT_TRUE(dest.mBases.empty());
    EXPECT_EQ(capture.Out() + capture.Err(), "");
}

// Source reads name no template, so its read-template map starts empty.
TEST(ContigCopyRead, ReadWithoutTemplateGetsTheEmptyNameInBothContigs)
{
    Contig source = MakeContig("S", "ACGT", {{"x", "AC", 1}, {"y", "GT", 3}});
    Contig dest = MakeContig("D", "AC", {{"d", "AC", 1, 'U', "T9"}});
    ASSERT_EQ(source.mReadTemplateMap.size(), 0u);
    source.CopyRead(dest, "y");
    // Copying y is expected to add y with an empty template name to the source's own map as well
    // as the destination's.
    EXPECT_EQ(editfixtures::Entries(source.mReadTemplateMap), "193: y=");
    EXPECT_EQ(dest.mReadTemplateMap["y"], "");
    EXPECT_EQ(dest.mTemplateReadMap.count(""), 1u);
    // d sits at index 0, so y lands at index 1 and the empty template name maps to that index.
    EXPECT_EQ(dest.mTemplateReadMap.find("")->second, 1);
    EXPECT_EQ(dest.mReadIdxMap["y"], 1);
}

// Each source list is cut short or emptied so that read c (index 2) is past its end. The
// destination's QA list is padded to five entries.
TEST(ContigCopyRead, ListsTheSourceLacksGiveDefaultsAndLongerListsAreCut)
{
    Contig source = ThreeReads();
    source.mQALines.clear();
    source.mReadQualities.mQuals.resize(1);
    source.mReadTrimStart.resize(2);
    source.mReadTrimEnd.clear();
    source.mAlignDir.resize(2);
    Contig dest = MakeContig("D", "AC", {{"d", "AC", 1}});
    dest.mQALines.resize(5, "QA");
    source.CopyRead(dest, "c");
    EXPECT_EQ(dest.mReads.mSeqs.size(), 2u);
    EXPECT_TRUE(dest.mReadQualities.mQuals[1].mValues.empty());
    // The start list was not shortened, so c's start 4 comes through; the direction list was
    // resized to 2, which makes index 2 default to '\0'.
    EXPECT_EQ(dest.mAlignStart[1], 4);
    EXPECT_EQ(dest.mAlignDir[1], '\0');
    // The destination's five QA lines are cut back to one per read. The new read gets an empty
    // line because the source has none.
    EXPECT_EQ(dest.mQALines, (std::vector<std::string>{"QA 1 2 1 2", ""}));
    EXPECT_EQ(dest.mReadTrimStart[1], 0);
    EXPECT_EQ(dest.mReadTrimEnd[1], 0);
}

// An unknown name is expected to print one line on standard output and leave the destination equal
// to its copy taken beforehand.
TEST(ContigCopyRead, MissingNameIsReportedOnStandardOutput)
{
    Contig source = ThreeReads();
    Contig dest = MakeContig("D", "AC", {{"d", "AC", 1}});
    const Contig before = dest;
    Capture capture;
    source.CopyRead(dest, "zz");
    EXPECT_EQ(capture.Out(), "Can't move zz Doesn't exist.\n");
    EXPECT_EQ(capture.Err(), "");
    ExpectSameContig(dest, before);
    // The source's template map keeps its three entries; no empty-name entry is added for a name
    // that is absent.
    EXPECT_EQ(source.mReadTemplateMap.size(), 3u);
}

// g starts at 3 in the right contig, and merging at offset 6 is expected to move it to 3 + 6 = 9
// in both contigs.
TEST(ContigMerge, ShiftsTheOtherReadsAndVotesFromTheOffset)
{
    Contig left = MakeContig("L", "ACGTACGTAC", {{"a", "ACGTACGTAC", 1}});
    Contig right = MakeContig("R", "GGGGG", {{"g", "GGGGG", 3}});
    Capture capture;
    left.MergeContigRight(right, 6);
    // g starts at 9 in both contigs; columns 0..5 keep their characters, 6.. are voted.
    EXPECT_EQ(right.mAlignStart, std::vector<int>{9});
    EXPECT_EQ(left.mAlignStart, (std::vector<int>{1, 9}));
    // Columns 8 and 9 are covered by a (A, C) and g (G, G), which disagree, so they become N.
    // Columns 10 to 12 have only g, so they become G.
    EXPECT_EQ(Text(left.mBases), "ACGTACGTNNGGG");
    EXPECT_EQ(left.mQuality.mValues.size(), 13u);
    EXPECT_EQ(left.mNumPaddedBases, 13);
    EXPECT_EQ(left.mNumReads, 2);
    EXPECT_EQ(left.mNumBaseSeqs, static_cast<int>(left.mBaseSegments.size()));
    // The expected base segments are rebuilt from both reads, and the count field must match the
    // list.
    EXPECT_EQ(editfixtures::Segments(left), "1-10:a 11-13:g ");
    EXPECT_EQ(left.mClipStart, 0);
    EXPECT_EQ(left.mClipEnd, 0);
}

// Read a covers only 4 of the 12 columns; b at offset 2 starts at 3. Its AC meets a's GT in
// columns 2 and 3, so the result is ACNN, cut to 4 columns.
TEST(ContigMerge, CutsToTheRightmostReadAndLeavesColumnsBeyondTheEndNul)
{
    // Reads end before the old consensus end: cut.
    Contig a = MakeContig("A", "ACGTACGTACGT", {{"a", "ACGT", 1}});
    Contig b = MakeContig("B", "AC", {{"b", "AC", 1}});
    a.MergeContigRight(b, 2);
    EXPECT_EQ(Text(a.mBases), "ACNN");
    // An offset beyond the end: the columns between keep NUL and 0.
    Contig c = MakeContig("C", "AC", {{"c", "AC", 1}});
    Contig d = MakeContig("D", "GT", {{"d", "GT", 1}});
    Capture capture;
    c.MergeContigRight(d, 4);
    // c has two columns and d lands at offset 4, so columns 2 and 3 are never written and stay NUL
    // with quality 0.
    EXPECT_EQ(Text(c.mBases), std::string("AC\0\0GT", 6));
    EXPECT_EQ(c.mQuality.mValues, (std::vector<int>{30, 30, 0, 0, 30, 30}));
}

// Merging a contig into itself is expected to leave every member as it was.
TEST(ContigMerge, WithItselfChangesNothing)
{
    Contig a = ThreeReads();
    const Contig before = a;
    a.MergeContigRight(a, 5);
    ExpectSameContig(a, before);
}

// One row of the AddReads table: which overload to call, how many reads, offsets and qualities to
// build, and the exact error text expected on standard error.
struct AddCase
{
    const char* name;
    // Forms 0 and 1 rebuild base segments; forms 2 and 3 keep the segments already present, as the
    // check at the end of the loop shows.
    int form; // 0 AddReads with qualities, 1 AddReads, 2 AddReadsNoBS with dirs, 3 AddReadsNoBS
    int reads;
    int offsets;
    int qualities;
    std::string err;
};

TEST(ContigAddReads, ChecksTheListsAndSetsStartsAndDirections)
{
    // Sizes differ per form. With qualities, an all-empty input passes, but both plain forms
    // reject empty input. A short quality list still reports the offset and read sizes.
    const AddCase cases[] = {
        {"QualitiesOk", 0, 2, 2, 2, ""},
        {"QualitiesShortOffsets", 0, 2, 1, 2, "AddReads ERROR: offset.size=1 Reads.size=2\n"},
        {"QualitiesShortQualities", 0, 2, 2, 1, "AddReads ERROR: offset.size=2 Reads.size=2\n"},
        {"QualitiesAllEmpty", 0, 0, 0, 0, ""},
        {"PlainOk", 1, 2, 2, 0, ""},
        {"PlainEmpty", 1, 0, 0, 0, "AddReads ERROR: offset.size=0 Reads.size=0\n"},
        {"PlainLongOffsets", 1, 1, 2, 0, "AddReads ERROR: offset.size=2 Reads.size=1\n"},
        {"DirsOk", 2, 2, 2, 0, ""},
        {"DirsEmpty", 2, 0, 0, 0, "AddReads ERROR: offset.size=0 Reads.size=0\n"},
        {"NoBSOk", 3, 2, 2, 0, ""},
        {"NoBSShort", 3, 2, 1, 0, "AddReads ERROR: offset.size=1 Reads.size=2\n"},
    };
    for (const AddCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        Contig c = MakeContig("C", "AAAA", {{"a", "AAAA", 1}});
        // A marker segment named zz makes it visible whether the call rebuilt the base segments or
        // kept them.
        c.mBaseSegments = {{1, 1, "zz"}};
        c.mNumBaseSeqs = 1;
        const Contig before = c;
        SequenceVector reads;
        SequenceQualityVector quals;
        for (int j = 0; j < row.reads; ++j)
        {
            Sequence s;
            s.mName = Numbered("n", j);
            s.mBases.assign(5, 'A');
            reads.mSeqs.push_back(s);
        }
        for (int j = 0; j < row.qualities; ++j)
        {
            SequenceQuality q;
            q.mValues.assign(5, 40 + j);
            quals.mQuals.push_back(q);
        }
        std::vector<int> offsets;
        for (int j = 0; j < row.offsets; ++j)
        {
            // Offsets 0, 9, 18 make each read's start easy to tell apart in the checks.
            offsets.push_back(j * 9);
        }
        // Only form 2 reads these directions; 'X' goes in unchanged as the second read's
        // direction.
        std::vector<char> dirs = {'C', 'X'};
        Capture capture;
        switch (row.form)
        {
        case 0:
            c.AddReads(reads, quals, offsets);
            break;
        case 1:
            c.AddReads(reads, offsets);
            break;
        case 2:
            c.AddReadsNoBS(reads, offsets, dirs);
            break;
        default:
            c.AddReadsNoBS(reads, offsets);
            break;
        }
        EXPECT_EQ(capture.Err(), row.err);
        if (!row.err.empty())
        {
            // On any reported error the contig must be untouched, so the other checks are skipped.
            ExpectSameContig(c, before);
            continue;
        }
        const size_t n = 1 + static_cast<size_t>(row.reads);
        EXPECT_EQ(c.mNumReads, static_cast<int>(n));
        ASSERT_EQ(c.mAlignStart.size(), n);
        EXPECT_EQ(c.mAlignDir.size(), n);
        // Only the start, direction, read and (for form 0) quality lists grow. Clip starts, QA
        // lines and the name index keep their single entry.
        EXPECT_EQ(c.mReadTrimStart.size(), 1u);
        EXPECT_EQ(c.mQALines.size(), 1u);
        EXPECT_EQ(c.mReadIdxMap.size(), 1u);
        EXPECT_EQ(c.mReadQualities.mQuals.size(), row.form == 0 ? n : 1u);
        for (int j = 0; j < row.reads; ++j)
        {
            EXPECT_EQ(c.mReads.mSeqs[1 + j].mName, Numbered("n", j));
            // Form 0 stores offset + 1 as the start (offset 9 gives 10); the other forms store the
            // offset itself.
            EXPECT_EQ(c.mAlignStart[1 + j], j * 9 + (row.form == 0 ? 1 : 0));
            EXPECT_EQ(c.mAlignDir[1 + j], row.form == 2 ? dirs[j] : 'U');
            if (row.form == 0)
            {
                EXPECT_EQ(c.mReadQualities.mQuals[1 + j].mValues, std::vector<int>(5, 40 + j));
            }
        }
        EXPECT_EQ(editfixtures::Segments(c), row.form >= 2 ? "1-1:zz " : "1-4:a ");
        EXPECT_EQ(c.mNumBaseSeqs, static_cast<int>(c.mBaseSegments.size()));
    }
}

// Source fields outside the contig comparison are set to values that are not defaults. This shows
// which ones CopyContig carries over (flags, trim end) and which it skips (quality name, label,
// view width).
TEST(ContigCopyContig, AnnouncesEachStageAndKeepsTheDestinationsOwnShiftsAndWidth)
{
    Contig source = ThreeReads();
    source.mQuality.mName = "qname";
    source.mReads.mLabel = "label";
    source.mTemplates = {GoodPair("T1")};
    source.mReadFlags = {'f'};
    source.mBaseSegments = {{1, 10, "a"}};
    source.mClipStart = 2;
    source.mBACTrimEnd = 8;
    source.mShiftMinStart = 5;
    source.mViewWidth = 60;
    Contig dest = MakeContig("D", "GG", {{"d", "GG", 1}, {"e", "GG", 1}, {"f", "G", 2}});
    dest.mShiftMaxStart = 9;
    Capture capture;
    source.CopyContig(dest);
    // Each stage prints a tab-ended label with no newline, in this order.
    EXPECT_EQ(capture.Out(), "copy consensus...\tquality..\tdata struc...\treads...\t");
    EXPECT_EQ(dest.mQuality.mName, "");
    EXPECT_EQ(dest.mReads.mLabel, "");
    EXPECT_EQ(dest.mShiftMinStart, 0);
    EXPECT_EQ(dest.mShiftMaxStart, 9);
    // The destination keeps its own view width (100) instead of taking the source's 60. Its
    // minimum shift becomes 0, not the source's 5, and its maximum shift 9 stays.
    EXPECT_EQ(dest.mViewWidth, 100);
    EXPECT_EQ(dest.mReadFlags, std::vector<char>{'f'});
    EXPECT_EQ(dest.mBACTrimEnd, 8);
    // The two shift fields are set to the source's values by hand, so that the full comparison
    // below covers everything else.
    dest.mShiftMinStart = 5;
    dest.mShiftMaxStart = 0;
    ExpectSameContig(dest, source);
}

// With 300 reads and 150 templates the maps need more buckets than the small contigs use. The
// comparison then proves that the copy keeps both the larger bucket count and the iteration order.
TEST(ContigCopyContig, KeepsTheBucketCountsAndOrderOfTheMaps)
{
    std::vector<editfixtures::ReadSpec> reads;
    for (int i = 0; i < 300; ++i)
    {
        reads.push_back({Numbered("read", i), "ACGT", i, 'U', Numbered("T", i / 2)});
    }
    Contig source = MakeContig("Big", std::string(400, 'A'), reads);
    Contig dest;
    Capture capture;
    source.CopyContig(dest);
    EXPECT_GT(source.mReadIdxMap.bucket_count(), 193u);
    ExpectSameContig(dest, source);
}

// Quality values are set to their own column numbers, so the copied stretch shows exactly which
// source columns came across.
TEST(ContigCopyConsensus, CopiesTheStretchAndCutsAfterIt)
{
    Contig source = MakeContig("S", "ACGTACGTAC", {});
    for (int k = 0; k < 10; ++k)
    {
        source.mQuality.mValues[k] = k;
    }
    Contig c = MakeContig("C", "NNNNNNNNNNNNNNN", {});
    c.mNumPaddedBases = 15;
    // Columns 5 to 9 of the source (CGTAC) go to position 0. The result is cut right after them,
    // while the padded-base count keeps its old 15.
    c.CopyConsensus(0, source, 5, 9);
    EXPECT_EQ(Text(c.mBases), "CGTAC");
    EXPECT_EQ(c.mQuality.mValues, (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(c.mNumPaddedBases, 15);
    // From position 3 with a longer result: extended with NUL and 0 before the stretch.
    Contig d = MakeContig("D", "T", {});
    // Copying columns 0 and 1 to position 3 of a one-column contig leaves columns 1 and 2 as NUL
    // with quality 0.
    d.CopyConsensus(3, source, 0, 1);
    EXPECT_EQ(Text(d.mBases), std::string("T\0\0AC", 5));
    EXPECT_EQ(d.mQuality.mValues, (std::vector<int>{30, 0, 0, 0, 1}));
    // last = first - 1 copies nothing and cuts to the position.
    Contig e = MakeContig("E", "GGGGGG", {});
    // last = 3, first = 4 gives length 0, so the result is just the first two columns.
    e.CopyConsensus(2, source, 4, 3);
    EXPECT_EQ(Text(e.mBases), "GG");
    // A source whose quality ends before its trailing pads gives 0 there.
    Contig padded = MakeContig("P", "AC**", {});
    // Quality covers only AC; the two pads copied after it get quality 0.
    padded.mQuality.mValues = {7, 8};
    Contig f;
    f.CopyConsensus(0, padded, 1, 3);
    EXPECT_EQ(Text(f.mBases), "C**");
    EXPECT_EQ(f.mQuality.mValues, (std::vector<int>{8, 0, 0}));
    // From itself: the stretch as it was before the copy.
    Contig g = MakeContig("G", "ACGTACGTAC", {});
    // The copy reads the source as it stood before writing, so ACGTAC lands whole at column 2 even
    // though source and destination are one object.
    g.CopyConsensus(2, g, 0, 5);
    EXPECT_EQ(Text(g.mBases), "ACACGTAC");
}

TEST(ContigReverseComplement, MirrorsStartsFlipsLettersAndWarns)
{
    // Read c has the direction X so the test can show how a direction other than U or C is
    // flipped: the expected result is C.
    Contig c = MakeContig("C", std::string(100, 'A'),
                          {{"all", std::string(100, 'A'), 1, 'U'},
                           {"a", "AAAAAAAAAC", 1, 'U'},
                           {"b", "AAAA", 50, 'C'},
                           {"c", "AAAAA", 96, 'X'},
                           {"d", "AA", 10, 'U'}});
    c.mQuality.mValues[0] = 7;
    c.mReadQualities.mQuals[1].mValues = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // b loses its quality values and the list is cut to four entries. Both cases produce the two
    // warnings checked below, and neither stops the reversal.
    c.mReadQualities.mQuals[2].mValues.clear();
    c.mReadQualities.mQuals.resize(4);
    c.mReadTrimStart[1] = 2;
    Capture capture;
    c.ReverseComplementContig();
    // The expected starts fit consensus length − start − read length + 2. For a: 100 − 1 − 10 + 2
    // = 91; for c: 100 − 96 − 5 + 2 = 1.
    EXPECT_EQ(c.mAlignStart, (std::vector<int>{1, 91, 48, 1, 90}));
    EXPECT_EQ(c.mAlignDir, (std::vector<char>{'C', 'C', 'U', 'C', 'C'}));
    EXPECT_EQ(Text(c.mReads.mSeqs[1].mBases), "GTTTTTTTTT");
    EXPECT_EQ(c.mReadQualities.mQuals[1].mValues,
              (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(c.mQuality.mValues[99], 7);
    // Clip starts are expected to stay as they were, not to be mirrored.
    EXPECT_EQ(c.mReadTrimStart[1], 2);
    EXPECT_EQ(capture.Err(), "WARNING: b has no quality in RCContig().\n"
                             "WARNING: There are 4 read qualities and 5 reads.\n");
    EXPECT_EQ(c.mNumBaseSeqs, static_cast<int>(c.mBaseSegments.size()));
    EXPECT_FALSE(c.mBaseSegments.empty());
}

// Starts and offsets at the ends of the int range: a shifted or mirrored start keeps its wrapped
// value, and a read outside the contig neither lengthens it nor is read from it.
TEST(ContigEdits, StartsAtTheEndsOfTheIntRangeWrap)
{
    // One capture covers all four blocks, so warnings printed on the way do not reach the test
    // log.
    Capture capture;
    {
        SCOPED_TRACE("AddReads with qualities");
        Contig c = MakeContig("C", "AAAA", {{"a", "AAAA", 1}});
        SequenceVector reads;
        reads.mSeqs.resize(2);
        reads.mSeqs[0].mBases.assign(3, 'A');
        reads.mSeqs[1].mBases.assign(3, 'A');
        SequenceQualityVector quals;
        quals.mQuals.resize(2);
        // With qualities, the start is offset + 1: INT_MAX + 1 wraps to INT_MIN and −1 + 1 gives
        // 0.
        std::vector<int> offsets = {INT_MAX, -1};
        c.AddReads(reads, quals, offsets);
        EXPECT_EQ(c.mAlignStart, (std::vector<int>{1, INT_MIN, 0}));
    }
    {
        SCOPED_TRACE("MergeContigRight");
        Contig left = MakeContig("L", "ACGT", {{"a", "ACGT", 1}});
        Contig right = MakeContig("R", "GG", {{"g", "GG", 5}});
        // g's start 5 plus INT_MAX wraps to INT_MIN + 4. The read then lies outside the left
        // contig, which keeps its four columns and its one segment.
        left.MergeContigRight(right, INT_MAX);
        EXPECT_EQ(right.mAlignStart, std::vector<int>{INT_MIN + 4});
        EXPECT_EQ(left.mAlignStart, (std::vector<int>{1, INT_MIN + 4}));
        EXPECT_EQ(Text(left.mBases), "ACGT");
        EXPECT_EQ(editfixtures::Segments(left), "1-4:a ");
    }
    {
        SCOPED_TRACE("ReverseComplementContig");
        // For length 4 and read length 2, the mirrored start is 4 − INT_MIN − 2 + 2, which wraps
        // to INT_MIN + 4. A second reversal wraps it back.
        Contig c = MakeContig("C", "ACGT", {{"a", "ACGT", 1}, {"low", "AC", INT_MIN}});
        c.ReverseComplementContig();
        EXPECT_EQ(c.mAlignStart, (std::vector<int>{1, INT_MIN + 4}));
        c.ReverseComplementContig();
        EXPECT_EQ(c.mAlignStart, (std::vector<int>{1, INT_MIN}));
    }
    {
        SCOPED_TRACE("RemoveTails");
        // The reads near both ends of the int range fall outside the 10 columns. They are expected
        // to be counted as tails, and the consensus from column 8 on gives way to nothing.
        Contig c = MakeContig(
            "C", std::string(10, 'A'),
            {{"inside", "AAAA", 3}, {"low", "AAAA", INT_MIN + 1}, {"high", "AAAA", INT_MAX}});
        std::vector<std::string> removed;
        c.RemoveTails(2, 8, removed);
        EXPECT_EQ(removed, (std::vector<std::string>{"low", "high"}));
        EXPECT_EQ(Text(c.mBases), std::string(8, 'A'));
    }
}

// The stretch of CopyConsensus is cut to the columns of the new consensus, whatever range the
// caller gives; a length past the int range wraps, and a negative one leaves no column.
TEST(ContigCopyConsensus, RangesAtTheEndsOfTheIntRange)
{
    // Each row gives a target position and a source range. The expected consensus is the untouched
    // prefix of GGGGG plus whatever part of the stretch fits at or after column 0.
    Contig source = MakeContig("S", "ACGTACGTAC", {});
    struct Row
    {
        const char* name;
        int position, first, last;
        std::string bases;
    };
    // Length is last − first + 1. For INT_MIN..INT_MAX that is 2^32, which wraps to 0, so only the
    // two columns before position 2 remain. For 0..INT_MAX it wraps negative, leaving nothing.
    const Row rows[] = {
        {"length past the greatest int", INT_MAX, INT_MIN, INT_MIN + 2, ""},
        {"range at the top of the int range", -5, INT_MAX - 2, INT_MAX, ""},
        {"the whole int range wraps to two columns", 2, INT_MIN, INT_MAX, "GG"},
        {"up to the greatest int", 0, 0, INT_MAX, ""},
        {"from before the contig", -3, 0, 6, "TACG"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = MakeContig("C", "GGGGG", {});
        c.CopyConsensus(row.position, source, row.first, row.last);
        EXPECT_EQ(Text(c.mBases), row.bases);
        EXPECT_EQ(c.mQuality.mValues.size(), row.bases.size());
    }
}

// A fixed seed makes every round repeatable. The trace names the seed and round so a failure can
// be rerun.
TEST(ContigReverseComplement, TwiceRestoresTheContig)
{
    std::mt19937 rng(1301);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE("seed 1301 round " + std::to_string(round));
        Contig c = editfixtures::RandomContig(rng, 60, 12);
        // The quality lists are brought into step with the reads and consensus before the
        // reversal. Otherwise the first reversal's warnings and padding would stop the second one
        // from undoing it.
        c.mReadQualities.mQuals.resize(c.mReads.mSeqs.size());
        c.mQuality.mValues.resize(c.mBases.size());
        for (size_t i = 0; i < c.mAlignDir.size(); ++i)
        {
            // Only U and C are used; a random direction such as X would become C and then U, not
            // return to X.
            c.mAlignDir[i] = i % 2 ? 'U' : 'C';
        }
        const Contig before = c;
        Capture capture;
        c.ReverseComplementContig();
        c.ReverseComplementContig();
        // Base segments are rebuilt by the reversal, so they are copied back and excluded from the
        // comparison.
        c.mBaseSegments = before.mBaseSegments;
        c.mNumBaseSeqs = before.mNumBaseSeqs;
        ExpectSameContig(c, before);
    }
}

TEST(ContigReverseComplement, ShortQualityIsExtendedBeforeTheReversal)
{
    // Quality has 3 values for 5 columns; it is expected to be padded with zeros to 5 and then
    // reversed, giving 0 0 30 20 10.
    Contig c = MakeContig("C", "ACG**", {{"a", "ACG", 1}});
    c.mQuality.mValues = {10, 20, 30};
    Capture capture;
    c.ReverseComplementContig();
    EXPECT_EQ(Text(c.mBases), "**CGT");
    EXPECT_EQ(c.mQuality.mValues, (std::vector<int>{0, 0, 30, 20, 10}));
}

TEST(ContigRemoveRead, MiddleOfThreeKeepsTheOthersInStep)
{
    Contig c = ThreeReads();
    c.mReadQualities.mQuals[2].mValues = {9, 9, 9, 9};
    // Distinct per-read values in each list show that the entry for index 1 is dropped and index 2
    // moves down.
    c.mReadTrimStart = {0, 1, 2};
    c.mQALines = {"qa", "qb", "qc"};
    c.mBaseSegments = {{1, 10, "a"}};
    c.mNumBaseSeqs = 1;
    c.mTemplates = {GoodPair("T1")};
    const std::string consensus = Text(c.mBases);
    Capture capture;
    c.RemoveRead("b");
    EXPECT_EQ(capture.Err(), "");
    EXPECT_EQ(editfixtures::Reads(c).substr(0, 2), "a|");
    EXPECT_EQ(c.mReads.mSeqs[1].mName, "c");
    EXPECT_EQ(c.mReadIdxMap["a"], 0);
    EXPECT_EQ(c.mReadIdxMap["c"], 1);
    EXPECT_EQ(c.mReadIdxMap.size(), 2u);
    EXPECT_EQ(c.mReadQualities.mQuals[1].mValues, (std::vector<int>{9, 9, 9, 9}));
    EXPECT_EQ(c.mAlignStart, (std::vector<int>{1, 4}));
    EXPECT_EQ(c.mAlignDir, (std::vector<char>{'U', 'U'}));
    EXPECT_EQ(c.mReadTrimStart, (std::vector<int>{0, 2}));
    EXPECT_EQ(c.mQALines, (std::vector<std::string>{"qa", "qc"}));
    EXPECT_EQ(c.mNumReads, 2);
    EXPECT_TRUE(c.mBaseSegments.empty());
    // The segment list is cleared, but its count field keeps the old 1, and the template cache is
    // left alone.
    EXPECT_EQ(c.mNumBaseSeqs, 1);
    EXPECT_EQ(c.mTemplates.size(), 1u);
    EXPECT_EQ(Text(c.mBases), consensus);
    // The template maps follow the new indexes.
    EXPECT_EQ(c.mTemplateReadMap.count("T1"), 2u);
    EXPECT_EQ(c.mTemplateReadMap.count("T2"), 0u);
    EXPECT_EQ(c.mReadDirectionMap[1], 1);
}

TEST(ContigRemoveRead, RefusesMissingNamesAndStaleIndexes)
{
    Contig c = ThreeReads();
    c.mQALines.clear();
    Capture capture;
    const Contig before = c;
    c.RemoveRead("zz");
    ExpectSameContig(c, before);
    // An index entry equal to the read count (3) points past the reads. RemoveRead is expected to
    // report it and change nothing.
    c.mReadIdxMap["ghost"] = 3;
    const Contig stale = c;
    c.RemoveRead("ghost");
    ExpectSameContig(c, stale);
    EXPECT_EQ(capture.Err(), "Can't remove zz Not in index.\n"
                             "ERROR: Remove rIdx =3 mReads.size=3\n");
    // Without stored QA lines the list stays empty.
    c.RemoveRead("a");
    EXPECT_TRUE(c.mQALines.empty());
    EXPECT_EQ(c.mReads.mSeqs.size(), 2u);
}

TEST(ContigRemoveRead, DuplicateNameRemovesTheLaterRead)
{
    // Two reads share the name a. The test expects removal to take the later one (TT) and leave
    // the name pointing at index 0.
    Contig c = MakeContig("C", "ACGTACGT", {{"a", "AC", 1}, {"b", "GT", 3}, {"a", "TT", 5}});
    c.RemoveRead("a");
    ASSERT_EQ(c.mReads.mSeqs.size(), 2u);
    EXPECT_EQ(Text(c.mReads.mSeqs[0].mBases), "AC");
    EXPECT_EQ(c.mReadIdxMap["a"], 0);
}

TEST(ContigRemoveTails, BothSidesWithAndWithoutGoodMates)
{
    // Consensus 30 columns; left = 5, right = 24.
    Contig c = MakeContig("C", std::string(30, 'A'),
                          {{"edge", "AAAAA", 5},              // start == left: left tail
                           {"inside", "AAAAA", 6},            // start == left + 1: not a tail
                           {"both", std::string(28, 'A'), 2}, // both sides, no mate: once
                           {"mated", "AAAA", 1, 'U', "TG"},   // left tail with a good mate
                           {"rightend", "AAAAA", 21},         // last character at column 24
                           {"short", "AAAA", 21},             // ends at column 23: kept
                           {"beyond", "AAA", 28}});           // wholly right of right
    // Only TG is a good pair, so mated, a left tail, is kept.
    c.mTemplates = {GoodPair("TG")};
    // The removed list already holds one name; RemoveTails is expected to append, not replace.
    std::vector<std::string> removed = {"earlier"};
    Capture capture;
    c.RemoveTails(5, 24, removed);
    EXPECT_EQ(removed, (std::vector<std::string>{"earlier", "edge", "both", "rightend", "beyond"}));
    std::vector<std::string> kept;
    for (const Sequence& r : c.mReads.mSeqs)
    {
        kept.push_back(r.mName);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"inside", "mated", "short"}));
    EXPECT_EQ(c.mNumReads, 3);
    // Columns from 24 on are voted again (uncovered ones become pads and are trimmed); the left
    // part keeps its old characters.
    EXPECT_EQ(Text(c.mBases), std::string(24, 'A'));
    EXPECT_EQ(c.mNumPaddedBases, 24);
    EXPECT_EQ(c.mQuality.mValues.size(), 24u);
    EXPECT_EQ(capture.Err(), "");
}

// The literal removal: every tail read checked against the template cache one by one, removed
// with one RemoveRead each.
void RemoveTailsOneByOne(Contig& c, int left, int right, std::vector<std::string>& removed)
{
    // Names are collected first and removed afterwards, so the indexes used while scanning stay
    // valid until every tail is found.
    std::vector<std::string> names;
    for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
    {
        const Sequence& read = c.mReads.mSeqs[i];
        const int start = c.mAlignStart[i];
        // start ≤ left makes left − start + 1 at least 1. A read running past right has fewer than
        // its length columns up to right: start 21, length 5, right 24 gives 4 < 5.
        const bool tail =
            left - start + 1 >= 1 || right - start + 1 < static_cast<int>(read.mBases.size());
        bool good = false;
        if (c.mReadTemplateMap.find(read.mName) != c.mReadTemplateMap.end())
        {
            const std::string t = c.mReadTemplateMap.find(read.mName)->second;
            for (const TemplateInfo& info : c.mTemplates)
            {
                if (info.mName == t)
                {
                    // The first cache entry with the template's name decides; a read whose
                    // template is missing from the cache counts as not good.
                    good = info.mIsPaired && info.mIsGood;
                    break;
                }
            }
        }
        // A duplicate name is queued once, since one RemoveRead per name removes the read the name
        // index points to.
        if (tail && !good && std::find(names.begin(), names.end(), read.mName) == names.end())
        {
            names.push_back(read.mName);
        }
    }
    for (const std::string& name : names)
    {
        c.RemoveRead(name);
        removed.push_back(name);
    }
    // Only the columns from right to the end are voted again; the left part keeps its characters.
    // Trailing pads that were left uncovered are then cut.
    c.ComputeConsensus(right, static_cast<int>(c.mBases.size()) - 1);
    c.TrimPadTail();
}

TEST(ContigRemoveTails, BulkRemovalMatchesOneByOne)
{
    std::mt19937 rng(4111);
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE("seed 4111 round " + std::to_string(round));
        const int length = 40 + round * 3;
        Contig c = editfixtures::RandomContig(rng, length, 10 + round * 4);
        // Every fifth round replaces the name index with one correct-looking entry and one past
        // the reads. This checks that RemoveTails and the helper handle stale indexes the same
        // way.
        if (round % 5 == 1)
        {
            // Stale maps: the first removal acts on them as they stand.
            c.mReadIdxMap.clear();
            c.mReadIdxMap["r1"] = 0;
            c.mReadIdxMap["r2"] = static_cast<int>(c.mReads.mSeqs.size()) + 3;
        }
        const int left = std::uniform_int_distribution<int>(-5, length / 2)(rng);
        const int right = std::uniform_int_distribution<int>(length / 2, length + 5)(rng);
        Contig expected = c;
        std::vector<std::string> expectedRemoved = {"x"};
        std::string expectedErr;
        {
            Capture capture;
            RemoveTailsOneByOne(expected, left, right, expectedRemoved);
            // Standard error and standard output are joined with a bar, so messages moving from
            // one stream to the other would still show up as a difference.
            expectedErr = capture.Err() + "|" + capture.Out();
        }
        std::vector<std::string> removed = {"x"};
        Capture capture;
        c.RemoveTails(left, right, removed);
        EXPECT_EQ(removed, expectedRemoved);
        EXPECT_EQ(capture.Err() + "|" + capture.Out(), expectedErr);
        ExpectSameContig(c, expected);
    }
}

TEST(ContigRemoveReads, RunsOfNamesMatchOneRemoveReadEach)
{
    std::mt19937 rng(4112);
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE("seed 4112 round " + std::to_string(round));
        Contig c = editfixtures::RandomContig(rng, 50, 8 + round * 2);
        // Every fourth round leaves the index with only a wrong entry for r0, so the removals act
        // on a stale map.
        if (round % 4 == 2)
        {
            c.mReadIdxMap.clear();
            c.mReadIdxMap["r0"] = 1;
        }
        // Names present and absent, some repeated.
        std::vector<std::string> names;
        // Names are drawn from a range a few past the read count, so some are absent and some
        // repeat.
        const int count = std::uniform_int_distribution<int>(0, 2 + round)(rng);
        for (int j = 0; j < count; ++j)
        {
            names.push_back(
                Numbered("r", std::uniform_int_distribution<int>(
                                  0, static_cast<int>(c.mReads.mSeqs.size()) + 4)(rng)));
        }
        Contig expected = c;
        std::vector<std::string> expectedRemoved;
        std::string expectedErr;
        {
            Capture capture;
            for (const std::string& name : names)
            {
                expected.RemoveRead(name);
                expectedRemoved.push_back(name);
            }
            expectedErr = capture.Err();
        }
        std::vector<std::string> removed;
        Capture capture;
        // The whole run of names is expected to give the same removed list, messages and contig as
        // one RemoveRead per name in order.
        RemoveReadsInTurn(c, names, &removed);
        EXPECT_EQ(removed, expectedRemoved);
        EXPECT_EQ(capture.Err(), expectedErr);
        ExpectSameContig(c, expected);
    }
}

TEST(ContigTrimPadTail, CutsTrailingPadsAndSizesTheQuality)
{
    struct Row
    {
        const char* name;
        std::string bases;
        std::vector<int> quality;
        int counted;
        std::string wantBases;
        std::vector<int> wantQuality;
        int wantCounted;
    };
    // The quality list is resized to the new length only when pads are cut (NoPad keeps its two
    // values). The padded-base count is set from the new length in the same case; Empty keeps 9.
    const Row rows[] = {
        {"TwoPads", "AC**", {30, 40, 0, 0}, 4, "AC", {30, 40}, 2},
        {"NoPad", "ACG", {1, 2}, 7, "ACG", {1, 2}, 7},
        {"ShortQualityGrows", "ACGT*", {5}, 5, "ACGT", {5, 0, 0, 0}, 4},
        {"InnerPadsStay", "A*C**", {1, 2, 3, 4, 5}, 5, "A*C", {1, 2, 3}, 3},
        {"OnlyPads", "***", {1, 2, 3}, 3, "", {}, 0},
        {"Empty", "", {}, 9, "", {}, 9},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = MakeContig("C", row.bases, {{"a", "A", 1}});
        c.mQuality.mValues = row.quality;
        c.mNumPaddedBases = row.counted;
        c.mBaseSegments = {{1, 1, "a"}};
        c.TrimPadTail();
        EXPECT_EQ(Text(c.mBases), row.wantBases);
        EXPECT_EQ(c.mQuality.mValues, row.wantQuality);
        EXPECT_EQ(c.mNumPaddedBases, row.wantCounted);
        // Trimming leaves the base segments alone even when the consensus becomes empty.
        EXPECT_EQ(c.mBaseSegments.size(), 1u);
    }
}

TEST(AceFileRemoveContig, ShiftsLaterContigsAndLowersTheCounts)
{
    AceFile ace;
    ace.mContigs = {ThreeReads(), MakeContig("C2", "AC", {{"x", "AC", 1}}),
                    MakeContig("C3", "GT", {{"y", "GT", 1}, {"z", "G", 1}})};
    // The first contig claims 99 reads, but the file count is expected to drop by its 3 listed
    // reads (6 to 3).
    ace.mContigs[0].mNumReads = 99;
    ace.mContigQualities.mQuals.resize(2);
    ace.mContigQualities.mQuals[1].mName = "q2";
    ace.mNumReads = 6;
    ace.mNumContigs = 3;
    // The read-to-contig map and the contig statistic are set so the test can show that
    // RemoveContig does not update them.
    ace.mReadContigMap.insert("x", 1);
    ace.mStatContigs = 5;
    ace.RemoveContig(0);
    ASSERT_EQ(ace.mContigs.size(), 2u);
    EXPECT_EQ(ace.mContigs[0].mName, "C2");
    EXPECT_EQ(ace.mContigs[1].mName, "C3");
    EXPECT_EQ(ace.mContigQualities.mQuals.size(), 1u);
    EXPECT_EQ(ace.mContigQualities.mQuals[0].mName, "q2");
    EXPECT_EQ(ace.mNumReads, 3);
    EXPECT_EQ(ace.mNumContigs, 2);
    EXPECT_EQ(ace.mReadContigMap.find("x")->second, 1);
    EXPECT_EQ(ace.mStatContigs, 5);
    // A contig past the end of the quality list.
    ace.RemoveContig(1);
    EXPECT_EQ(ace.mContigQualities.mQuals.size(), 1u);
    EXPECT_EQ(ace.mNumReads, 1);
}

TEST(AceFilePrefixContigs, PrefixesEveryName)
{
    AceFile ace;
    ace.mContigs.resize(2);
    ace.mContigs[0].mName = "Contig7";
    // An empty name becomes the prefix alone.
    ace.mContigs[1].mName = "";
    ace.PrefixContigs("x");
    EXPECT_EQ(ace.mContigs[0].mName, "xContig7");
    EXPECT_EQ(ace.mContigs[1].mName, "x");
}

TEST(AceFileCleanInitFromContigs, RebuildsTheReadIndexAndStatisticsAfterARemoval)
{
    AceFile ace;
    ace.mContigs = {ThreeReads(), MakeContig("C2", "ACGTA", {{"x", "AC", 1}}),
                    MakeContig("C3", "GT", {{"y", "GT", 1}})};
    ace.BuildReadHash();
    ace.ComputeAllContigStats();
    // Total length is the sum of consensus lengths: 10 + 5 + 2 = 17.
    EXPECT_EQ(ace.mTotalLength, 17);
    ace.RemoveContig(0);
    // Stale until the rebuild.
    EXPECT_EQ(ace.mReadContigMap.find("x")->second, 1);
    EXPECT_EQ(ace.mTotalLength, 17);
    // After the rebuild x and y move to indexes 0 and 1, a's entry is gone, and the lengths become
    // 5 + 2 = 7 with a maximum of 5.
    ace.CleanInitFromContigs();
    EXPECT_EQ(ace.mReadContigMap.find("x")->second, 0);
    EXPECT_EQ(ace.mReadContigMap.find("y")->second, 1);
    EXPECT_EQ(ace.mReadContigMap.find("a"), ace.mReadContigMap.end());
    EXPECT_EQ(ace.mTotalLength, 7);
    EXPECT_EQ(ace.mMaxLength, 5);
}

} // namespace
