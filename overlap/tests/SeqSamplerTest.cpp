// Tests of the sequence sampler: windows, tiles, random tiles, samples and sense variants.
#include "overlap/SeqSampler.h"

#include "foundation/RandomNumberGenerator.h"
#include "foundation/tests/SequenceFixtures.h"
#include "overlap/tests/CoutCapture.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <stdlib.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

// Collects each sequence's bases in order, so that a whole collection, including stale entries and
// their order, can be checked with one EXPECT_EQ.
std::vector<std::string> AllBases(const SequenceVector& v)
{
    std::vector<std::string> out;
    for (const Sequence& s : v.mSeqs)
    {
        out.push_back(Bases(s));
    }
    return out;
}

// Collects each sequence's description in order; the sampling tests read their "[start,end]"
// suffixes through it.
std::vector<std::string> AllDescriptions(const SequenceVector& v)
{
    std::vector<std::string> out;
    for (const Sequence& s : v.mSeqs)
    {
        out.push_back(s.mDescription);
    }
    return out;
}

// The next value of random(), which tells how many values a call took.
long NextRandom()
{
    // Reading a value moves the random() stream on, so each test calls this once, right after the
    // code under test, before drawing anything else.
    return random();
}

// Reseeds with seed, throws away draws values and returns the next one. It equals NextRandom()
// after the code under test only if that code took exactly draws values from the same seed. For
// example, four tiles at two draws each give draws = 8.
long RandomAfter(unsigned seed, int draws)
{
    srandom(seed);
    for (int i = 0; i < draws; ++i)
    {
        random();
    }
    return random();
}

} // namespace

TEST(SeqSampler, FastFragmentSeqWindows)
{
    struct Row
    {
        const char* name;
        std::string bases;
        int k;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    // "ACGNACG" with k = 3 gives 7 - 3 + 1 = 5 windows. The N at index 3 lies in windows 1, 2 and
    // 3, which stay empty. In the shrinking row, "ACGXT" gives 3 windows, and windows 1 ("CGX")
    // and 2 ("GXT") hold X, so the old "s1" and "s2" survive.
    const Row rows[] = {
        {"N holds three windows", "ACGNACG", 3, {}, {"ACG", "", "", "", "ACG"}},
        {"either case of N and X", "AnCxGT", 2, {}, {"", "", "", "", "GT"}},
        {"pads and codes are bases", "A*R-", 2, {}, {"A*", "*R", "R-"}},
        {"k equal to the length", "ACGT", 4, {}, {"ACGT"}},
        {"k past the length", "ACG", 4, {"old"}, {}},
        {"k below 1", "ACG", 0, {"old"}, {}},
        {"reused collection shrinks and keeps stale windows",
         "ACGXT",
         3,
         {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"},
         {"ACG", "s1", "s2"}},
        {"reused collection grows", "ACGTA", 2, {"s0"}, {"AC", "CG", "GT", "TA"}},
    };
    SeqSampler sampler;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SequenceVector out;
        for (const std::string& b : row.before)
        {
            // Old entries get names "n" plus their bases, so the name check below can tell a
            // reused entry from an appended one.
            out.mSeqs.push_back(Make(b, "n" + b, "d" + b));
        }
        sampler.FastFragmentSeq(row.k, Make(row.bases, "src", "desc"), out);
        EXPECT_EQ(AllBases(out), row.after);
        // Names and descriptions are never touched: kept when reused, empty when appended.
        for (size_t i = 0; i < out.mSeqs.size(); ++i)
        {
            // Entries past the old ones are appended by the sampler and are expected to carry an
            // empty name.
            const std::string expected = i < row.before.size() ? "n" + row.before[i] : "";
            EXPECT_EQ(out.mSeqs[i].mName, expected);
        }
    }
}

TEST(SeqSampler, FastFragmentSeqAgainstWindowByWindow)
{
    // Each window looked at on its own, against the count slid along the sequence.
    SeqSampler sampler;
    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Odd seeds mix both cases of N and X with pads and codes; even seeds use only a lowercase
        // n.
        const std::string alphabet = seed % 2 ? "ACGTNnXx*-R" : "ACGTn";
        std::string bases;
        for (unsigned i = 0, length = rng() % 60; i < length; ++i)
        {
            bases += alphabet[rng() % alphabet.size()];
        }
        const int k = 1 + static_cast<int>(rng() % 8);
        SequenceVector out;
        // Between 0 and 69 old entries, so the output collection sometimes grows and sometimes
        // shrinks.
        for (unsigned i = 0, before = rng() % 70; i < before; ++i)
        {
            out.mSeqs.push_back(Make(std::to_string(i) + "old", std::to_string(i) + "n"));
        }
        // The expected collection starts as a copy, so windows holding N or X keep whatever old
        // entry sat in their slot.
        SequenceVector expected = out;
        const int length = static_cast<int>(bases.size());
        // k past the length gives no windows. For example, length 5 and k 8 give 0; otherwise
        // there are length - k + 1 windows.
        expected.mSeqs.resize(static_cast<size_t>(k > length ? 0 : length - k + 1));
        for (size_t i = 0; i < expected.mSeqs.size(); ++i)
        {
            bool onlyBases = true;
            for (size_t j = i; j < i + static_cast<size_t>(k); ++j)
            {
                // Upper-casing first makes n and x count as N and X.
                const int upper = toupper(static_cast<unsigned char>(bases[j]));
                onlyBases = onlyBases && upper != 'N' && upper != 'X';
            }
            if (onlyBases)
            {
                expected.mSeqs[i].mBases.assign(bases.begin() + static_cast<long>(i),
                                                bases.begin() + static_cast<long>(i) + k);
            }
        }
        sampler.FastFragmentSeq(k, Make(bases, "src", "desc"), out);
        EXPECT_EQ(AllBases(out), AllBases(expected)) << bases << " k " << k;
        ASSERT_EQ(out.mSeqs.size(), expected.mSeqs.size());
        for (size_t i = 0; i < out.mSeqs.size(); ++i)
        {
            EXPECT_EQ(out.mSeqs[i].mName, expected.mSeqs[i].mName);
            EXPECT_EQ(out.mSeqs[i].mDescription, expected.mSeqs[i].mDescription);
        }
    }
}

TEST(SeqSampler, FragmentSeqTiles)
{
    struct Row
    {
        const char* name;
        int length;
        int fragment;
        int overlap;
        std::vector<int> starts;
        std::vector<int> ends;
        std::vector<std::string> descriptions;
    };
    // Tiles step by fragment - overlap. For length 30, fragment 10 and overlap 3, the step is 7:
    // starts 0, 7, 14. A tile at 21 would end at 30, past index 29, so it is not made. An overlap
    // equal to the fragment gives a step of 0 and no tiles.
    const Row rows[] = {
        {"tiles share the overlap",
         30,
         10,
         3,
         {0, 7, 14},
         {9, 16, 23},
         {"d[0,9]", "d[7,16]", "d[14,23]"}},
        {"short sequence gives one tile", 4, 10, 3, {0}, {9}, {"d[0,3]"}},
        {"last tile ends at the end", 17, 10, 3, {0, 7}, {9, 16}, {"d[0,9]", "d[7,16]"}},
        {"overlap as large as the tile", 30, 10, 10, {}, {}, {}},
        {"negative overlap leaves gaps", 30, 10, -5, {0, 15}, {9, 24}, {"d[0,9]", "d[15,24]"}},
        {"empty sequence gives one empty tile", 0, 10, 3, {0}, {9}, {""}},
        // The next tile would start past the greatest int: it lies beyond the sequence.
        {"overlap at the least int", 30, 10, INT_MIN, {0}, {9}, {"d[0,9]"}},
    };
    SeqSampler sampler;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Sequence s = Make(std::string(static_cast<size_t>(row.length), 'A'), "nm", "d");
        SequenceVector out;
        // Each vector starts with a -7 that is erased after the call, which shows that FragmentSeq
        // appends to them rather than clearing them.
        std::vector<int> starts{-7};
        std::vector<int> ends{-7};
        sampler.FragmentSeq(row.fragment, row.overlap, s, out, starts, ends);
        starts.erase(starts.begin());
        ends.erase(ends.begin());
        EXPECT_EQ(starts, row.starts);
        EXPECT_EQ(ends, row.ends);
        EXPECT_EQ(AllDescriptions(out), row.descriptions);
        SequenceVector plain;
        // The overload without start and end vectors must cut the same bases.
        sampler.FragmentSeq(row.fragment, row.overlap, s, plain);
        EXPECT_EQ(AllBases(plain), AllBases(out));
    }
}

TEST(SeqSampler, RndFragmentSeqPrintsEachTileAndDrawsTwicePerTile)
{
    struct Row
    {
        const char* name;
        int length;
        int fragment;
        int mean;
        std::string printed;
        std::vector<int> overlaps;
        int draws;
    };
    // In the first row the overlap is held at F / 2 = 75. After the first tile, starts move by F -
    // ov - 1 = 74 (0, 74, 147, 220), and four tiles take 8 draws. The second row's overlap of 100
    // moves the start by 1000 - 100 - 1 = 899.
    const Row rows[] = {
        {"small tiles always overlap by half, the Gaussian still drawn",
         400,
         150,
         120,
         "fStart=0 fEnd=150 seqSize=400overlap = 75\n"
         "fStart=74 fEnd=223 seqSize=400overlap = 75\n"
         "fStart=147 fEnd=296 seqSize=400overlap = 75\n"
         "fStart=220 fEnd=369 seqSize=400overlap = 75\n",
         {75, 75, 75, 75},
         8},
        {"a mean of 0 gives the floor of 100",
         2500,
         1000,
         0,
         "fStart=0 fEnd=1000 seqSize=2500overlap = 100\n"
         "fStart=899 fEnd=1898 seqSize=2500overlap = 100\n",
         {100, 100},
         4},
        {"the first tile is written for a short sequence",
         10,
         150,
         20,
         "fStart=0 fEnd=150 seqSize=10overlap = 75\n",
         {75},
         2},
        {"mean above the tile size does nothing", 400, 150, 151, "", {}, 0},
        {"tiles below 5 could not move on and do nothing", 400, 4, 1, "", {}, 0},
    };
    SeqSampler sampler;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const unsigned seed = 77;
        const Sequence s = Make(std::string(static_cast<size_t>(row.length), 'C'), "r", "");
        SequenceVector out;
        std::vector<int> starts;
        std::vector<int> ends;
        std::vector<int> overlaps;
        // Seeding right before the call lets the draw count be checked afterwards with
        // RandomAfter.
        srandom(seed);
        {
            CoutCapture capture;
            sampler.RndFragmentSeq(row.fragment, row.mean, s, out, starts, ends, overlaps);
            EXPECT_EQ(capture.Text(), row.printed);
            // The tile's line is flushed before its overlap is drawn.
            if (!row.printed.empty())
            {
                // The first flush holds only the tile's positions, without the overlap text.
                EXPECT_EQ(capture.Flushes().front(),
                          "fStart=0 fEnd=" + std::to_string(row.fragment) +
                              " seqSize=" + std::to_string(row.length));
            }
        }
        const long next = NextRandom();
        EXPECT_EQ(next, RandomAfter(seed, row.draws));
        EXPECT_EQ(overlaps, row.overlaps);
        EXPECT_EQ(out.mSeqs.size(), row.overlaps.size());
        EXPECT_EQ(starts.size(), row.overlaps.size());
    }
}

TEST(SeqSampler, RndFragmentSeqOverlapFollowsTheDraws)
{
    // Large tiles: the overlap is the truncated Gaussian of mean M and deviation 0.3 M, at least
    // 100 and at most F / 2; consecutive tiles share ov + 2 positions.
    const unsigned seed = 4242;
    const int fragment = 2000;
    const int mean = 600;
    const Sequence s = Make(std::string(20000, 'G'), "r", "");
    SeqSampler sampler;
    SequenceVector out;
    std::vector<int> starts;
    std::vector<int> ends;
    std::vector<int> overlaps;
    srandom(seed);
    {
        CoutCapture capture;
        sampler.RndFragmentSeq(fragment, mean, s, out, starts, ends, overlaps);
    }
    // Reseeding replays the stream, so the Gaussian draws below must match the overlaps the
    // sampler recorded.
    srandom(seed);
    ASSERT_GT(overlaps.size(), 5u);
    for (size_t i = 0; i < overlaps.size(); ++i)
    {
        SCOPED_TRACE("seed 4242, tile " + std::to_string(i));
        int ov = static_cast<int>(RNG.Gaussian(mean, 0.3 * mean));
        ov = std::min(std::max(ov, 100), fragment / 2);
        EXPECT_EQ(overlaps[i], ov);
        if (i + 1 < overlaps.size())
        {
            // With ov = 600, the last index of tile i minus the first of tile i + 1, plus 1, is
            // 602.
            EXPECT_EQ(ends[i] - starts[i + 1] + 1, ov + 2);
            EXPECT_EQ(ends[i + 1] - starts[i + 1] + 1, fragment);
        }
    }
    // The last tile must lie inside the 20000-character sequence.
    EXPECT_LT(ends.back(), 20000);
}

TEST(SeqSampler, SenseVariants)
{
    SequenceVector v;
    v.mSeqs.push_back(Make("AACG*", "a", "da"));
    v.mSeqs.push_back(Make("tgN", "b", "db"));
    SequenceVector all = v;
    SeqSampler sampler;
    // Three variants are appended after all originals, grouped by sequence: reverse complement
    // "(-)", reverse "(r)" and complement "(c)". The case of each base is kept ("tgN" becomes
    // "Nca"), and '*' is left as it is.
    sampler.AddAllSenses(all);
    EXPECT_EQ(AllBases(all), (std::vector<std::string>{"AACG*", "tgN", "*CGTT", "*GCAA", "TTGC*",
                                                       "Nca", "Ngt", "acN"}));
    std::vector<std::string> names;
    for (const Sequence& s : all.mSeqs)
    {
        names.push_back(s.mName);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"a", "b", "a(-)", "a(r)", "a(c)", "b(-)", "b(r)", "b(c)"}));
    EXPECT_EQ(all.mSeqs[7].mDescription, "db");

    SequenceVector rc = v;
    // Appends only the reverse complements, with no reverse or complement entries.
    sampler.AddReverseComplements(rc);
    EXPECT_EQ(AllBases(rc), (std::vector<std::string>{"AACG*", "tgN", "*CGTT", "Nca"}));

    // Source and destination may be one collection.
    SequenceVector same = v;
    // Passing one collection as both arguments leaves only the reversed copies, not the originals.
    sampler.CreateReverse(same, same);
    EXPECT_EQ(AllBases(same), (std::vector<std::string>{"*GCAA", "Ngt"}));
    EXPECT_EQ(same.mSeqs[0].mName, "a(r)");
    SequenceVector dst;
    dst.mSeqs.push_back(Make("old"));
    // The "old" entry in the destination is dropped; the destination holds only the new variants.
    sampler.CreateReverseComplement(v, dst);
    EXPECT_EQ(AllBases(dst), (std::vector<std::string>{"*CGTT", "Nca"}));
    sampler.CreateComplement(v, dst);
    EXPECT_EQ(AllBases(dst), (std::vector<std::string>{"TTGC*", "acN"}));
    EXPECT_EQ(dst.mSeqs[1].mName, "b(c)");
    // An empty source leaves an empty destination.
    sampler.CreateComplement(SequenceVector(), dst);
    EXPECT_TRUE(dst.mSeqs.empty());
}

TEST(SeqSampler, SampleSeqKeepsTheAskedBounds)
{
    SeqSampler sampler;
    const Sequence s = Make("ACGTACGTACGTACGTACGT", "s", "d");
    SequenceVector out;
    // Five samples of 5 bases move by 20 / 4 = 5 with no overlap.
    sampler.SampleSeq(4, 5, s, out);
    EXPECT_EQ(AllDescriptions(out),
              (std::vector<std::string>{"d[0,4]", "d[5,9]", "d[10,14]", "d[15,19]"}));
    EXPECT_EQ(AllBases(out)[1], "CGTAC");
    SequenceVector clamped;
    // Three samples of 9 move by 20 / 3 = 6: ends are 8, 14 and 20. The description keeps 20, past
    // the last index 19, while the bases are cut to the 8 that exist.
    sampler.SampleSeq(3, 9, s, clamped);
    EXPECT_EQ(AllDescriptions(clamped),
              (std::vector<std::string>{"d[0,8]", "d[6,14]", "d[12,20]"}));
    EXPECT_EQ(AllBases(clamped)[2], "ACGTACGT");
    // An end past the greatest int is handed on wrapped, and that sample is empty.
    SequenceVector huge;
    // With a step of 10, the second end is 10 + INT_MAX - 1, which wraps to -2147483640.
    sampler.SampleSeq(2, INT_MAX, s, huge);
    EXPECT_EQ(AllDescriptions(huge),
              (std::vector<std::string>{"d[0,2147483646]", "d[10,-2147483640]"}));
    EXPECT_EQ(AllBases(huge), (std::vector<std::string>{Bases(s), ""}));
    SequenceVector none;
    // A count of 0 or below makes no samples.
    sampler.SampleSeq(0, 5, s, none);
    sampler.SampleSeq(-1, 5, s, none);
    EXPECT_TRUE(none.mSeqs.empty());
}

TEST(SeqSampler, GetRandomSampleDrawsOnce)
{
    SeqSampler sampler;
    const Sequence s = Make("ACGTTGCA", "s", "d");
    srandom(5);
    Sequence whole;
    // A sample as long as the source can only start at 0, yet it still uses one draw.
    sampler.GetRandomSample(8, s, whole);
    EXPECT_EQ(Bases(whole), "ACGTTGCA");
    EXPECT_EQ(whole.mDescription, "d[0,7]");
    const long next = NextRandom();
    EXPECT_EQ(next, RandomAfter(5, 1));

    // The start is the truncated uniform draw over 0 .. L - Z.
    srandom(9);
    const int start = static_cast<int>(static_cast<double>(random()) / 2147483647.0 * 5);
    srandom(9);
    Sequence piece;
    sampler.GetRandomSample(3, s, piece);
    EXPECT_EQ(Bases(piece), std::string("ACGTTGCA").substr(static_cast<size_t>(start), 3));

    // A sample of 0 characters is reported and returns.
    Sequence empty = Make("x", "keep", "kd");
    srandom(1);
    CoutCapture capture;
    sampler.GetRandomSample(0, s, empty);
    // For a zero size, the start is drawn over 0 .. 8, the end is start - 1, and the diagnostics
    // are printed. The output's bases are emptied but its name is kept.
    const int zeroStart = static_cast<int>(RandomAfter(1, 0) / 2147483647.0 * 8);
    EXPECT_EQ(capture.Text(), "1start=" + std::to_string(zeroStart) + "\n1end=" +
                                  std::to_string(zeroStart - 1) + "\nmaxStart=8\nSource.size=8\n");
    EXPECT_TRUE(empty.mBases.empty());
    EXPECT_EQ(empty.mName, "keep");
}

TEST(SeqSamplerDeathTest, GetRandomSampleLongerThanTheSourceEndsTheProcess)
{
    SeqSampler sampler;
    const Sequence s = Make("ACGT");
    Sequence out;
    // Death tests match the child's stderr, so cout is pointed at it. Here 4 - 6 gives a greatest
    // start of -2.
    EXPECT_EXIT(
        {
            std::cout.rdbuf(std::cerr.rdbuf());
            sampler.GetRandomSample(6, s, out);
        },
        testing::ExitedWithCode(1), "maxStart < 0!!!!!-2\nSource.size\\(\\)=4\nsSize=6\n");
    // A sample size at the least int wraps the greatest start below 0.
    EXPECT_EXIT(
        {
            std::cout.rdbuf(std::cerr.rdbuf());
            sampler.GetRandomSample(INT_MIN, s, out);
        },
        testing::ExitedWithCode(1),
        "^maxStart < 0!!!!!-2147483644\nSource.size\\(\\)=4\nsSize=-2147483648\n$");
}

TEST(SeqSampler, OnlyBases)
{
    struct Row
    {
        const char* bases;
        int start;
        int length;
        bool expected;
    };
    // Only the range [start, start + length) counts: "ACxT" over 0..1 passes, since x lies past
    // it. Empty or negative lengths pass. A range running past either end fails here when it takes
    // in an N, as "NACG" from -2 takes in the N at 0.
    const Row rows[] = {
        {"ACGT", 0, 4, true},  {"ACNT", 0, 4, false},  {"ACnT", 1, 2, false}, {"ACxT", 0, 2, true},
        {"AXGT", 1, 1, false}, {"A*-RYK", 0, 6, true}, {"NNNN", 0, 0, true},  {"NNNN", 2, -3, true},
        {"ACGN", 2, 5, false}, {"NACG", -2, 3, false},
    };
    SeqSampler sampler;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.bases) + " " + std::to_string(row.start) + " " +
                     std::to_string(row.length));
        EXPECT_EQ(sampler.OnlyBases(Make(row.bases), row.start, row.length), row.expected);
    }
}
