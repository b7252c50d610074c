// Tests of quality records, the sequence and quality collections and their statistics.
#include "foundation/Sequence.h"
#include "foundation/tests/SequenceFixtures.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Sets the public fields directly; the name and description default to empty.
SequenceQuality MakeQuality(const std::vector<int>& values, const std::string& name = "",
                            const std::string& desc = "")
{
    SequenceQuality q;
    q.mValues = values;
    q.mName = name;
    q.mDescription = desc;
    return q;
}

// Builds one sequence of 'A's per length, so only the lengths matter to the statistics below.
SequenceVector WithLengths(const std::vector<int>& lengths)
{
    SequenceVector v;
    for (int length : lengths)
    {
        v.AddSequence(Make(std::string(static_cast<size_t>(length), 'A')));
    }
    return v;
}

// The header is '>', the name, a space and the description. Each value is followed by a space, and
// a record without values still ends its empty line.
TEST(SequenceQualityPrint, HeaderAndValues)
{
    std::ostringstream out;
    MakeQuality({20, 30}, "r1", "d").Print(out);
    EXPECT_EQ(out.str(), ">r1 d\n20 30 \n");

    std::ostringstream one;
    MakeQuality({7}, "r1", "").Print(one);
    EXPECT_EQ(one.str(), ">r1 \n7 \n");

    std::ostringstream none;
    MakeQuality({}, "r2", "x y").Print(none);
    EXPECT_EQ(none.str(), ">r2 x y\n\n");

    std::ostringstream negative;
    MakeQuality({-1, 0, 99}, "n", "").Print(negative);
    EXPECT_EQ(negative.str(), ">n \n-1 0 99 \n");
}

// Expected size: a header of 5, then 120 values of three bytes each. These fall in lines of 51, 50
// and 19, giving 3 line ends. Then come 4 bytes for the header of b and 1 for its empty line. An
// empty mFlushedAt means Print never flushed.
TEST(SequenceQualityPrint, NothingIsFlushed)
{
    FlushRecorder recorder;
    std::ostream out(&recorder);
    SequenceQualityVector v;
    v.AddQuality(MakeQuality(std::vector<int>(120, 30), "a", "d"));
    v.AddQuality(MakeQuality({}, "b", ""));
    v.Print(out);
    EXPECT_TRUE(recorder.mFlushedAt.empty());
    EXPECT_EQ(recorder.str().size(), 5 + 120 * 3 + 3 + 4 + 1);
}

// The first line holds 51 values and later lines hold 50, so a break follows every value whose
// index is a positive multiple of 50. When that value is the last, as with 51 or 101 values, the
// final line end is not doubled.
TEST(SequenceQualityPrint, LineBreaks)
{
    // Values are their own index; each row lists how many values every line holds.
    const struct
    {
        int count;
        std::vector<int> lines;
    } cases[] = {
        {0, {0}},
        {1, {1}},
        {2, {2}},
        {50, {50}},
        {51, {51}},
        {52, {51, 1}},
        {100, {51, 49}},
        {101, {51, 50}},
        {102, {51, 50, 1}},
        {151, {51, 50, 50}},
        {152, {51, 50, 50, 1}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.count);
        std::vector<int> values;
        std::string expected = ">q c\n";
        for (int line : row.lines)
        {
            for (int i = 0; i < line; i++)
            {
                expected += std::to_string(values.size()) + " ";
                values.push_back(static_cast<int>(values.size()));
            }
            expected += "\n";
        }
        ASSERT_EQ(values.size(), static_cast<size_t>(row.count));
        std::ostringstream out;
        MakeQuality(values, "q", "c").Print(out);
        EXPECT_EQ(out.str(), expected);
    }
}

TEST(SequenceQualityPrint, LongRecordWrittenWhole)
{
    SequenceQuality q = MakeQuality(std::vector<int>(100001, 40), "c", "");
    std::ostringstream out;
    q.Print(out);
    const std::string text = out.str();
    // 100001 values of "40 " and 2000 line ends, after the values 50, 100, ..., 100000.
    EXPECT_EQ(text.size(), 4 + 100001 * 3 + 2000);
    EXPECT_EQ(text.substr(text.size() - 4), "40 \n");
}

// CountPhred20 counts values of 20 or more. FindPhred20(start) gives the first such index at or
// after start, or the last index when none is found or start is out of range. In {19, 20, 40},
// start -1 and start 3 both give 2, and an empty record gives -1.
TEST(SequenceQualityOps, CountsAndSearches)
{
    const struct
    {
        const char* name;
        std::vector<int> values;
        int count;
        std::vector<std::pair<int, int>> find;  // start, FindPhred20
        std::vector<std::pair<int, int>> rfind; // start, RFindPhred20
        int rfindAll;
    } cases[] = {
        {"Mixed", {19, 20, 40}, 2, {{0, 1}, {2, 2}, {-1, 2}, {3, 2}}, {{0, 0}, {1, 1}, {2, 2}}, 2},
        {"FirstGood", {5, 25, 30}, 2, {{0, 1}, {2, 2}}, {{0, 0}, {1, 1}, {-1, 0}}, 2},
        {"NoneGood", {5, 6}, 0, {{0, 1}, {1, 1}}, {{1, 0}, {0, 0}}, 0},
        {"GoodAtStartOnly", {25, 5, 6}, 1, {{1, 2}, {0, 0}}, {{2, 0}, {-3, 0}}, 0},
        {"Empty", {}, 0, {{0, -1}, {-1, -1}}, {{-1, 0}}, 0},
        {"GoodInMiddle", {1, 2, 20, 3, 4}, 1, {{3, 4}, {2, 2}}, {{4, 2}, {1, 0}, {9, 2}}, 2},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const SequenceQuality q = MakeQuality(row.values);
        EXPECT_EQ(q.CountPhred20(), row.count);
        for (auto [start, expected] : row.find)
        {
            EXPECT_EQ(q.FindPhred20(start), expected) << "start " << start;
        }
        // RFindPhred20(start) gives the last good index at or before start, or 0 when there is
        // none. A start past the end searches from the last element, so start 9 in {1, 2, 20, 3,
        // 4} gives 2. With no argument it searches the whole record.
        for (auto [start, expected] : row.rfind)
        {
            EXPECT_EQ(q.RFindPhred20(start), expected) << "start " << start;
        }
        EXPECT_EQ(q.RFindPhred20(), row.rfindAll);
    }
}

// Trim zeroes the values at indices up to left and from right on, keeping the length. Left 0 and
// right 2 on four values leave only index 1; left INT_MAX or right 0 zero them all.
TEST(SequenceQualityOps, Editing)
{
    const struct
    {
        const char* name;
        int left;
        int right;
        std::vector<int> after;
    } trims[] = {
        {"BothEnds", 0, 2, {0, 30, 0, 0}},           {"Nothing", -1, 4, {30, 30, 30, 30}},
        {"LeftPastEnd", 9, -1, {0, 0, 0, 0}},        {"RightFromStart", -1, 0, {0, 0, 0, 0}},
        {"LeftGreatest", INT_MAX, -1, {0, 0, 0, 0}},
    };
    for (const auto& row : trims)
    {
        SCOPED_TRACE(row.name);
        SequenceQuality q = MakeQuality({30, 30, 30, 30});
        q.Trim(row.left, row.right);
        EXPECT_EQ(q.mValues, row.after);
    }

    SequenceQuality q = MakeQuality({1, 2, 3}, "n", "d");
    q.Reverse();
    EXPECT_EQ(q.mValues, (std::vector<int>{3, 2, 1}));
    // Concatenate appends only the values; the name and description stay. Appending the record to
    // itself doubles it.
    q.Concatenate(MakeQuality({9}, "other", "x"));
    EXPECT_EQ(q.mValues, (std::vector<int>{3, 2, 1, 9}));
    q.Concatenate(q);
    EXPECT_EQ(q.mValues, (std::vector<int>{3, 2, 1, 9, 3, 2, 1, 9}));
    EXPECT_EQ(q.mName, "n");
    EXPECT_EQ(q.mDescription, "d");
}

TEST(SequenceVectorGrowth, GrowAddAndSubSequences)
{
    SequenceVector v;
    v.GrowVec();
    ASSERT_EQ(v.mSeqs.size(), 1u);
    EXPECT_EQ(v.mSeqs[0].mDescription, "Empty");
    EXPECT_EQ(v.mSeqs[0].mName, "");
    EXPECT_TRUE(v.mSeqs[0].mBases.empty());
    EXPECT_EQ(v.mLabel, "");

    Sequence s = Make("AC*T", "r1", "d");
    // After AddSequence, the element keeps its bases, name and description, but its mapping
    // vectors are empty even though they were computed here.
    s.ComputeDepadded2Padded();
    v.AddSequence(s);
    EXPECT_EQ(Bases(v.mSeqs[1]), "AC*T");
    EXPECT_EQ(v.mSeqs[1].mName, "r1");
    EXPECT_EQ(v.mSeqs[1].mDescription, "d");
    EXPECT_TRUE(v.mSeqs[1].mPadded2Depadded.empty());
    EXPECT_TRUE(v.mSeqs[1].mDepadded2Padded.empty());

    // Adding an element of the collection itself, also when the collection must grow.
    for (int i = 0; i < 20; i++)
    {
        v.AddSequence(v.mSeqs[1]);
    }
    EXPECT_EQ(Bases(v.mSeqs.back()), "AC*T");
    EXPECT_EQ(v.mSeqs.back().mName, "r1");

    // AddSubSequence takes bases start to end inclusive, clamped to the source's bounds. It
    // appends [start,end] to the description, with the values as given. So -2 and 9 give all of
    // ACGT, while 4 to 4, or an end below the start, give nothing.
    const struct
    {
        const char* name;
        int start;
        int end;
        std::string bases;
        std::string description;
    } cases[] = {
        {"ClampedBothEnds", -2, 9, "ACGT", "d[-2,9]"},
        {"EndBeforeStart", 3, 1, "", "d[3,1]"},
        {"Inside", 1, 2, "CG", "d[1,2]"},
        {"NegativeEnd", -3, -1, "", "d[-3,-1]"},
        {"PastEnd", 4, 4, "", "d[4,4]"},
    };
    const Sequence source = Make("ACGT", "s1", "d");
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        SequenceVector pieces;
        pieces.AddSubSequence(source, row.start, row.end);
        ASSERT_EQ(pieces.mSeqs.size(), 1u);
        EXPECT_EQ(Bases(pieces.mSeqs[0]), row.bases);
        EXPECT_EQ(pieces.mSeqs[0].mDescription, row.description);
        EXPECT_EQ(pieces.mSeqs[0].mName, "s1");
    }

    SequenceVector own;
    own.AddSequence(Make("ACGTACGT", "x", "y"));
    for (int i = 0; i < 10; i++)
    {
        // Bases 2 through 4 of ACGTACGT are GTA. Taking them ten times from the collection's own
        // first element checks that the source stays intact.
        own.AddSubSequence(own.mSeqs[0], 2, 4);
    }
    EXPECT_EQ(Bases(own.mSeqs.back()), "GTA");
    EXPECT_EQ(own.mSeqs.back().mDescription, "y[2,4]");
}

// N50 sorts the lengths from the longest and returns the one at which the running sum first
// reaches half the total. For 1, 10, 3, 2, 8, 6 the total is 30, and 10 + 8 = 18 passes 15, giving
// 8. No bases, or no elements, give 0.
TEST(SequenceVectorStatistics, LengthsAndN50)
{
    const struct
    {
        const char* name;
        std::vector<int> lengths;
        int n50;
        int total;
        int max;
    } cases[] = {
        {"HalfReachedByLargest", {2, 3, 5}, 5, 10, 5},
        {"Ties", {4, 4, 1, 1}, 4, 10, 4},
        {"One", {7}, 7, 7, 7},
        {"HalfTruncated", {1, 2}, 2, 3, 2},
        {"Unsorted", {1, 10, 3, 2, 8, 6}, 8, 30, 10},
        {"SecondLargest", {5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4}, 4, 19, 5},
        {"AllEmpty", {0, 0}, 0, 0, 0},
        {"Empty", {}, 0, 0, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const SequenceVector v = WithLengths(row.lengths);
        EXPECT_EQ(v.N50(), row.n50);
        EXPECT_EQ(v.TotalBases(), row.total);
        EXPECT_EQ(v.MaxSize(), row.max);
    }

    // Pads count as length; sizes are appended to what the caller holds and all of it sorted.
    SequenceVector v;
    v.AddSequence(Make("A*"));
    v.AddSequence(Make("-----"));
    std::vector<int> sizes = {3, 9};
    // Pads and dashes count as bases, so the lengths are 2 and 5. Together with the caller's 3 and
    // 9, the whole vector comes back longest first.
    v.GetSortedSizes(sizes);
    EXPECT_EQ(sizes, (std::vector<int>{9, 5, 3, 2}));
    // lt_myint is true when the first value is larger, the order that puts long sizes first.
    EXPECT_TRUE(lt_myint(2, 1));
    EXPECT_FALSE(lt_myint(1, 1));
}

// SizeStats gives the mean and the variance over n - 1. For 1, 2, 3, 4 the mean is 2.5 and the
// squared deviations sum to 5, so the variance is 5/3.
TEST(SequenceVectorStatistics, SizeStats)
{
    const struct
    {
        const char* name;
        std::vector<int> lengths;
        float mean;
        float variance;
    } cases[] = {
        {"Two", {2, 4}, 3.0f, 2.0f},
        {"Four", {1, 2, 3, 4}, 2.5f, static_cast<float>(5.0 / 3.0)},
        {"Equal", {6, 6, 6}, 6.0f, 0.0f},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        float mean = -1;
        float variance = -1;
        WithLengths(row.lengths).SizeStats(mean, variance);
        EXPECT_FLOAT_EQ(mean, row.mean);
        EXPECT_FLOAT_EQ(variance, row.variance);
    }

    float mean = 0;
    float variance = 0;
    // With no elements the mean is a NaN and the variance a negative zero, matching 0 divided by n
    // - 1 = -1. With one element the variance is again a NaN.
    SequenceVector().SizeStats(mean, variance);
    EXPECT_TRUE(isnan(mean));
    EXPECT_EQ(variance, 0.0f);
    EXPECT_TRUE(signbit(variance));

    WithLengths({7}).SizeStats(mean, variance);
    EXPECT_EQ(mean, 7.0f);
    EXPECT_TRUE(isnan(variance));

    // A contig longer than a float holds exactly: each length meets the stored mean as a float,
    // so one element still gives a NaN variance and two equal lengths vary by 0.
    SequenceVector contigs;
    contigs.GrowVec();
    // 16777217 bases, one past the largest integer a float holds exactly, give a stored mean of
    // 16777216.
    contigs.mSeqs[0].mBases.assign(16777217, 'A');
    contigs.SizeStats(mean, variance);
    EXPECT_EQ(mean, 16777216.0f);
    EXPECT_TRUE(isnan(variance));
    contigs.GrowVec();
    contigs.mSeqs[1].mBases = contigs.mSeqs[0].mBases;
    contigs.SizeStats(mean, variance);
    EXPECT_EQ(mean, 16777216.0f);
    EXPECT_EQ(variance, 0.0f);
}

// Phred20Stats applies the same mean and n - 1 variance to each record's count of values of 20 or
// more. Zero and one record give the same NaN and negative-zero results.
TEST(SequenceQualityVectorStatistics, Phred20TotalAndStats)
{
    SequenceQualityVector v;
    float mean = 0;
    float variance = 0;
    v.Phred20Stats(mean, variance);
    EXPECT_EQ(v.Phred20Total(), 0);
    EXPECT_TRUE(isnan(mean));
    EXPECT_EQ(variance, 0.0f);
    EXPECT_TRUE(signbit(variance));

    v.AddQuality(MakeQuality({20, 5, 40}, "a", "da"));
    v.Phred20Stats(mean, variance);
    EXPECT_EQ(mean, 2.0f);
    EXPECT_TRUE(isnan(variance));

    // One count past a float's exact range is still a single value with a NaN variance.
    SequenceQualityVector consensus;
    consensus.GrowVec();
    consensus.mQuals[0].mValues.assign(16777217, 20);
    consensus.Phred20Stats(mean, variance);
    EXPECT_EQ(mean, 16777216.0f);
    EXPECT_TRUE(isnan(variance));

    v.AddQuality(MakeQuality({1, 19}, "b", ""));
    v.GrowVec();
    // AddQuality of the collection's own first record copies its name, description and values
    // whole, as checked at index 3 below.
    v.AddQuality(v.mQuals[0]);
    // Counts 2, 0, 0, 2.
    EXPECT_EQ(v.Phred20Total(), 4);
    v.Phred20Stats(mean, variance);
    EXPECT_FLOAT_EQ(mean, 1.0f);
    EXPECT_FLOAT_EQ(variance, 4.0f / 3.0f);
    ASSERT_EQ(v.mQuals.size(), 4u);
    EXPECT_EQ(v.mQuals[2].mName, "");
    EXPECT_EQ(v.mQuals[2].mDescription, "");
    EXPECT_EQ(v.mQuals[3].mName, "a");
    EXPECT_EQ(v.mQuals[3].mDescription, "da");
    EXPECT_EQ(v.mQuals[3].mValues, (std::vector<int>{20, 5, 40}));

    std::ostringstream out;
    v.Print(out);
    // The element from GrowVec prints as '> ' followed by an empty value line.
    EXPECT_EQ(out.str(), ">a da\n20 5 40 \n>b \n1 19 \n> \n\n>a da\n20 5 40 \n");
}

// FindEndOf searches the elements in order on either strand and stops at the first hit. ATG lies
// in ttCATtt reverse complemented to aaATGaa, and the position is that of the tag's last base, 4.
TEST(SequenceVectorSearch, FindEndOfStopsAtFirstElementOnEitherStrand)
{
    SequenceVector v;
    v.AddSequence(Make("AAAA"));
    v.AddSequence(Make("ttCATtt"));
    v.AddSequence(Make("ATGCC"));
    const Sequence tag = Make("ATG");

    int index = -5;
    int position = -5;
    bool reversed = false;
    v.FindEndOf(tag, index, position, reversed);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(position, 4);
    EXPECT_TRUE(reversed);
    // The element searched before the hit comes back in lower case, the element after it is left
    // as it was, and the tag is unchanged.
    EXPECT_EQ(Bases(v.mSeqs[0]), "aaaa");
    EXPECT_EQ(Bases(v.mSeqs[2]), "ATGCC");
    EXPECT_EQ(Bases(tag), "ATG");

    reversed = true;
    v.FindEndOf(Make("GCC"), index, position, reversed);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(position, 4);
    EXPECT_FALSE(reversed);

    reversed = true;
    v.FindEndOf(Make("TTTTT"), index, position, reversed);
    EXPECT_EQ(index, 2);
    // A miss leaves the index at the last element and the position at -1; reversed is true
    // afterwards.
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(reversed);

    SequenceVector empty;
    index = 7;
    position = 7;
    reversed = false;
    empty.FindEndOf(tag, index, position, reversed);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(position, -1);
    EXPECT_FALSE(reversed);
}

// Print writes each name, a space, the description and a line end, then the bases and a line end.
// So the GrowVec element shows as ' Empty' with an empty bases line. The recorder keeps the text
// written up to each flush.
TEST(SequenceVectorPrint, EveryElement)
{
    SequenceVector v;
    v.AddSequence(Make("AC", "r1", "d"));
    v.GrowVec();
    v.AddSequence(Make("g*T", "r2", "two words"));
    FlushRecorder recorder;
    std::ostream out(&recorder);
    v.Print(out);
    EXPECT_EQ(recorder.str(), "r1 d\nAC\n Empty\n\nr2 two words\ng*T\n");
    // Each element's header line is flushed as it is written.
    EXPECT_EQ(recorder.mFlushedAt,
              (std::vector<std::string>{"r1 d\n", "r1 d\nAC\n Empty\n",
                                        "r1 d\nAC\n Empty\n\nr2 two words\n"}));
}

TEST(SequenceValue, CopiesAreDeep)
{
    SequenceVector v;
    v.mLabel = "label";
    v.AddSequence(Make("ACGT", "r1", "d"));
    // Copying the collection copies the elements' bases, so changing the copy leaves the original
    // as it was; the label is copied too.
    SequenceVector copy = v;
    copy.mSeqs[0].mBases[0] = 'T';
    EXPECT_EQ(Bases(v.mSeqs[0]), "ACGT");
    EXPECT_EQ(copy.mLabel, "label");

    GenBankComment comment{"KEY", "text"};
    GenBankComment other = comment;
    EXPECT_EQ(other.mKey, "KEY");
    EXPECT_EQ(other.mComment, "text");
}

} // namespace
