// Consensus votes, the window and copy rebuilds and the synthetic base segments.
#include "AceFileConsensusFixtures.h"

#include "assembly/AceFile.h"
#include "assembly/tests/AceFileExtremeStarts.h"

#include <gtest/gtest.h>

#include <ctype.h>

#include <algorithm>
#include <climits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace consensusfix;

// The rules taken word for word, one column and one read at a time; read positions in 64 bits,
// so that starts and columns anywhere in the int range give their true read positions.
struct Literal
{
    // Goes through unsigned char because toupper accepts only unsigned char values or EOF; a plain
    // char above 127 would be negative.
    static char Up(char c) { return static_cast<char>(toupper(static_cast<unsigned char>(c))); }

    // Each read that has a start and a character at column p gives that character and its quality.
    // Example: a read starting at 5 covers column 4 with its character 0, since r = 4 - 5 + 1 = 0.
    static std::vector<std::pair<char, int>> Gather(const Contig& c, int p)
    {
        std::vector<std::pair<char, int>> out;
        for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
        {
            // A read past the end of the start list takes no part, as
            // VoteSkipsMissingStartsAndQualities expects.
            if (i >= c.mAlignStart.size())
            {
                continue;
            }
            const std::vector<char>& bases = c.mReads.mSeqs[i].mBases;
            const long long r = static_cast<long long>(p) - c.mAlignStart[i] + 1;
            if (r < 0 || r >= static_cast<long long>(bases.size()))
            {
                continue;
            }
            // A read with no quality list, or with one too short to reach r, votes with quality 0.
            int q = 0;
            if (i < c.mReadQualities.mQuals.size() &&
                r < static_cast<long long>(c.mReadQualities.mQuals[i].mValues.size()))
            {
                q = c.mReadQualities.mQuals[i].mValues[r];
            }
            out.emplace_back(bases[r], q);
        }
        return out;
    }

    // The base stays '*' with quality 0 when there is no read or when more than half the reads are
    // pads. Otherwise the letters ACGT, in either case, add their qualities to four sums. Other
    // characters only count toward the number of reads.
    static void Vote(const Contig& c, int p, char& base, int& quality)
    {
        const auto gathered = Gather(c, p);
        base = '*';
        quality = 0;
        if (gathered.empty())
        {
            return;
        }
        // The sums are 64-bit, so many high qualities or extreme negative ones cannot overflow
        // before the clamp.
        long long sums[4] = {0, 0, 0, 0};
        int pads = 0;
        for (const auto& [ch, q] : gathered)
        {
            const std::string letters = "ACGT";
            const size_t k = letters.find(Up(ch));
            if (k != std::string::npos)
            {
                sums[k] += q;
            }
            if (ch == '*')
            {
                ++pads;
            }
        }
        // The test is strictly more than half. Two pads out of four reads (0.5) still vote a
        // letter, but two out of three give '*'.
        if (static_cast<double>(pads) / static_cast<double>(gathered.size()) > 0.5)
        {
            return;
        }
        const long long m = *std::max_element(sums, sums + 4);
        // A largest sum shared by two or more letters is a tie and gives 'N'. This includes all
        // four sums at 0 when no letter was read. Example: a lone 'A' at -5 leaves sums -5, 0, 0,
        // 0, so 0 wins three times.
        if (std::count(sums, sums + 4, m) >= 2)
        {
            base = 'N';
            return;
        }
        base = "ACGT"[std::find(sums, sums + 4, m) - sums];
        // The sum is held to 0 .. 90. Three G at 40 sum to 120 and are stored as 90, and a unique
        // winning sum of -1 is stored as 0.
        quality = static_cast<int>(std::min(90LL, std::max(0LL, m)));
    }

    // x is the read's character and c the consensus one. A pad, N or X in the consensus agrees
    // with anything, but a pad in the read agrees only with a pad.
    static bool Agrees(char x, char c)
    {
        return Up(x) == Up(c) || c == '*' || Up(c) == 'N' || Up(c) == 'X';
    }

    // r is set only when the read has a start, and callers read it only after a true result.
    static bool Covers(const Contig& c, size_t i, int p, long long& r)
    {
        if (i >= c.mAlignStart.size())
        {
            return false;
        }
        r = static_cast<long long>(p) - c.mAlignStart[i] + 1;
        return r >= 0 && r < static_cast<long long>(c.mReads.mSeqs[i].mBases.size());
    }

    // Segments, standard output and standard error of ComputeSyntheticBS.
    static std::vector<BaseSegment> SyntheticBS(const Contig& c, std::string& out, std::string& err)
    {
        std::vector<BaseSegment> segments;
        const int length = static_cast<int>(c.mBases.size());
        int uncovered = 0;
        std::vector<int> examples;
        // p is 0-based, while segments hold 1-based inclusive columns, so a run over columns 0..4
        // is stored as 1-5.
        int p = 0;
        while (p < length)
        {
            bool appended = false;
            bool covered = false;
            // Once a read appends a segment, p has moved past it and only the later reads in the
            // list are tried at the new p. Earlier reads get their turn on the next pass of the
            // while loop, so a column where a segment ends is offered to every read again.
            for (size_t i = 0; i < c.mReads.mSeqs.size() && p < length; ++i)
            {
                long long r;
                if (!Covers(c, i, p, r))
                {
                    continue;
                }
                // Any read that reaches column p sets covered, whether it agrees or not. Only a
                // column that no read reaches counts as uncovered.
                covered = true;
                const std::vector<char>& bases = c.mReads.mSeqs[i].mBases;
                if (!Agrees(bases[r], c.mBases[p]))
                {
                    continue;
                }
                BaseSegment s;
                s.mStart = p + 1;
                s.mReadName = c.mReads.mSeqs[i].mName;
                // The loop leaves p one past the run and mEnd = p, which is the run's last column
                // in 1-based terms. Example: a run over columns 0..4 gets mStart 1 and ends with p
                // = 5, so mEnd = 5.
                do
                {
                    ++p;
                    ++r;
                    s.mEnd = p;
                } while (p < length && r < static_cast<long long>(bases.size()) &&
                         Agrees(bases[r], c.mBases[p]));
                segments.push_back(s);
                appended = true;
            }
            // A column covered only by disagreeing reads is stepped over without being reported.
            if (!appended)
            {
                // Every uncovered column is counted, but only the first nine are kept as examples;
                // the short-circuit counts only uncovered columns.
                if (!covered && ++uncovered <= 9)
                {
                    examples.push_back(p);
                }
                ++p;
            }
        }
        // Both strings are replaced, not appended to. With no uncovered column they come back
        // empty.
        out.clear();
        err.clear();
        if (uncovered > 0)
        {
            // The warning with the counts goes to standard error and the example columns to
            // standard output, matching the two streams the tests capture.
            err = "\n" + c.mName + "\tSyntheticBS WARNING: Unable to find read for " +
                  std::to_string(uncovered) + " consensus positions.\nFor example: \n" +
                  "mReads.size=" + std::to_string(c.mReads.mSeqs.size()) + "\n" +
                  "mAlignStart.size=" + std::to_string(c.mAlignStart.size()) + "\n";
            for (int e : examples)
            {
                out += "\tconsensus " + std::to_string(e) + "\n";
            }
        }
        return segments;
    }
};

// Each segment is written as "start-end:name " with a trailing space, so an empty list gives ""
// and one comparison shows the whole list.
std::string Segments(const std::vector<BaseSegment>& segments)
{
    std::string s;
    for (const BaseSegment& b : segments)
    {
        s += std::to_string(b.mStart) + "-" + std::to_string(b.mEnd) + ":" + b.mReadName + " ";
    }
    return s;
}

// One read of length 1 per character, all over column 0.
Contig ColumnOf(const std::vector<std::pair<char, int>>& column)
{
    // With start 1 each read's character 0 lies on column 0, since r = 0 - 1 + 1 = 0.
    Contig c = MakeContig("c", "?");
    for (size_t i = 0; i < column.size(); ++i)
    {
        AddRead(c, Numbered("r", static_cast<int>(i)), std::string(1, column[i].first), 1,
                column[i].second);
    }
    return c;
}

struct VoteCase
{
    const char* name;
    std::vector<std::pair<char, int>> column;
    char base;
    int quality;
};

TEST(AceFileConsensus, ColumnVote)
{
    // Traces: in "others count against the pads", two pads of three reads is above half, so '*'.
    // In "x and R count but add nothing", two of four is not above half, and all four sums stay 0
    // and tie. In "sum beats count", A sums to 20 and C to 25.
    const VoteCase cases[] = {
        {"lower case letter", {{'a', 30}}, 'A', 30},
        {"two letters tie", {{'A', 30}, {'c', 30}}, 'N', 0},
        {"half pads is not enough", {{'*', 40}, {'*', 40}, {'A', 10}, {'C', 5}}, 'A', 10},
        {"more than half pads", {{'*', 40}, {'*', 40}, {'A', 30}}, '*', 0},
        {"others count against the pads", {{'*', 9}, {'*', 9}, {'-', 9}}, '*', 0},
        {"x and R count but add nothing", {{'*', 9}, {'*', 9}, {'x', 50}, {'R', 50}}, 'N', 0},
        {"sum clamped to 90", {{'G', 40}, {'G', 40}, {'G', 40}}, 'G', 90},
        {"all N", {{'N', 40}, {'n', 40}}, 'N', 0},
        {"all qualities 0", {{'A', 0}, {'C', 0}}, 'N', 0},
        {"no read", {}, '*', 0},
        {"sum beats count", {{'A', 10}, {'A', 10}, {'C', 25}}, 'C', 25},
        {"negative sums clamp to 0", {{'A', -1}, {'C', -2}, {'G', -3}, {'T', -4}}, 'A', 0},
        {"one negative letter loses to the empty sums", {{'A', -5}}, 'N', 0},
    };
    for (const VoteCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        const Contig c = ColumnOf(row.column);
        // '?' and -1 are never results, so an output left unwritten fails the check.
        char base = '?';
        int quality = -1;
        c.ComputeConsensus(0, base, quality);
        EXPECT_EQ(base, row.base);
        EXPECT_EQ(quality, row.quality);
    }
}

TEST(AceFileConsensus, VoteSkipsMissingStartsAndQualities)
{
    Contig c = ColumnOf({{'C', 5}, {'A', 30}, {'G', 99}});
    // C at 5 then wins against A and G, which both vote 0.
    c.mReadQualities.mQuals.resize(1); // reads 1 and 2 have no quality list: value 0
    char base;
    int quality;
    c.ComputeConsensus(0, base, quality);
    EXPECT_EQ(base, 'C');
    EXPECT_EQ(quality, 5);

    Contig d = ColumnOf({{'A', 30}, {'C', 40}});
    // Read 1 drops out, and read 0's list is replaced by 31 so the result shows the quality comes
    // from that list, not from the 30 AddRead stored.
    d.mAlignStart.resize(1); // read 1 has no start: it takes no part
    d.mReadQualities.mQuals[0].mValues.clear();
    d.mReadQualities.mQuals[0].mValues.push_back(31);
    d.ComputeConsensus(0, base, quality);
    EXPECT_EQ(base, 'A');
    EXPECT_EQ(quality, 31);
}

TEST(AceFileConsensus, WindowBounds)
{
    struct Row
    {
        const char* name;
        int first, last;
        const char* consensus;
    };
    // The read covers all ten columns with 'a' at 35, so a revoted column becomes 'A' and an
    // untouched one keeps 'z'. Last -1 runs to the end, a last beyond the consensus stops at its
    // last column, a first below 0 starts at 0, and first after last votes nothing.
    const Row rows[] = {
        {"open end", 3, -1, "zzzAAAAAAA"},
        {"end beyond the consensus", 3, 25, "zzzAAAAAAA"},
        {"start before the consensus", -5, 2, "AAAzzzzzzz"},
        {"one column", 9, 9, "zzzzzzzzzA"},
        {"first after last", 6, 4, "zzzzzzzzzz"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = MakeContig("c", "zzzzzzzzzz");
        AddRead(c, "r", "aaaaaaaaaa", 1, 35);
        c.mQuality.mValues = {1, 2, 3, 4, 5, 6, 7}; // ends before the last three columns
        BaseSegment s;
        s.mStart = 1;
        s.mEnd = 10;
        s.mReadName = "r";
        c.mBaseSegments.push_back(s);
        c.mNumBaseSeqs = 1;
        c.ComputeConsensus(row.first, row.last);
        EXPECT_EQ(Text(c.mBases), row.consensus);
        std::vector<int> quality;
        // A voted column expects 35; any other keeps its old value, or 0 in the three columns past
        // the old list, which voting lengthens to the consensus.
        for (int p = 0; p < 10; ++p)
        {
            if (row.consensus[p] == 'A')
            {
                quality.push_back(35);
            }
            else
            {
                quality.push_back(p < 7 ? p + 1 : 0);
            }
        }
        // First 6, last 4 votes no column, so the list keeps its seven entries.
        if (row.first > row.last && row.last >= 0)
        {
            quality.resize(7); // nothing voted, nothing stored
        }
        EXPECT_EQ(c.mQuality.mValues, quality);
        // The segments are cleared on every call, while mNumBaseSeqs is expected to keep its
        // value.
        EXPECT_TRUE(c.mBaseSegments.empty());
        EXPECT_EQ(c.mNumBaseSeqs, 1);
    }

    Contig empty = MakeContig("e", "");
    AddRead(empty, "r", "ACGT", 1);
    empty.mBaseSegments.resize(2);
    // A read over an empty consensus adds no column; only the segments change.
    empty.ComputeConsensus(0, -1);
    EXPECT_TRUE(empty.mBases.empty());
    EXPECT_TRUE(empty.mQuality.mValues.empty());
    EXPECT_TRUE(empty.mBaseSegments.empty());
}

TEST(AceFileConsensus, TracedVote)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<char, int>> column;
        char baseIn;
        const char* trace;
        char base;
        int quality;
    };
    // The expected traces are compared character for character, so the spelling "totalQualit" and
    // the tab before the letter are part of them.
    const Row rows[] = {
        {"no read", {}, 'x', "bases.size()=0\n", '*', 0},
        {"single letter below 20 keeps the caller's base",
         {{'A', 15}},
         'x',
         "bases.size()=1\ntotalQualit = 15\nmaxScore=15\nmatchCount = 1\tx\nquality=0\n",
         'x',
         0},
        {"caller's base that is a letter takes its sum",
         {{'A', 15}, {'c', 7}},
         'C',
         "bases.size()=2\ntotalQualit = 22\nmaxScore=15\nmatchCount = 1\tC\nquality=7\n",
         'C',
         7},
        {"pads stop before the score",
         {{'*', 50}, {'*', 50}, {'a', 30}},
         'x',
         "bases.size()=3\ntotalQualit = 30\n",
         '*',
         0},
        {"tie: the later letter stands in the trace",
         {{'A', 30}, {'C', 30}},
         'x',
         "bases.size()=2\ntotalQualit = 60\nmaxScore=30\nmatchCount = 2\tC\n",
         'N',
         0},
        {"unclamped sum in the trace",
         {{'g', 40}, {'G', 40}, {'G', 40}, {'*', 9}},
         'x',
         "bases.size()=4\ntotalQualit = 120\nmaxScore=120\nmatchCount = 1\tG\nquality=120\n",
         'G',
         90},
        {"all zero: four tied letters",
         {{'N', 30}},
         'x',
         "bases.size()=1\ntotalQualit = 30\nmaxScore=0\nmatchCount = 4\tx\n",
         'N',
         0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Contig c = ColumnOf(row.column);
        // The base passed in matters. A caller's 'x' is kept for a single letter below 20, and a
        // caller's letter C takes its own sum 7.
        char base = row.baseIn;
        int quality = -1;
        testing::internal::CaptureStdout();
        c.ComputeConsensus2(0, base, quality);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.trace);
        EXPECT_EQ(base, row.base);
        EXPECT_EQ(quality, row.quality);
    }
}

TEST(AceFileConsensus, CopyConsensusLosesFirstCharacterOfLeastRead)
{
    Contig c = MakeContig("c", "old");
    c.mQuality.mValues = {1, 2, 3};
    AddRead(c, "long", "ACGTACGTAC", 5, 30);
    AddRead(c, "short", "GGGG", 8, 40);
    c.mBaseSegments.resize(3);
    c.CreateConsensusForCopy();
    // Starts shift so the least is 0: 5 becomes 0 and 8 becomes 3. At start 0, column p holds read
    // character p + 1, so the least read's first character falls on column -1 and is lost.
    EXPECT_EQ(c.mAlignStart, (std::vector<int>{0, 3}));
    // Column 0 takes the long read's second character; columns 2..5 hold both reads.
    EXPECT_EQ(Text(c.mBases), "CGGGGGTAC");
    // Column 2 has long 'T' at 30 and short 'G' at 40, giving G 40; column 5 has 'G' in both,
    // giving 70. There are nine columns: long ends at 10 + 0 - 1 = 9, short at 4 + 3 - 1 = 6.
    EXPECT_EQ(c.mQuality.mValues, (std::vector<int>{30, 30, 40, 40, 40, 70, 30, 30, 30}));
    EXPECT_EQ(c.mNumPaddedBases, 9);
    EXPECT_EQ(c.mNumReads, 2);
    EXPECT_EQ(c.mNumBaseSeqs, 3);
    EXPECT_EQ(c.mBaseSegments.size(), 3u);

    // With no read, the consensus, its qualities and the read count drop to 0, while the segments
    // and their count stay.
    Contig empty = MakeContig("e", "ACGT");
    empty.mQuality.mValues = {1, 2, 3, 4};
    empty.mNumReads = 5;
    BaseSegment s;
    s.mStart = 1;
    s.mEnd = 4;
    s.mReadName = "gone";
    empty.mBaseSegments.push_back(s);
    empty.CreateConsensusForCopy();
    EXPECT_TRUE(empty.mBases.empty());
    EXPECT_TRUE(empty.mQuality.mValues.empty());
    EXPECT_EQ(empty.mNumPaddedBases, 0);
    EXPECT_EQ(empty.mNumReads, 0);
    EXPECT_EQ(empty.mNumBaseSeqs, 1);
    EXPECT_EQ(Segments(empty.mBaseSegments), "1-4:gone ");
}

// Where the reads lie matters only relative to one another: the same two reads give the same
// 14 columns wherever they start, right up to the end of the int range.
TEST(AceFileConsensus, CopyRebuildOfFarRightReads)
{
    // The last two starts put b's end, start + 10 - 1, at INT_MAX - 1 and exactly INT_MAX.
    const int firstStarts[] = {1000,      99999998,  99999999,         100000000,
                               150000000, 999999999, INT_MAX - 5 - 10, INT_MAX - 5 - 9};
    for (const int first : firstStarts)
    {
        SCOPED_TRACE("first start " + std::to_string(first));
        Contig c = MakeContig("c", "old");
        AddRead(c, "a", "ACGTACGTAC", first, 30);
        AddRead(c, "b", "CGTACGGATC", first + 5, 20);
        c.CreateConsensusForCopy();
        ASSERT_EQ(c.mNumPaddedBases, 14);
        EXPECT_EQ(c.mAlignStart, (std::vector<int>{0, 5}));
        // a covers columns -1..8, b columns 4..13.
        EXPECT_EQ(Text(c.mBases), "CGTACGTACGGATC");
        // Columns 4..8 hold both reads with the same letter, giving 30 + 20 = 50.
        EXPECT_EQ(c.mQuality.mValues,
                  (std::vector<int>{30, 30, 30, 30, 50, 50, 50, 50, 50, 20, 20, 20, 20, 20}));
        EXPECT_EQ(c.mNumReads, 2);
    }
}

TEST(AceFileConsensus, SyntheticSegments)
{
    struct Row
    {
        const char* name;
        const char* consensus;
        std::vector<std::pair<std::string, int>> reads; // bases, start
        const char* segments;
        const char* out;
        const char* err;
    };
    // First row trace: r1 runs over columns 0..4 and fails at 5 ('G' against 'C'). The next pass
    // starts again at r0, whose character 2 'C' agrees, and r0 runs to the end.
    const Row rows[] = {
        {"a column where a segment ends is offered to every read again",
         "ACGTACGTACGTA",
         {{"TACGTACGTA", 4}, {"ACGTAGGTAC", 1}},
         "1-5:r1 6-13:r0 ",
         "",
         ""},
        {"covered by disagreeing reads only: no segment and no report",
         "AC",
         {{"AG", 1}, {"TG", 2}},
         "1-1:r0 ",
         "",
         ""},
        {"covered but disagreeing column between segments",
         "AAAAA",
         {{"AACAA", 1}},
         "1-2:r0 4-5:r0 ",
         "",
         ""},
        {"pads, N and X in the consensus agree with any character; a pad in the read does not",
         "A*nXA",
         {{"*Cgg", 1}, {"ACGTA", 1}},
         "1-5:r1 ",
         "",
         ""},
        {"case is ignored", "acGT", {{"ACgt", 1}}, "1-4:r0 ", "", ""},
        {"uncovered columns",
         "ACGTAC",
         {{"GT", 3}},
         "3-4:r0 ",
         "\tconsensus 0\n\tconsensus 1\n\tconsensus 4\n\tconsensus 5\n",
         "\nctg\tSyntheticBS WARNING: Unable to find read for 4 consensus positions.\n"
         "For example: \nmReads.size=1\nmAlignStart.size=1\n"},
        {"twelve uncovered columns list the first nine",
         "ACGTACGTACGT",
         {},
         "",
         "\tconsensus 0\n\tconsensus 1\n\tconsensus 2\n\tconsensus 3\n\tconsensus 4\n"
         "\tconsensus 5\n\tconsensus 6\n\tconsensus 7\n\tconsensus 8\n",
         "\nctg\tSyntheticBS WARNING: Unable to find read for 12 consensus positions.\n"
         "For example: \nmReads.size=0\nmAlignStart.size=0\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = MakeContig("ctg", row.consensus);
        for (size_t i = 0; i < row.reads.size(); ++i)
        {
            AddRead(c, Numbered("r", static_cast<int>(i)), row.reads[i].first, row.reads[i].second);
        }
        // Seven stale segments and a count of 7 show that the call replaces the list and resets
        // the count to its new size.
        c.mBaseSegments.resize(7);
        c.mNumBaseSeqs = 7;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        c.ComputeSyntheticBS();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.err);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.out);
        EXPECT_EQ(Segments(c.mBaseSegments), row.segments);
        EXPECT_EQ(c.mNumBaseSeqs, static_cast<int>(c.mBaseSegments.size()));
    }
}

// The column sweeps against the per-column rules on seeded random contigs.
TEST(AceFileConsensus, SweepsMatchPerColumnRules)
{
    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const Contig original = RandomContig(rng);
        const int length = static_cast<int>(original.mBases.size());

        // Columns three beyond either end check reads that hang over the consensus.
        for (int p = -3; p < length + 3; ++p)
        {
            char base, want;
            int quality, wantQuality;
            original.ComputeConsensus(p, base, quality);
            Literal::Vote(original, p, want, wantQuality);
            ASSERT_EQ(base, want) << "column " << p;
            ASSERT_EQ(quality, wantQuality) << "column " << p;
        }

        // Window form.
        const int first = std::uniform_int_distribution<int>(-5, length + 2)(rng);
        const int last = std::uniform_int_distribution<int>(-3, length + 5)(rng);
        Contig window = original;
        window.ComputeConsensus(first, last);
        Contig expected = original;
        // For an empty consensus nothing is voted and the expected contig is the original.
        if (length > 0)
        {
            const int lo = std::max(first, 0);
            const int hi = (last < 0 || last > length - 1) ? length - 1 : last;
            // The quality list is padded with zeros only when at least one column is voted, as in
            // WindowBounds.
            if (lo <= hi && expected.mQuality.mValues.size() < expected.mBases.size())
            {
                expected.mQuality.mValues.resize(expected.mBases.size(), 0);
            }
            for (int p = lo; p <= hi; ++p)
            {
                Literal::Vote(original, p, expected.mBases[p], expected.mQuality.mValues[p]);
            }
        }
        ASSERT_EQ(Text(window.mBases), Text(expected.mBases)) << first << ".." << last;
        ASSERT_EQ(window.mQuality.mValues, expected.mQuality.mValues);

        // Full rebuild of a copy.
        Contig copy = original;
        copy.CreateConsensusForCopy();
        Contig shifted = original;
        // Only reads that have a start take part; with none, least stays INT_MAX and nothing is
        // shifted.
        const size_t placed = std::min(shifted.mReads.mSeqs.size(), shifted.mAlignStart.size());
        int least = INT_MAX;
        for (size_t i = 0; i < placed; ++i)
        {
            least = std::min(least, shifted.mAlignStart[i]);
        }
        int end = 0;
        // end is one past the furthest read end, size + start - 1. Example: a read of 10 at
        // shifted start 3 covers columns 2..11, so end is 12 and columns 0..11 are voted.
        for (size_t i = 0; i < placed; ++i)
        {
            shifted.mAlignStart[i] -= least;
            end = std::max(end, static_cast<int>(shifted.mReads.mSeqs[i].mBases.size()) +
                                    shifted.mAlignStart[i] - 1);
        }
        std::string bases;
        std::vector<int> values;
        for (int p = 0; p < end; ++p)
        {
            char b;
            int q;
            Literal::Vote(shifted, p, b, q);
            bases += b;
            values.push_back(q);
        }
        ASSERT_EQ(copy.mAlignStart, shifted.mAlignStart);
        ASSERT_EQ(Text(copy.mBases), bases);
        ASSERT_EQ(copy.mQuality.mValues, values);
        ASSERT_EQ(copy.mNumPaddedBases, end);
        // The same reads moved right, past column 10^8 or up to near the end of the int range
        // (the starts lie within -10 .. 85), rebuild into the same copy.
        Contig far = original;
        // Starts lie within -10 .. 85, so even the largest offset keeps every start at most
        // INT_MAX.
        const int offset = std::uniform_int_distribution<int>(99999990, INT_MAX - 85)(rng);
        for (size_t i = 0; i < placed; ++i)
        {
            far.mAlignStart[i] += offset;
        }
        far.CreateConsensusForCopy();
        ASSERT_EQ(far.mNumPaddedBases, copy.mNumPaddedBases) << "offset " << offset;
        ASSERT_EQ(far.mAlignStart, copy.mAlignStart) << "offset " << offset;
        ASSERT_EQ(Text(far.mBases), Text(copy.mBases)) << "offset " << offset;
        ASSERT_EQ(far.mQuality.mValues, copy.mQuality.mValues);

        // Synthetic segments, with their report.
        Contig segmented = original;
        std::string wantOut, wantErr;
        // The reference is computed from the original before segmented is changed.
        const std::vector<BaseSegment> want = Literal::SyntheticBS(original, wantOut, wantErr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        segmented.ComputeSyntheticBS();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(Segments(segmented.mBaseSegments), Segments(want));
        ASSERT_EQ(out, wantOut);
        ASSERT_EQ(err, wantErr);
    }
}

// Reads placed at the ends of the int range cover nothing of the contig; the votes, the window
// form and the segments go on as if they were not there, and every column of the int range asks
// the reads without leaving them.
TEST(AceFileConsensus, ExtremeStartsMatchPerColumnRules)
{
    AceFile ace;
    extremestarts::Load(ace);
    Contig& loaded = ace.mContigs[0];
    // The columns of the contig are uncovered; the two ends of the int range lie under the
    // first characters of r2 and the second of r1.
    for (int p : {INT_MIN, -1, 0, 3, 4, INT_MAX})
    {
        char base = '?';
        int quality = -1;
        loaded.ComputeConsensus(p, base, quality);
        char want = '?';
        int wantQuality = -1;
        Literal::Vote(loaded, p, want, wantQuality);
        EXPECT_EQ(base, want) << p;
        EXPECT_EQ(quality, wantQuality) << p;
        // Only the two ends of the int range are covered, each by exactly one read.
        EXPECT_EQ(Literal::Gather(loaded, p).size(), p == INT_MIN || p == INT_MAX ? 1u : 0u) << p;
    }
    testing::internal::CaptureStdout();
    char traced = 'x';
    int tracedQuality = -1;
    // No read reaches column 0, so the trace stops after the count and the base becomes '*'.
    loaded.ComputeConsensus2(0, traced, tracedQuality);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bases.size()=0\n");
    EXPECT_EQ(traced, '*');
    loaded.ComputeConsensus(0, -1);
    // No column is covered, so all four become '*' with quality 0.
    EXPECT_EQ(Text(loaded.mBases), "****");
    EXPECT_EQ(loaded.mQuality.mValues, (std::vector<int>{0, 0, 0, 0}));

    for (unsigned seed = 1; seed <= 150; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Contig c = RandomContig(rng);
        // -INT_MAX equals INT_MIN + 1, the least start whose negation fits in an int.
        const int far[] = {INT_MAX, INT_MAX - pick(0, 40), INT_MIN, INT_MIN + pick(0, 40),
                           -INT_MAX};
        for (int k = 0; k < 3; ++k)
        {
            // A far read repeats one character, up to 40 times, and may be empty.
            const std::string bases(static_cast<size_t>(pick(0, 40)), "ACGT*"[pick(0, 4)]);
            AddRead(c, Numbered("far", k), bases, far[pick(0, 4)], pick(0, 45));
        }
        const int length = static_cast<int>(c.mBases.size());
        // The probed columns include both ends of the int range and the columns just outside the
        // consensus.
        for (int p : {INT_MIN, INT_MIN + 1, -3, -1, 0, length / 2, length, INT_MAX - 1, INT_MAX})
        {
            char base, want;
            int quality, wantQuality;
            c.ComputeConsensus(p, base, quality);
            Literal::Vote(c, p, want, wantQuality);
            ASSERT_EQ(base, want) << "column " << p;
            ASSERT_EQ(quality, wantQuality) << "column " << p;
        }
        Contig window = c;
        window.ComputeConsensus(0, -1);
        for (int p = 0; p < length; ++p)
        {
            char b;
            int q;
            Literal::Vote(c, p, b, q);
            ASSERT_EQ(window.mBases[p], b) << "column " << p;
            ASSERT_EQ(window.mQuality.mValues[p], q) << "column " << p;
        }
        Contig segmented = c;
        std::string wantOut, wantErr;
        const std::vector<BaseSegment> want = Literal::SyntheticBS(c, wantOut, wantErr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        segmented.ComputeSyntheticBS();
        ASSERT_EQ(testing::internal::GetCapturedStderr(), wantErr);
        ASSERT_EQ(testing::internal::GetCapturedStdout(), wantOut);
        ASSERT_EQ(Segments(segmented.mBaseSegments), Segments(want));
    }
}

// Starts more than the int range apart: the shifted starts keep their wrapped values, and a read
// whose end wraps past the int range does not lengthen the consensus.
TEST(AceFileConsensus, CopyRebuildWrapsShiftedStarts)
{
    struct Row
    {
        const char* name;
        int farStart;
        std::vector<int> starts;
        const char* consensus;
    };
    // Row 1: least is INT_MIN, so near moves to 5 - INT_MIN, which wraps to INT_MIN + 5, and far
    // moves to 0; far covers columns 0..2 with G. Row 2: least is 1, so near moves to 0 and gives
    // CGT; far moves to INT_MAX - 2, and its end, 4 + INT_MAX - 3, wraps and is not counted.
    const Row rows[] = {
        {"least start at the least int", INT_MIN, {INT_MIN + 5, 0}, "GGG"},
        {"a read ending past the greatest int", INT_MAX - 1, {0, INT_MAX - 2}, "CGT"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = MakeContig("c", "");
        AddRead(c, "near", "ACGT", row.farStart == INT_MIN ? 5 : 1);
        AddRead(c, "far", row.farStart == INT_MIN ? "GGGG" : "TTTT", row.farStart);
        c.CreateConsensusForCopy();
        EXPECT_EQ(c.mAlignStart, row.starts);
        EXPECT_EQ(Text(c.mBases), row.consensus);
        // AddRead's default quality 30 is the only vote in each column.
        EXPECT_EQ(c.mQuality.mValues, std::vector<int>(3, 30));
        EXPECT_EQ(c.mNumPaddedBases, 3);
    }
}

// Deep columns: many reads over a short consensus, so that reads enter and leave the sweep at
// every column and several blocks of columns are swept.
TEST(AceFileConsensus, DeepSweepsMatchPerColumnRules)
{
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Contig c = MakeContig("deep", "");
        const int length = 5000;
        const std::string letters = "ACGT*";
        for (int p = 0; p < length; ++p)
        {
            c.mBases.push_back(letters[rng() % 5]);
        }
        for (int i = 0; i < 1500; ++i)
        {
            // Starts run from -20 to length + 19, and lengths from 0 to 199, so reads hang over
            // both ends.
            const int start = static_cast<int>(rng() % (length + 40)) - 20;
            const int readLength = static_cast<int>(rng() % 200);
            std::string bases;
            std::vector<int> quality;
            for (int r = 0; r < readLength; ++r)
            {
                const int p = start - 1 + r;
                // Over the consensus, a character copies it five times in six; elsewhere it is
                // random.
                bases +=
                    (p >= 0 && p < length && rng() % 6 != 0) ? c.mBases[p] : letters[rng() % 5];
                quality.push_back(static_cast<int>(rng() % 50));
            }
            AddRead(c, Numbered("d", i), bases, start, quality);
        }
        Contig voted = c;
        voted.ComputeConsensus(0, -1);
        for (int p = 0; p < length; ++p)
        {
            char b;
            int q;
            Literal::Vote(c, p, b, q);
            ASSERT_EQ(voted.mBases[p], b) << "column " << p;
            ASSERT_EQ(voted.mQuality.mValues[p], q) << "column " << p;
        }
        std::string out, err;
        // Segments are checked against the revoted consensus, with the reference built before
        // ComputeSyntheticBS changes voted.
        const std::vector<BaseSegment> want = Literal::SyntheticBS(voted, out, err);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        voted.ComputeSyntheticBS();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), err);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), out);
        EXPECT_EQ(Segments(voted.mBaseSegments), Segments(want));
    }
}

} // namespace
