// Tests of the banded aligner (the two-column form against the whole table) and of the
// overlapper: rectangles, printed lines, edges, cutoffs and sizes.
#include "overlap/SeqOverlapper.h"

#include "foundation/tests/SequenceFixtures.h"
#include "overlap/tests/CoutCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The score as the whole table gives it: InitTable, then every cell of the band in turn.
int WholeTableScore(BandedAligner& al, const Sequence& a, int aStart, int aEnd, const Sequence& b,
                    int bStart)
{
    const int n = aEnd - aStart + 1;
    const int w = al.mBandWidth;
    al.InitTable(n);
    std::vector<std::vector<int>>& t = al.mTable;
    int j0 = w;
    for (int i = 1; i <= n; ++i)
    {
        for (int j = j0; j <= 2 * w; ++j)
        {
            const int k = i + j - w;
            const int bi = bStart + k - 1;
            if (static_cast<unsigned>(bi) >= b.mBases.size())
            {
                continue;
            }
            const bool same =
                a.mBases[static_cast<size_t>(aStart + i - 1)] == b.mBases[static_cast<size_t>(bi)];
            const int diagonal = t[j][i - 1] + (same ? al.mMatchScore : al.mMismatchScore);
            const int up = j == 2 * w ? al.mNegInf : t[j + 1][i - 1] + al.mGapScore;
            const int left = k < 1 ? al.mNegInf : t[j - 1][i] + al.mGapScore;
            t[j][i] = std::max({diagonal, up, left});
        }
        j0 = std::max(j0 - 1, 1);
    }
    return t[w][n];
}

std::string RandomBases(std::mt19937& rng, int length, const std::string& alphabet = "ACGT")
{
    std::string s;
    for (int i = 0; i < length; ++i)
    {
        s += alphabet[rng() % alphabet.size()];
    }
    return s;
}

std::string ReverseComplement(const std::string& bases)
{
    Sequence s = Make(bases);
    s.ReverseComplement();
    return Bases(s);
}

std::string Printed(const OverlapGraph& graph)
{
    std::ostringstream out;
    graph.Print(out);
    return out.str();
}

// An overlapper holding the given sources, its output while adding them discarded.
SeqOverlapper WithSources(const std::vector<Sequence>& sources)
{
    SeqOverlapper o;
    for (const Sequence& s : sources)
    {
        o.AddSource(s);
    }
    return o;
}

std::string CompareOutput(SeqOverlapper& o, const Sequence& query, OverlapGraph& graph)
{
    CoutCapture capture;
    o.Compare(query, graph);
    return capture.Text();
}

// The hit lines of a query's samples i = first .. last, all on one source diagonal.
std::string HitLines(const std::string& q, const std::string& s, int first, int last, int shift)
{
    std::string out;
    for (int i = first; i <= last; ++i)
    {
        out += q + "\t" + s + "\t" + std::to_string(i) + "\t" + std::to_string(10 * i) + "\t" +
               std::to_string(10 * i + shift) + "\n";
    }
    return out;
}

} // namespace

TEST(BandedAligner, InitTableSetsTheBoundary)
{
    BandedAligner al(2);
    al.InitTable(2);
    EXPECT_EQ(al.mTable, (std::vector<std::vector<int>>{{0, 0, -4, 0, 0},
                                                        {0, -2, 0, 0, 0},
                                                        {0, 0, 0, 0, 0},
                                                        {-2, 0, 0, 0, 0},
                                                        {-4, 0, 0, 0, 0}}));
    // A band wider than twice the stretch: the boundary cells past a row's end are left out.
    BandedAligner wide(3);
    wide.InitTable(1);
    EXPECT_EQ(
        wide.mTable,
        (std::vector<std::vector<int>>{
            {0, 0, 0}, {0, 0, -4}, {0, -2, 0}, {0, 0, 0}, {-2, 0, 0}, {-4, 0, 0}, {-6, 0, 0}}));
}

// A stretch so long that 2n + 1 passes the greatest int: the count wraps below 0 and the rows
// get no cells.
TEST(BandedAligner, InitTableOfAStretchPastTheIntRange)
{
    BandedAligner al(10);
    al.InitTable(1 << 30);
    EXPECT_EQ(al.mTable, std::vector<std::vector<int>>(21));
}

TEST(BandedAligner, ScoresOfSmallCases)
{
    struct Row
    {
        const char* name;
        int w;
        std::string a;
        int aStart;
        int aEnd;
        std::string b;
        int bStart;
        int expected;
    };
    const Row rows[] = {
        {"identical stretches", 3, "ACGTACGTAC", 0, 9, "ACGTACGTAC", 0, 10},
        {"one mismatch", 3, "ACGTACGTAC", 0, 9, "ACGTTCGTAC", 0, 8},
        {"band wider than the stretch", 10, "ACG", 0, 2, "ACG", 0, 3},
        {"inner stretches", 2, "TTACGT", 2, 5, "GACGTA", 1, 4},
        {"one gap each side", 1, "ACGCATGCAG", 0, 9, "ACGTCATGCA", 0, 5},
        {"floor from row 0", 1, "AAAA", 0, 3, "CCCC", 0, -2},
        {"case counts", 1, "acgt", 0, 3, "ACGT", 0, -2},
        {"N matches N", 2, "ANNA", 0, 3, "ANNA", 0, 4},
        {"b ends early: cells past it keep 0", 2, "ACGTAC", 0, 5, "ACG", 0, 0},
        {"empty stretch", 2, "ACGT", 2, 1, "ACGT", 0, 0},
        {"inverted stretch", 2, "ACGT", 3, 0, "ACGT", 0, 0},
        {"band width 0", 0, "ACGT", 0, 3, "ACGT", 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BandedAligner al(row.w);
        EXPECT_EQ(al.ComputeScore(Make(row.a), row.aStart, row.aEnd, Make(row.b), row.bStart, -1),
                  row.expected);
    }
}

TEST(BandedAligner, TwoColumnsGiveTheWholeTableScore)
{
    for (unsigned seed = 1; seed <= 3600; ++seed)
    {
        std::mt19937 rng(seed);
        // Seeds past 3000: bands up to 60, longer stretches, and b positions that start or end
        // far outside b.
        const bool wide = seed > 3000;
        const int w = 1 + static_cast<int>(rng() % (wide ? 60 : 12));
        const std::string alphabet = seed % 2 ? "AC" : "ACGTn";
        const int most = wide ? 150 : 40;
        const Sequence a = Make(RandomBases(rng, 1 + static_cast<int>(rng() % most), alphabet));
        const Sequence b = Make(RandomBases(rng, 1 + static_cast<int>(rng() % most), alphabet));
        const int aLength = static_cast<int>(a.mBases.size());
        const int aStart = static_cast<int>(rng() % static_cast<unsigned>(aLength));
        const int aEnd = aStart + static_cast<int>(rng() % static_cast<unsigned>(aLength - aStart));
        const int outside = wide ? w + 10 : 3; // a few outside b too
        const int bStart =
            static_cast<int>(rng() % (b.mBases.size() + 2 * static_cast<unsigned>(outside))) -
            outside;
        BandedAligner lean(w);
        BandedAligner whole(w);
        const int expected = WholeTableScore(whole, a, aStart, aEnd, b, bStart);
        ASSERT_EQ(lean.ComputeScore(a, aStart, aEnd, b, bStart, 0), expected)
            << "seed " << seed << " W " << w << " a " << Bases(a) << " [" << aStart << "," << aEnd
            << "] b " << Bases(b) << " from " << bStart;
        // The same aligner again: its columns are reused.
        ASSERT_EQ(lean.ComputeScore(a, aStart, aEnd, b, bStart, 0), expected) << "seed " << seed;
    }
}

// A band at least as wide as the stretch scores as one exactly as wide (the whole table says so
// for widths up to 3n + 50), so the aligner may cut any wider band, up to the greatest int, to
// the stretch.
TEST(BandedAligner, BandsWiderThanTheStretchScoreAsOneAsWide)
{
    for (unsigned seed = 1; seed <= 2000; ++seed)
    {
        std::mt19937 rng(seed);
        const std::string alphabet = seed % 2 ? "AC" : "ACGTn";
        const Sequence a = Make(RandomBases(rng, 1 + static_cast<int>(rng() % 60), alphabet));
        const Sequence b = Make(RandomBases(rng, 1 + static_cast<int>(rng() % 80), alphabet));
        const int aLength = static_cast<int>(a.mBases.size());
        const int aStart = static_cast<int>(rng() % static_cast<unsigned>(aLength));
        const int aEnd = aStart + static_cast<int>(rng() % static_cast<unsigned>(aLength - aStart));
        const int n = aEnd - aStart + 1;
        const int bStart = static_cast<int>(rng() % (b.mBases.size() + 20)) - 10;
        BandedAligner exact(n);
        const int expected = WholeTableScore(exact, a, aStart, aEnd, b, bStart);
        const int wider = n + 1 + static_cast<int>(rng() % static_cast<unsigned>(2 * n + 50));
        BandedAligner lean(1);
        for (int w : {n, n + 1, wider, 1 << 30, INT_MAX})
        {
            const std::string trace = "seed " + std::to_string(seed) + " W " + std::to_string(w) +
                                      " a " + Bases(a) + " [" + std::to_string(aStart) + "," +
                                      std::to_string(aEnd) + "] b " + Bases(b) + " from " +
                                      std::to_string(bStart);
            if (w <= wider)
            {
                BandedAligner whole(w);
                ASSERT_EQ(WholeTableScore(whole, a, aStart, aEnd, b, bStart), expected) << trace;
            }
            lean.mBandWidth = w;
            ASSERT_EQ(lean.ComputeScore(a, aStart, aEnd, b, bStart, 0), expected) << trace;
        }
    }
}

// Half-widths from 2^30 up: 2W + 1 leaves the int range, yet they score as a band as wide as the
// stretch, alone and in the overlapper.
TEST(BandedAligner, HalfWidthsPastHalfTheIntRange)
{
    struct Row
    {
        const char* name;
        std::string a;
        std::string b;
        int expected;
    };
    const Row rows[] = {
        {"identical stretches", "ACGTACGTAC", "ACGTACGTAC", 10},
        {"one mismatch", "ACGTACGTAC", "ACGTTCGTAC", 8},
        {"all mismatches", "AAAA", "CCCC", -4},
        {"one gap each side", "ACGCATGCAG", "ACGTCATGCA", 5},
        {"b ends early: the last cell keeps 0", "ACGTAC", "ACG", 0},
    };
    for (int w : {1 << 30, INT_MAX - 1, INT_MAX})
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + " W " + std::to_string(w));
            BandedAligner al(w);
            const Sequence a = Make(row.a);
            EXPECT_EQ(al.ComputeScore(a, 0, static_cast<int>(row.a.size()) - 1, Make(row.b), 0, 0),
                      row.expected);
        }
    }

    // 400 shared characters with 5 mismatches: the same lines and edge at W = 10 and past 2^30.
    std::mt19937 rng(12);
    const std::string shared = RandomBases(rng, 400);
    std::string changed = shared;
    for (int p : {50, 120, 190, 260, 330})
    {
        changed[static_cast<size_t>(p)] = changed[static_cast<size_t>(p)] == 'A' ? 'C' : 'A';
    }
    const Sequence source = Make(RandomBases(rng, 100) + shared, "s");
    const Sequence query = Make(changed + RandomBases(rng, 100), "q");
    SeqOverlapper narrow = WithSources({source});
    OverlapGraph narrowGraph;
    const std::string narrowPrinted = CompareOutput(narrow, query, narrowGraph);
    EXPECT_NE(narrowPrinted.find("score = 390 cutoff = 384\nNum edges=1\n"), std::string::npos)
        << narrowPrinted;
    for (int w : {1 << 30, INT_MAX})
    {
        SCOPED_TRACE(w);
        SeqOverlapper o = WithSources({source});
        o.mBandWidth = w;
        OverlapGraph graph;
        EXPECT_EQ(CompareOutput(o, query, graph), narrowPrinted);
        EXPECT_EQ(Printed(graph), Printed(narrowGraph));
    }
}

TEST(SeqOverlapper, ForwardOverlapIsPrintedAndEntered)
{
    std::mt19937 rng(2024);
    const std::string shared = RandomBases(rng, 400);
    const Sequence source = Make(RandomBases(rng, 300) + shared, "src", "d");
    const Sequence query = Make(shared + RandomBases(rng, 500), "qry", "");
    SeqOverlapper o = WithSources({source});
    OverlapGraph graph;
    const std::string printed = CompareOutput(o, query, graph);
    EXPECT_EQ(printed, HitLines("qry", "src", 0, 38, 300) +
                           "qry<-->src\t\t0,399/300,699\t\tscore = 400 cutoff = 384\n"
                           "Num edges=1\n");
    EXPECT_EQ(Printed(graph), "src\tqry {400,400,-300,500,1}\n");

    // The same query again: the same lines, no new edge, the graph unchanged.
    CoutCapture capture;
    o.Compare(query, graph);
    EXPECT_EQ(capture.Text(), HitLines("qry", "src", 0, 38, 300) +
                                  "qry<-->src\t\t0,399/300,699\t\tscore = 400 cutoff = 384\n"
                                  "Num edges=0\n");
    EXPECT_EQ(Printed(graph), "src\tqry {400,400,-300,500,1}\n");
    // The source's and query's names are flushed before the rest of the score line.
    const std::vector<std::string>& flushes = capture.Flushes();
    ASSERT_FALSE(flushes.empty());
    EXPECT_EQ(flushes.front(), HitLines("qry", "src", 0, 38, 300) + "qry<-->src\t\t");
}

TEST(SeqOverlapper, ForwardNeedsAScoreOf300AndReverseTheCutoff)
{
    // 260 shared characters with 5 mismatches: score 250, cutoff 249.
    std::mt19937 rng(7);
    const std::string shared = RandomBases(rng, 260);
    std::string changed = shared;
    for (int p : {50, 100, 150, 200, 250})
    {
        changed[static_cast<size_t>(p)] = changed[static_cast<size_t>(p)] == 'A' ? 'C' : 'A';
    }
    const Sequence source = Make(RandomBases(rng, 200) + shared, "s", "");
    const std::string forward = changed + RandomBases(rng, 200);
    SeqOverlapper o = WithSources({source});
    OverlapGraph graph;
    const std::string printed = CompareOutput(o, Make(forward, "f"), graph);
    EXPECT_NE(printed.find("f<-->s\t\t0,259/200,459\t\tscore = 250 cutoff = 249\nNum edges=0\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(Printed(graph), "");

    // The same overlap with the query's reverse complement: an edge of orientation 0, nothing
    // printed for it.
    const Sequence reverse = Make(ReverseComplement(forward), "r");
    EXPECT_EQ(CompareOutput(o, reverse, graph), "");
    EXPECT_EQ(Printed(graph), "s\tr {260,250,-200,200,0}\n");
    EXPECT_EQ(Bases(reverse), ReverseComplement(forward));
}

TEST(SeqOverlapper, ContainedSequencesAndRunningEdgeCount)
{
    std::mt19937 rng(99);
    const std::string big = RandomBases(rng, 1000);
    // Source a holds the query; the query holds source b.
    const Sequence a = Make(RandomBases(rng, 100) + big + RandomBases(rng, 50), "a");
    const Sequence b = Make(big.substr(205, 500), "b");
    SeqOverlapper o = WithSources({a, b});
    OverlapGraph graph;
    const std::string printed = CompareOutput(o, Make(big, "q"), graph);
    EXPECT_NE(printed.find("q<-->a\t\t0,999/100,1099\t\tscore = 1000 cutoff = 960\n"
                           "Num edges=1\n"
                           "q<-->b\t\t205,704/0,499\t\tscore = 500 cutoff = 480\n"
                           "Num edges=2\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(Printed(graph), "a\tq {1000,1000,-100,-50,1}\nb\tq {500,500,205,295,1}\n");
}

TEST(SeqOverlapper, OnlyTheLowestSourcePlaceIsAligned)
{
    // The query's end starts the source; its beginning comes later in the source. The anchor
    // is the hit at source position 0.
    std::mt19937 rng(5);
    const std::string q = RandomBases(rng, 600);
    const Sequence source = Make(q.substr(400) + RandomBases(rng, 100) + q.substr(0, 400), "s");
    SeqOverlapper o = WithSources({source});
    OverlapGraph graph;
    const std::string printed = CompareOutput(o, Make(q, "q"), graph);
    EXPECT_NE(printed.find("q<-->s\t\t400,599/0,199\t\tscore = 200 cutoff = 192\nNum edges=0\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(Printed(graph), "");
}

TEST(SeqOverlapper, CutoffIsComputedInFloat)
{
    struct Row
    {
        float pctError;
        int n;
        int cutoff;
    };
    // Pure double arithmetic would give 62, 117 and 2020 for the last three.
    const Row rows[] = {{2.0f, 400, 384}, {15.0f, 90, 63}, {11.0f, 150, 116}, {3.0f, 2150, 2021}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.pctError) + " " + std::to_string(row.n));
        std::mt19937 rng(static_cast<unsigned>(row.n));
        const std::string shared = RandomBases(rng, row.n);
        SeqOverlapper o = WithSources({Make(RandomBases(rng, 40) + shared, "s")});
        o.mPctError = row.pctError;
        OverlapGraph graph;
        const std::string printed = CompareOutput(o, Make(shared + "A", "q"), graph);
        EXPECT_NE(printed.find(" cutoff = " + std::to_string(row.cutoff) + "\n"), std::string::npos)
            << printed;
    }
}

TEST(SeqOverlapper, EvaluateRevHitsKeepsTheBetterScore)
{
    std::mt19937 rng(31);
    const Sequence source = Make(RandomBases(rng, 400), "s");
    const Sequence query = Make(ReverseComplement(Bases(source)), "q");
    SeqOverlapper o = WithSources({source});
    SampleSearchResultVec anchor;
    anchor.mResults.push_back({0, 0, 0, 0, 0});
    struct Row
    {
        int stored;
        const char* printed;
    };
    const Row rows[] = {{399, "s\tq {400,400,0,0,0}\n"}, {400, "s\tq {1,400,2,3,1}\n"}};
    for (const Row& row : rows)
    {
        OverlapGraph graph;
        graph.AddEdge("s", "q", 1, row.stored, 2, 3, 1);
        o.EvaluateRevHits(anchor, query, graph);
        EXPECT_EQ(Printed(graph), row.printed);
    }
    EXPECT_EQ(Bases(query), ReverseComplement(Bases(source)));
}

// Anchors whose diagonal misses both sequences: the rectangle is empty (n <= 0), so the anchor
// is skipped on either strand: nothing printed, nothing entered, not even an edge whose cutoff
// trunc(0.96 n) a score of 0 would reach. A later source's anchor is still handled.
TEST(SeqOverlapper, AnchorsOffBothSequencesAreSkipped)
{
    std::mt19937 rng(7);
    const Sequence source = Make(RandomBases(rng, 400), "s");
    const Sequence query = Make(Bases(source), "q");
    const Sequence later = Make(Bases(source), "t");
    SeqOverlapper o = WithSources({source, later});
    const Sequence reverse = Make(ReverseComplement(Bases(source)), "q");
    struct Row
    {
        const char* name;
        int queryPlace;
        int sourcePlace;
    };
    const Row rows[] = {
        {"source place at the source's end (n = 0)", 0, 400},
        {"source place far past it (n = -950)", 0, 1350},
        {"query place at the query's end (n = 0)", 400, 0},
        {"query place far past it (n = -950)", 1350, 0},
        {"ends of the int range", INT_MIN, INT_MAX},
        {"ends of the int range, turned", INT_MAX, INT_MIN},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Source 0 is anchored off both sequences; a hit of it on its main diagonal after the
        // anchor is ignored as every hit after an anchor is. Source 1 has a sound anchor.
        SampleSearchResultVec results;
        results.mResults.push_back({0, 0, 0, row.queryPlace, row.sourcePlace});
        results.mResults.push_back({0, 0, 1, 10, 10});
        results.mResults.push_back({1, 0, 0, 0, 0});
        OverlapGraph forward;
        CoutCapture capture;
        o.EvaluateFwdHits(results, query, forward);
        EXPECT_EQ(capture.Text(), "q<-->t\t\t0,399/0,399\t\tscore = 400 cutoff = 384\n"
                                  "Num edges=1\n");
        EXPECT_EQ(Printed(forward), "t\tq {400,400,0,0,1}\n");
        OverlapGraph reversed;
        o.EvaluateRevHits(results, reverse, reversed);
        EXPECT_EQ(Printed(reversed), "t\tq {400,400,0,0,0}\n");
    }
}

TEST(SeqOverlapper, SizesAndStretches)
{
    SeqOverlapper o;
    o.mMinSize = 5;
    CoutCapture capture;
    o.AddSource(Make("ACGT", "short"), 0, 4);
    o.AddSource(Make("ACGT", "quiet"));
    // The whole sequence counts, not the stretch; pads are left out, the range is clamped.
    o.AddSource(Make("AC*G*TTA", "padded", "pd"), 1, 7);
    o.AddSource(Make("ACGTAC", "empty"), 3, 3);
    o.AddSource(Make("ACGTAC", "clamped"), -4, 99);
    OverlapGraph graph;
    o.Compare(Make("ACG", "tiny"), graph);
    EXPECT_EQ(capture.Text(), "short size < 5 not added to hash.\ntiny size < 5 skipping.\n");
    ASSERT_EQ(o.mNumSources, 3);
    EXPECT_EQ(Bases(o.mSources.mSeqs[0]), "CGTT");
    EXPECT_EQ(o.mSources.mSeqs[0].mName, "padded");
    EXPECT_EQ(o.mSources.mSeqs[0].mDescription, "pd");
    EXPECT_EQ(Bases(o.mSources.mSeqs[1]), "");
    EXPECT_EQ(Bases(o.mSources.mSeqs[2]), "ACGTAC");

    // A negative least size, compared unsigned, turns everything away.
    SeqOverlapper none;
    none.mMinSize = -1;
    CoutCapture second;
    none.AddSource(Make("ACGTACGTACGTACGTACGT", "x"), 0, 20);
    none.Compare(Make("ACGT", "y"), graph);
    EXPECT_EQ(second.Text(), "x size < -1 not added to hash.\ny size < -1 skipping.\n");
    EXPECT_EQ(none.mNumSources, 0);
}
