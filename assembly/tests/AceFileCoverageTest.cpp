// Coverage measures: the one-pass profiles, sums and counts against the per-position definitions
// on seeded random contigs, and the window and aligned-character queries.
#include "assembly/AceFileCoverage.h"

#include "assembly/AceFile.h"
#include "assembly/tests/AceFileQualityFixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qualityfix;

// The definitions, written per position and per read as literally as possible. A read without an
// AF entry covers nothing, one without clip entries has no clip, one without a quality list has
// no values.
struct Literal
{
    // The contig under test; Literal only reads its vectors and never changes them.
    const Contig& c;

    int Length() const { return static_cast<int>(c.mBases.size()); }
    int Reads() const { return static_cast<int>(c.mReads.mSeqs.size()); }
    int ReadLength(int i) const { return static_cast<int>(c.mReads.mSeqs[i].mBases.size()); }
    // A read is placed only if it has an entry in mAlignStart, so reads beyond its end cover
    // nothing.
    bool Placed(int i) const { return i < static_cast<int>(c.mAlignStart.size()); }
    // Maps consensus position p to an offset in read i, treating the align start as 1-based. With
    // align start 1, p 0 gives offset 0. With align start -4, p 0 gives offset 5.
    long long R(int i, int p) const { return static_cast<long long>(p) - c.mAlignStart[i] + 1; }
    bool Covers(int i, int p) const
    {
        // Covered offsets run from 0 to the read length minus 1, so positions before the consensus
        // start or after its end still count.
        return Placed(i) && R(i, p) >= 0 && R(i, p) <= ReadLength(i) - 1;
    }
    int ClipStart(int i) const
    {
        // A missing entry gives -1, which together with ClipEnd's -1 makes InClip false for every
        // offset of 0 or more.
        return i < static_cast<int>(c.mReadTrimStart.size()) ? c.mReadTrimStart[i] : -1;
    }
    int ClipEnd(int i) const
    {
        return i < static_cast<int>(c.mReadTrimEnd.size()) ? c.mReadTrimEnd[i] : -1;
    }
    bool InClip(int i, long long r) const { return ClipStart(i) <= r && r <= ClipEnd(i); }
    // -1 for no value.
    int Quality(int i, long long r) const
    {
        // A read with no quality entry has no value at any offset.
        if (i >= static_cast<int>(c.mReadQualities.mQuals.size()))
        {
            return -1;
        }
        const std::vector<int>& v = c.mReadQualities.mQuals[i].mValues;
        return r >= 0 && r < static_cast<long long>(v.size()) ? v[r] : -1;
    }
    char ReadChar(int i, long long r) const { return c.mReads.mSeqs[i].mBases[r]; }

    int Coverage(int p) const
    {
        int n = 0;
        for (int i = 0; i < Reads(); ++i)
        {
            n += Covers(i, p);
        }
        return n;
    }
    int CoverageTrimmed(int p) const
    {
        int n = 0;
        for (int i = 0; i < Reads(); ++i)
        {
            n += Covers(i, p) && InClip(i, R(i, p));
        }
        return n;
    }
    // Checks only placement and the range of the quality list, not Covers. A quality list whose
    // length differs from the read's therefore decides which positions count.
    int P20(int p) const
    {
        int n = 0;
        for (int i = 0; i < Reads(); ++i)
        {
            n += Placed(i) && Quality(i, R(i, p)) > 19;
        }
        return n;
    }
    // The window is half-open, from start up to but not including end. Offset 0, the read's first
    // character, never qualifies here, unlike in Covers. An empty or inverted window gives false.
    bool Passes(int i, int start, int end) const
    {
        for (int p = start; p < end; ++p)
        {
            if (Placed(i) && R(i, p) >= 1 && R(i, p) <= ReadLength(i) - 1)
            {
                return true;
            }
        }
        return false;
    }
    // Counts matches that ignore case over the inclusive range from to to, limited to the
    // consensus. A consensus pad '*' never counts, and with trimmed set only offsets inside the
    // read clip count.
    int Matching(int i, int from, int to, bool trimmed) const
    {
        int n = 0;
        for (int p = from; p <= to; ++p)
        {
            if (p < 0 || p >= Length() || !Covers(i, p) || (trimmed && !InClip(i, R(i, p))))
            {
                continue;
            }
            const int cons = std::tolower(static_cast<unsigned char>(c.mBases[p]));
            n += cons != '*' &&
                 cons == std::tolower(static_cast<unsigned char>(ReadChar(i, R(i, p))));
        }
        return n;
    }
};

TEST(AceFileCoverage, OnePassFormsEqualThePerPositionDefinitions)
{
    // Each of 400 seeds builds its own contig, and SCOPED_TRACE tags every failure with its seed.
    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Contig contig = RandomContig(rng, seed % 2 == 0);
        // Consensus clips for the trimmed matching count: none, inside the consensus, reaching
        // past either end, inverted.
        if (rng() % 4 != 0)
        {
            // With span = length + 6, mClipStart falls in -3 to length + 2, and mClipEnd lies
            // between 3 below it and length + 2 above it. So a length of 10 can give start 12 and
            // end 9.
            const int span = static_cast<int>(contig.mBases.size()) + 6;
            contig.mClipStart = static_cast<int>(rng() % static_cast<unsigned>(span)) - 3;
            contig.mClipEnd =
                contig.mClipStart + static_cast<int>(rng() % static_cast<unsigned>(span)) - 3;
        }
        const Literal lit{contig};
        const int length = lit.Length();

        // The outputs are prefilled with the wrong sizes and values, so the checks show that
        // GetCoverage and GetWGSBACCoverage resize and overwrite them.
        std::vector<int> coverage(3, 7);
        contig.GetCoverage(coverage);
        std::vector<int> wgs(2, 9);
        std::vector<int> bac;
        contig.GetWGSBACCoverage(wgs, bac);
        ASSERT_EQ(coverage.size(), static_cast<std::size_t>(length));
        ASSERT_EQ(wgs.size(), static_cast<std::size_t>(length));
        ASSERT_EQ(bac.size(), static_cast<std::size_t>(length));
        int coverageSum = 0;
        int trimmedSum = 0;
        int p20Sum = 0;
        for (int p = 0; p < length; ++p)
        {
            EXPECT_EQ(coverage[p], lit.Coverage(p)) << "p=" << p;
            EXPECT_EQ(contig.CalcCoverage(p), lit.Coverage(p)) << "p=" << p;
            EXPECT_EQ(contig.CalcCoverageTrimmed(p), lit.CoverageTrimmed(p)) << "p=" << p;
            EXPECT_EQ(contig.CalcP20Coverage(p), lit.P20(p)) << "p=" << p;
            // Reads whose names contain "gnl" anywhere count toward the first vector and all
            // others toward the second, under the same Covers rule as plain coverage.
            int wgsHere = 0;
            int bacHere = 0;
            for (int i = 0; i < lit.Reads(); ++i)
            {
                if (lit.Covers(i, p))
                {
                    (contig.mReads.mSeqs[i].mName.find("gnl") != std::string::npos ? wgsHere
                                                                                   : bacHere)++;
                }
            }
            EXPECT_EQ(wgs[p], wgsHere) << "p=" << p;
            EXPECT_EQ(bac[p], bacHere) << "p=" << p;
            coverageSum += lit.Coverage(p);
            trimmedSum += lit.CoverageTrimmed(p);
            p20Sum += lit.P20(p);
        }
        EXPECT_EQ(contig.CountP20Bases(), p20Sum);
        // An empty consensus must give averages of exactly 0.0.
        const double divisor = length == 0 ? 1.0 : length;
        EXPECT_DOUBLE_EQ(contig.CalcAverageCoverage(), length == 0 ? 0.0 : coverageSum / divisor);
        EXPECT_DOUBLE_EQ(contig.CalcAverageTrimmedCoverage(),
                         length == 0 ? 0.0 : trimmedSum / divisor);
        EXPECT_DOUBLE_EQ(contig.CalcAverageP20Coverage(), length == 0 ? 0.0 : p20Sum / divisor);

        // Ranges of the trimmed sum reach past both ends of the consensus, down to -1 (the
        // range an unclipped contig gives the assembly average) and below.
        for (int k = 0; k < 6; ++k)
        {
            // first ranges over -12 to 67 and last from first - 5 to first + 64. Some ranges are
            // therefore empty and must sum to 0.
            const int first = static_cast<int>(rng() % 80) - 12;
            const int last = first + static_cast<int>(rng() % 70) - 5;
            int sum = 0;
            for (int p = first; p <= last; ++p)
            {
                sum += lit.CoverageTrimmed(p);
            }
            EXPECT_EQ(SumCoverageTrimmed(contig, first, last), sum)
                << "first=" << first << " last=" << last;
        }

        // Prefilled so that the case of mismatched counts can check that hq is left as it was.
        std::vector<int> hq(1, 5);
        testing::internal::CaptureStderr();
        contig.GetHQDescrepency(hq);
        const std::string err = testing::internal::GetCapturedStderr();
        // When the number of quality lists differs from the number of reads, GetHQDescrepency must
        // print the message and leave hq unchanged. Otherwise it prints nothing.
        if (contig.mReadQualities.mQuals.size() != contig.mReads.mSeqs.size())
        {
            EXPECT_EQ(err, "ReadQuality doesn't match number of reads.\n");
            EXPECT_EQ(hq, std::vector<int>(1, 5));
        }
        else
        {
            EXPECT_EQ(err, "");
            ASSERT_EQ(hq.size(), static_cast<std::size_t>(length));
            for (int p = 0; p < length; ++p)
            {
                int n = 0;
                for (int i = 0; i < lit.Reads(); ++i)
                {
                    // A discrepancy is a covered offset with quality above 19 whose character
                    // differs from the consensus, ignoring case. Pads are not excluded here,
                    // unlike in Matching.
                    n += lit.Covers(i, p) && lit.Quality(i, lit.R(i, p)) > 19 &&
                         std::toupper(static_cast<unsigned char>(lit.ReadChar(i, lit.R(i, p)))) !=
                             std::toupper(static_cast<unsigned char>(contig.mBases[p]));
                }
                EXPECT_EQ(hq[p], n) << "p=" << p;
            }
        }

        for (int i = 0; i < lit.Reads(); ++i)
        {
            EXPECT_EQ(contig.GetMatchingBases(i), lit.Matching(i, 0, length - 1, false))
                << "read " << i;
            // The trimmed count takes the consensus clip as its range, which may be inverted or
            // run past the consensus, and the read clip as its filter.
            EXPECT_EQ(contig.GetMatchingBasesTrimmed(i),
                      lit.Matching(i, contig.mClipStart, contig.mClipEnd, true))
                << "read " << i;
        }

        for (int k = 0; k < 4; ++k)
        {
            // start falls in -12 to 67, and end and column each fall from start - 4 to start + 25.
            // Windows can therefore be empty, inverted or miss every read.
            const int start = static_cast<int>(rng() % 80) - 12;
            const int end = start + static_cast<int>(rng() % 30) - 4;
            const int column = start + static_cast<int>(rng() % 30) - 4;
            int passing = 0;
            std::string chars;
            for (int i = 0; i < lit.Reads(); ++i)
            {
                if (!lit.Passes(i, start, end))
                {
                    continue;
                }
                // Index k must name the k-th passing read in read order, and an index equal to the
                // count must give "NOT FOUND".
                EXPECT_EQ(contig.GetWindowReadName(start, end, passing),
                          contig.mReads.mSeqs[i].mName);
                ++passing;
                const long long q = lit.R(i, column);
                // Each passing read adds one character: its character at the column, or a space
                // when the column lands on its first character or off its end.
                chars += q >= 1 && q <= lit.ReadLength(i) - 1 ? lit.ReadChar(i, q) : ' ';
            }
            EXPECT_EQ(contig.GetNumReadsInWindow(start, end), passing)
                << "start=" << start << " end=" << end;
            EXPECT_EQ(contig.GetWindowReadName(start, end, passing), "NOT FOUND");
            EXPECT_EQ(contig.GetAlignedCharacters(start, end, column), chars);
        }
    }
}

TEST(AceFileCoverage, SingleReadPlacementAtTheEnds)
{
    Contig contig = MakeContig("c", "ACGTACGTAC");
    // r1 covers positions 0 to 3 at offset p, and r2 covers -5 to 2 at offset p + 5.
    AddRead(contig, "r1", "ACGT", 1, 'U', 0, 3);
    AddRead(contig, "r2", "TTTTTACG", -4, 'U', 5, 7);
    EXPECT_EQ(contig.CalcCoverage(0), 2);
    EXPECT_EQ(contig.CalcCoverage(2), 2);
    EXPECT_EQ(contig.CalcCoverage(3), 1);
    EXPECT_EQ(contig.CalcCoverage(4), 0);
    EXPECT_EQ(contig.CalcCoverage(-1), 1);            // r2's fifth character
    EXPECT_EQ(contig.GetAlignedCharacter(1, 0), 'A'); // the sixth character of r2
    // r1's first character lies on position 0 and never counts for a window.
    EXPECT_EQ(contig.GetNumReadsInWindow(0, 1), 1);
    EXPECT_EQ(contig.GetWindowReadName(0, 1, 0), "r2");
    EXPECT_EQ(contig.GetNumReadsInWindow(0, 2), 2);
    // Column 0 is r1's first character, shown as a space, followed by r2's offset 5, 'A'. Column 5
    // lies past both reads.
    EXPECT_EQ(contig.GetAlignedCharacters(0, 2, 0), " A");
    EXPECT_EQ(contig.GetAlignedCharacters(0, 2, 5), "  ");
    EXPECT_EQ(contig.GetWindowReadName(0, 2, 2), "NOT FOUND");
    // The empty window (2, 2) and the inverted window (3, 1) hold no reads.
    EXPECT_EQ(contig.GetNumReadsInWindow(2, 2), 0);
    EXPECT_EQ(contig.GetNumReadsInWindow(3, 1), 0);
}

TEST(AceFileCoverage, AlignedCharacterMarks)
{
    Contig contig = MakeContig("c", "ACGTACGTACGT");
    AddRead(contig, "clipped", "xAcGTX", 3, 'U', 1, 3);
    AddRead(contig, "unclipped", "AXxG", 2);
    AddRead(contig, "unplaced", "ACGT", 1);
    // Popping the last align start leaves "unplaced" without a placement.
    contig.mAlignStart.pop_back();
    struct Row
    {
        int read;
        int position;
        char mark;
    };
    // The rows expect '#' for a read index outside the reads and '@' for a position outside the
    // consensus. They expect '.' where the read does not cover, and '%' for x or X wherever it
    // lies. Any other character shows '-' outside the read clip and as itself inside it. "clipped"
    // maps position p to offset p - 2, so position 3 is offset 1, 'A'. "unclipped" was added
    // without clip values, so its other characters show '-'.
    const Row rows[] = {
        {-1, 3, '#'}, {3, 3, '#'}, {0, -1, '@'}, {0, 12, '@'}, {0, 1, '.'},
        {0, 8, '.'},  {0, 2, '%'}, {0, 3, 'A'},  {0, 4, 'c'},  {0, 5, 'G'},
        {0, 6, '-'},  {0, 7, '%'}, {1, 1, '-'},  {1, 2, '%'},  {1, 3, '%'},
        {1, 4, '-'},  {1, 0, '.'}, {2, 0, '.'},  {2, 3, '.'},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(contig.GetAlignedCharacter(row.read, row.position), row.mark)
            << "read " << row.read << " position " << row.position;
    }
}

TEST(AceFileCoverage, MatchingBasesIgnorePadsAndCase)
{
    Contig contig = MakeContig("c", "AC*GTa");
    contig.mClipStart = 2;
    contig.mClipEnd = 9;
    // "r" starts at 1, so its offset equals the position. Its clip of 0 to 4, within the consensus
    // clip of 2 to 9, leaves positions 2 to 4, and position 2 is a pad.
    AddRead(contig, "r", "ac*gtA", 1, 'U', 0, 4);
    // "padded" maps position p to offset p - 2, so position 4 'T' and position 5 'A' (against 'a')
    // match.
    AddRead(contig, "padded", "A*TA", 3, 'U', 0, 3);
    // Positions 0, 1, 3, 4 and 5 match when case is ignored, and position 2 is the consensus pad.
    EXPECT_EQ(contig.GetMatchingBases(0), 5);
    EXPECT_EQ(contig.GetMatchingBasesTrimmed(0), 2); // positions 3 and 4
    // The read pad under a consensus base and the consensus pad count nothing.
    EXPECT_EQ(contig.GetMatchingBases(1), 2);
    // A consensus clip of -1 to -1 lies wholly before the consensus, so nothing counts.
    contig.mClipStart = -1;
    contig.mClipEnd = -1;
    EXPECT_EQ(contig.GetMatchingBasesTrimmed(0), 0);
}

TEST(AceFileCoverage, ReadNameTests)
{
    Contig empty = MakeContig("c", "ACGT");
    // With no reads, both AllReadsMatch and NoReadsMatch hold.
    EXPECT_TRUE(empty.AllReadsMatch("gnl"));
    EXPECT_TRUE(empty.NoReadsMatch("gnl"));
    Contig contig = MakeContig("c", "ACGT");
    AddRead(contig, "gnl|ti|12", "A", 1);
    AddRead(contig, "GNL7", "A", 1);
    AddRead(contig, "xgnl", "A", 1);
    // Matching is by substring and case-sensitive, so "gnl|ti|12" and "xgnl" count but "GNL7" does
    // not.
    EXPECT_EQ(contig.CountReadsMatching("gnl"), 2);
    EXPECT_FALSE(contig.AllReadsMatch("gnl"));
    EXPECT_FALSE(contig.NoReadsMatch("gnl"));
    EXPECT_TRUE(contig.NoReadsMatch("ti|13"));
    // The empty pattern is found in every name.
    EXPECT_TRUE(contig.AllReadsMatch(""));
}

TEST(AceFileCoverage, UnclippedAndUnplacedReadsCountNoTrimmedCoverage)
{
    Contig contig = MakeContig("c", "ACGTAC");
    AddRead(contig, "noclip", "ACGTAC", 1);
    AddRead(contig, "clipped", "ACGTAC", 1, 'U', 2, 3);
    AddRead(contig, "extra", "ACGTAC", 1, 'U', 0, 5);
    // "extra" loses its align start, so it adds no coverage despite its clip of 0 to 5.
    contig.mAlignStart.pop_back();
    std::vector<int> coverage;
    contig.GetCoverage(coverage);
    // Only "noclip" and "clipped" are placed, and each covers all six positions.
    EXPECT_EQ(coverage, std::vector<int>(6, 2));
    // Only "clipped" counts, at offset 2 inside its clip of 2 to 3, while "noclip" adds no trimmed
    // coverage.
    EXPECT_EQ(contig.CalcCoverageTrimmed(2), 1);
    EXPECT_EQ(contig.CalcCoverageTrimmed(4), 0);
    // Trimmed coverage is 1 at positions 2 and 3 only, giving 2/6.
    EXPECT_DOUBLE_EQ(contig.CalcAverageTrimmedCoverage(), 2.0 / 6.0);
    // A default Contig has an empty consensus and must average exactly 0.0.
    EXPECT_EQ(Contig().CalcAverageCoverage(), 0.0);
}

} // namespace
