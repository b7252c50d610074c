// Tests of the packed edge record and the trace-id overlap graph with its file reader.
#include "overlap/OverlapGraph.h"
#include "overlap/tests/EdgeValues.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Restores the class-wide mate unit when a test changed it.
class MateUnitGuard
{
  public:
    // Runs at the end of each loop pass, so a row's mate unit never carries over into the next row
    // or into another test.
    ~MateUnitGuard() { Edge::mMatePairScaleFactor = mSaved; }

  private:
    // The unit is captured when the guard is built, so the guard must be declared before the unit
    // is changed, as the row loop below does.
    int32_t mSaved = Edge::mMatePairScaleFactor;
};

// Each row sets the mate unit, applies its setter to a default edge, and checks both the three raw
// words and the decoded values, so every row pins the bit layout as well as the arithmetic.
TEST(Edge, WordsAndDecodedValues)
{
    struct Row
    {
        const char* name;
        std::function<void(Edge&)> set;
        // Goes into Edge::mMatePairScaleFactor. Mate edges store their length and hangs in this
        // unit: with 10, a length of 1234 is stored as 123 and decodes as 1230.
        int32_t mateUnit;
        // As the rows show, mData0 holds the id in its low 27 bits, the orientation in bit 27, the
        // aHang and bHang sign bits in bits 28 and 29, and the mate flag in bit 30. In mData1,
        // from the low byte up, sit |bHang|, length and |aHang| in units, then length minus score
        // capped at 127. The extra value is the low byte of mData2.
        uint32_t d0, d1, d2;
        EdgeValues decoded;
    };
    // Worked cases: ShortLengthRebuildsScore stores length 5 as 5 / 4 = 1, which decodes as 4, and
    // the stored difference 5 - 3 = 2 makes the score 4 - 2 = 2. In ScoreFarBelowLength the
    // difference 800 - 600 = 200 caps at 0x7F, so the score decodes as 800 - 127 = 673.
    // SmallNegativeHangKeepsItsSignBit shows -3 quantising to 0 while bit 28 stays set.
    const Row rows[] = {
        {"Default", [](Edge&) {}, 4, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"ShortLengthRebuildsScore",
         [](Edge& e) { e.SetValues(101, 5, 3, 0, 0, 1); },
         4,
         0x08000065,
         0x02000100,
         0,
         {101, 4, 2, 0, 0, 1, 0}},
        {"Length1023",
         [](Edge& e) { e.SetValues(1, 1023, 1023, 0, 0, 0); },
         4,
         1,
         0x0000FF00,
         0,
         {1, 1020, 1020, 0, 0, 0, 0}},
        {"Length1024Caps",
         [](Edge& e) { e.SetValues(1, 1024, 1024, 0, 0, 0); },
         4,
         1,
         0x0000FF00,
         0,
         {1, 1020, 1020, 0, 0, 0, 0}},
        {"Length100000Caps",
         [](Edge& e) { e.SetValues(1, 100000, 99990, 0, 0, 0); },
         4,
         1,
         0x0A00FF00,
         0,
         {1, 1020, 1010, 0, 0, 0, 0}},
        {"HangsQuantiseBySign",
         [](Edge& e) { e.SetValues(2, 100, 100, -7, 2000, 0); },
         4,
         0x10000002,
         0x000119FF,
         0,
         {2, 100, 100, -4, 1020, 0, 0}},
        {"SmallNegativeHangKeepsItsSignBit",
         [](Edge& e) { e.SetValues(3, 40, 40, -3, -2000, 1); },
         4,
         0x38000003,
         0x00000AFF,
         0,
         {3, 40, 40, 0, -1020, 1, 0}},
        {"ScoreFarBelowLength",
         [](Edge& e) { e.SetValues(4, 800, 600, 0, 0, 0); },
         4,
         4,
         0x7F00C800,
         0,
         {4, 800, 673, 0, 0, 0, 0}},
        {"ExtraCapsAt255",
         [](Edge& e) { e.SetValues(5, 8, 8, 0, 0, 0, 300); },
         4,
         5,
         0x0200,
         255,
         {5, 8, 8, 0, 0, 0, 255}},
        {"SixValueSetKeepsExtra",
         [](Edge& e) {
             // The first call writes the extra byte 77, so the six-value call after it can show
             // that it leaves mData2 untouched.
             e.SetValues(5, 8, 8, 0, 0, 0, 77);
             e.SetValues(6, 12, 12, 0, 0, 1);
         },
         4,
         0x08000006,
         0x0300,
         77,
         {6, 12, 12, 0, 0, 1, 77}},
        {"ExtraLeavesHighBitsOfData2",
         [](Edge& e) {
             // The preset high bits show that the extra value replaces only the low byte, so
             // 0xABCDEF00 becomes 0xABCDEF09.
             e.mData2 = 0xABCDEF00;
             e.SetValues(0, 0, 0, 0, 0, 0, 9);
         },
         4,
         0,
         0,
         0xABCDEF09,
         {0, 0, 0, 0, 0, 0, 9}},
        {"SixValueSetClearsMateBit",
         [](Edge& e) {
             // Sets the mate bit 0x40000000, which the ordinary SetValues after it must clear.
             e.SetMateValues(7, 100, 90, 0, 0, 0);
             e.SetValues(7, 100, 90, 0, 0, 0);
         },
         4,
         7,
         0x0A001900,
         0,
         {7, 100, 90, 0, 0, 0, 0}},
        {"MateUnitFourDecodesLikeOrdinary",
         [](Edge& e) { e.SetMateValues(8, 100, 90, -8, 12, 1); },
         4,
         0x58000008,
         0x0A021903,
         0,
         {8, 100, 90, -8, 12, 1, 0}},
        {"MateUnitTen",
         [](Edge& e) { e.SetMateValues(9, 1234, 1200, -57, 9, 0); },
         10,
         0x50000009,
         0x22057B00,
         0,
         {9, 1230, 1196, -50, 0, 0, 0}},
        {"MateUnitBelowOneCountsAsOne",
         [](Edge& e) { e.SetMateValues(1, 200, 150, 0, 0, 0); },
         0,
         0x40000001,
         0x3200C800,
         0,
         {1, 200, 150, 0, 0, 0, 0}},
        {"MateUnitHugeSaturates",
         [](Edge& e) {
             // Written directly rather than through a setter: the mate bit with a stored length of
             // 255, which at INT32_MAX units decodes as INT32_MAX rather than overflowing.
             e.mData0 = 0x40000000;
             e.mData1 = 0x0000FF00;
         },
         INT32_MAX,
         0x40000000,
         0x0000FF00,
         0,
         {0, INT32_MAX, INT32_MAX, 0, 0, 0, 0}},
        {"IdKeepsLow27Bits",
         [](Edge& e) { e.SetValues(134217728 + 5, 0, 0, 0, 0, 0); },
         4,
         5,
         0,
         0,
         {5, 0, 0, 0, 0, 0, 0}},
        {"NegativeIdStaysOutOfFlagBits",
         [](Edge& e) { e.SetValues(-1, 0, 0, 0, 0, 0); },
         4,
         0x07FFFFFF,
         0,
         0,
         {134217727, 0, 0, 0, 0, 0, 0}},
        {"OrientationTwoKeepsLowBit",
         [](Edge& e) { e.SetValues(1, 0, 0, 0, 0, 2); },
         4,
         1,
         0,
         0,
         {1, 0, 0, 0, 0, 0, 0}},
        {"OrientationThreeKeepsLowBit",
         [](Edge& e) { e.SetValues(1, 0, 0, 0, 0, 3); },
         4,
         0x08000001,
         0,
         0,
         {1, 0, 0, 0, 0, 1, 0}},
        {"NegativeLengthCountsAsZero",
         [](Edge& e) { e.SetValues(1, -50, -60, 0, 0, 0); },
         4,
         1,
         0x3C000000,
         0,
         {1, 0, -60, 0, 0, 0, 0}},
        {"ScoreAboveLength",
         [](Edge& e) { e.SetValues(1, 100, 150, 0, 0, 0); },
         4,
         1,
         0x1900,
         0,
         {1, 100, 100, 0, 0, 0, 0}},
        {"ExtremeIntegers",
         [](Edge& e) { e.SetValues(1, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN, 0, -5); },
         4,
         0x30000001,
         0x7FFFFFFF,
         0,
         {1, 1020, 893, -1020, -1020, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Declared before the assignment below so that it saves the unit in force before this row.
        MateUnitGuard guard;
        Edge::mMatePairScaleFactor = row.mateUnit;
        Edge edge;
        row.set(edge);
        EXPECT_EQ(edge.mData0, row.d0);
        EXPECT_EQ(edge.mData1, row.d1);
        EXPECT_EQ(edge.mData2, row.d2);
        EXPECT_EQ(Decoded(edge), row.decoded);
    }
}

TEST(Edge, OrdinaryRoundTripMatchesQuantisationRule)
{
    // Every length from 0 to 1100 and hangs of both signs, against 4 * floor(|v| / 4), capped.
    const auto expected = [](int32_t v) {
        // Division truncates toward zero and the quotient caps at 255. For example, v = -1030
        // gives 257, capped to 255, so -1020, and v = -7 gives -4.
        const int32_t q = std::min((v < 0 ? -v : v) / 4, 255) * 4;
        return v < 0 ? -q : q;
    };
    for (int32_t v = -1100; v <= 1100; ++v)
    {
        Edge edge;
        const int32_t length = v < 0 ? -v : v;
        // The score is the length rounded down to a multiple of 200, so the stored difference is
        // length % 200. For example, length 450 gives score 400 and a difference of 50.
        edge.SetValues(17, length, length - (length % 200), v, -v, v & 1);
        const EdgeValues got = Decoded(edge);
        ASSERT_EQ(got.length, expected(length)) << "v=" << v;
        ASSERT_EQ(got.aHang, expected(v)) << "v=" << v;
        ASSERT_EQ(got.bHang, expected(-v)) << "v=" << v;
        // The difference caps at 127 and is subtracted from the quantised length. Length 1100
        // gives 1020 - 100 = 920, and length 199 gives 196 - 127 = 69.
        ASSERT_EQ(got.score, got.length - std::min(length % 200, 127)) << "v=" << v;
        ASSERT_EQ(got.orientation, v & 1) << "v=" << v;
    }
}

// Decodes the copies that GetEdges appends, so the tests compare values rather than words. An id
// with no key gives an empty vector.
std::vector<EdgeValues> EdgesOf(const TIOverlapGraph& graph, int32_t traceId)
{
    std::vector<Edge> edges;
    graph.GetEdges(traceId, edges);
    std::vector<EdgeValues> values;
    for (const Edge& edge : edges)
    {
        values.push_back(Decoded(edge));
    }
    return values;
}

// Each row is one line: a source id, then groups of target, length, score, aHang and bHang
// followed by a letter. Only a lower-case f gives orientation 1, and an incomplete group gives no
// edge.
TEST(TIOverlapGraph, ReadFollowsTheCursorRules)
{
    struct Row
    {
        const char* name;
        std::string text;
        int32_t source;
        std::vector<EdgeValues> edges;
    };
    // In TwoGroups, 450 decodes as 448 and its score as 448 - 10 = 438, and 30 and -7 become 28
    // and -4. In NextGroupFromThirdCharacter the character right after the letter is skipped, so
    // "203" yields target 3. In MisplacedLetterShiftsTheGroups the f is passed over while numbers
    // are read, so bHang becomes 8, the letter slot holds an 8, and too few numbers remain for a
    // third edge.
    const Row rows[] = {
        {"TwoGroups",
         "101 202 450 440 -12 30 f 203 300 290 5 -7 r",
         101,
         {{202, 448, 438, -12, 28, 1, 0}, {203, 300, 290, 4, -4, 0, 0}}},
        {"UpperCaseF", "7 1 40 40 0 0 F", 7, {{1, 40, 40, 0, 0, 0, 0}}},
        {"LetterR", "7 1 40 40 0 0 r", 7, {{1, 40, 40, 0, 0, 0, 0}}},
        {"FEndsLine", "7 1 40 40 0 0 f", 7, {{1, 40, 40, 0, 0, 1, 0}}},
        {"BHangEndsLine", "7 1 40 40 0 8", 7, {{1, 40, 40, 0, 8, 0, 0}}},
        {"OneCharacterAfterBHang", "7 1 40 40 0 8 ", 7, {{1, 40, 40, 0, 8, 0, 0}}},
        {"LetterIsExactlyOneCharacterOn",
         "7 1 40 40 0 0  f 2 40 40 0 0 f",
         7,
         {{1, 40, 40, 0, 0, 0, 0}, {2, 40, 40, 0, 0, 1, 0}}},
        {"AnySeparatorBeforeLetter",
         "7\t1\t40\t40\t0\t0,f\t2,40,40,4,4,f",
         7,
         {{1, 40, 40, 0, 0, 1, 0}, {2, 40, 40, 4, 4, 1, 0}}},
        {"NextGroupFromThirdCharacter",
         "7 1 40 40 0 0 f203 8 8 0 0 f",
         7,
         {{1, 40, 40, 0, 0, 1, 0}, {3, 8, 8, 0, 0, 1, 0}}},
        {"MisplacedLetterShiftsTheGroups",
         "7 1 40 40 0 0 f 2 40 40 0 f 8 8 8 0 0 f",
         7,
         {{1, 40, 40, 0, 0, 1, 0}, {2, 40, 40, 0, 8, 0, 0}}},
        {"MissingNumbersGiveNoEdge", "7 1 40 40 0 0 f 2 40", 7, {{1, 40, 40, 0, 0, 1, 0}}},
        {"OnlyASource", "7", 7, {}},
        {"SourceAfterText", "id-7: 1 40 40 0 0 f", -7, {{1, 40, 40, 0, 0, 1, 0}}},
        {"NoDigits", "no numbers here", 0, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TIOverlapGraph graph;
        std::istringstream in(row.text);
        // A minus sign before the first digits is kept, so "id-7:" gives source -7. A line with no
        // digits adds nothing, and source 0 then has no key.
        graph.Read(in);
        // All edges go into the one mEdges vector, whichever source they belong to.
        EXPECT_EQ(graph.mEdges.size(), row.edges.size());
        // A source without a complete group leaves no key behind, as OnlyASource shows.
        EXPECT_EQ(graph.Contains(row.source), !row.edges.empty());
        EXPECT_EQ(EdgesOf(graph, row.source), row.edges);
    }
}

TEST(TIOverlapGraph, LinesOfOneSourceShareItsKeyInMultimapOrder)
{
    TIOverlapGraph graph;
    std::istringstream first("5 1 8 8 0 0 f 2 8 8 0 0 f 3 8 8 0 0 f\n9 4 8 8 0 0 f\n");
    graph.Read(first);
    // A second Read of source 5 adds to its existing key instead of replacing it.
    std::istringstream second("5 6 8 8 0 0 r\n");
    graph.Read(second);
    std::vector<int32_t> targets;
    std::vector<Edge*> stored;
    graph.GetEdges(5, stored);
    for (const Edge* edge : stored)
    {
        int32_t ti = -1;
        // GetEdgeTI decodes the target id from the stored record.
        EXPECT_TRUE(graph.GetEdgeTI(edge, ti));
        targets.push_back(ti);
    }
    // The first entry, then the latest back to the second.
    EXPECT_EQ(targets, (std::vector<int32_t>{1, 6, 3, 2}));
    // 3 + 1 edges from the first read and 1 from the second, all in one vector.
    EXPECT_EQ(graph.mEdges.size(), 5u);
    // Targets are never keys; only sources are.
    EXPECT_FALSE(graph.Contains(1));
    EXPECT_TRUE(graph.Contains(9));
}

TEST(TIOverlapGraph, GrowthReversesAKeysRun)
{
    // 193 entries fill the 193 buckets; the 194th insertion grows the multimap to 389 first.
    TIOverlapGraph graph;
    std::vector<Edge> edges(193);
    for (int32_t i = 0; i < 193; ++i)
    {
        edges[i].SetValues(i, 0, 0, 0, 0, 0);
    }
    // AddEdges keys all 193 edges under 42 in one call, so only the single AddEdge after it
    // triggers the growth.
    graph.AddEdges(42, edges);
    Edge last;
    last.SetValues(193, 0, 0, 0, 0, 0);
    graph.AddEdge(42, last);
    EXPECT_EQ(graph.mTIEdgeMap.bucket_count(), 389u);
    std::vector<int32_t> ids;
    for (const EdgeValues& v : EdgesOf(graph, 42))
    {
        ids.push_back(v.id);
    }
    // Before growth: 0, 192, 191, ..., 1. Reversed: 1, 2, ..., 192, 0; then 193 after the first.
    std::vector<int32_t> want = {1, 193};
    for (int32_t i = 2; i <= 192; ++i)
    {
        want.push_back(i);
    }
    want.push_back(0);
    EXPECT_EQ(ids, want);
}

TEST(TIOverlapGraph, AddAndGetKeepTheCallersVectors)
{
    TIOverlapGraph graph;
    std::vector<Edge> edges(3);
    edges[0].SetValues(10, 100, 90, 4, 8, 1);
    edges[1].SetValues(11, 200, 190, -4, -8, 0);
    edges[2].SetMateValues(12, 300, 280, 0, 0, 1);
    const std::vector<Edge> original = edges;
    std::vector<Edge*> stored;
    stored.push_back(nullptr); // appended to, not cleared
    graph.AddEdge(1, edges[0]);
    // Drops the spare capacity so that the next add must reallocate, which checks that the
    // pointers placed in stored are taken after the move.
    graph.mEdges.shrink_to_fit(); // the next add must move the stored edges
    graph.AddEdges(2, edges, stored);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0], nullptr);
    for (size_t i = 0; i < 3; ++i)
    {
        // mEdges[0] holds the edge added under key 1, so key 2's three edges sit at indices 1 to 3
        // and stored's first slot keeps its nullptr.
        EXPECT_EQ(stored[i + 1], &graph.mEdges[i + 1]);
        EXPECT_EQ(stored[i + 1]->mData0, original[i].mData0);
        EXPECT_EQ(stored[i + 1]->mData1, original[i].mData1);
    }
    for (size_t i = 0; i < 3; ++i)
    {
        // The caller's vector is only read from.
        EXPECT_EQ(edges[i].mData0, original[i].mData0);
    }
    std::vector<Edge> out(1);
    // Appends like the pointer form: 1 + 3 edges, while the unknown key 77 adds none.
    graph.GetEdges(2, out);
    graph.GetEdges(77, out);
    EXPECT_EQ(out.size(), 4u);
    // Passes mEdges itself as the source. Its four edges are copied under key 3, giving eight in
    // all.
    graph.AddEdges(3, graph.mEdges);
    EXPECT_EQ(graph.mEdges.size(), 8u);
    EXPECT_EQ(EdgesOf(graph, 3).size(), 4u);

    Edge fresh;
    int32_t ti = -1;
    // A default edge that is not in the graph still yields true and its id field, 0.
    EXPECT_TRUE(graph.GetEdgeTI(&fresh, ti));
    EXPECT_EQ(ti, 0);
}

TEST(TIOverlapGraph, ReadMatchesEdgesBuiltFromTheWrittenValues)
{
    // Seeded lines of random groups, read back and compared word for word with records built
    // from the values written, as a set per key (growth of the
    // multimap reverses runs; that order has its own tests).
    const uint32_t seed = 20261216;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const auto in = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    };
    std::string text;
    std::vector<std::pair<int32_t, std::vector<Edge>>> lines;
    // Sources rise by 1 to 3 each time, so each key comes from exactly one line.
    for (int32_t source = 1; source <= 300; source += in(1, 3))
    {
        text += std::to_string(source);
        std::vector<Edge> edges(static_cast<size_t>(in(1, 8)));
        for (Edge& edge : edges)
        {
            const int32_t target = in(0, 134217727);
            const int32_t length = in(0, 5000);
            // Scores up to 300 below the length exercise the 127 cap, and for short lengths the
            // score can be negative.
            const int32_t score = length - in(0, 300);
            const int32_t aHang = in(-3000, 3000);
            const int32_t bHang = in(-3000, 3000);
            const char letter = "frF"[in(0, 2)];
            // The expected records come from SetValues, so quantisation and caps need no separate
            // model here.
            edge.SetValues(target, length, score, aHang, bHang, letter == 'f' ? 1 : 0);
            text += ' ' + std::to_string(target) + ' ' + std::to_string(length) + ' ' +
                    std::to_string(score) + ' ' + std::to_string(aHang) + ' ' +
                    std::to_string(bHang) + ' ' + letter;
        }
        // About half the lines end with a separator after the last letter.
        text += in(0, 1) ? "\n" : " \n";
        lines.emplace_back(source, edges);
    }
    TIOverlapGraph graph;
    std::istringstream stream(text);
    graph.Read(stream);
    size_t total = 0;
    for (const auto& [source, edges] : lines)
    {
        SCOPED_TRACE(testing::Message() << "source " << source);
        std::vector<Edge> got;
        graph.GetEdges(source, got);
        ExpectSameEdgeSet(got, edges);
        total += edges.size();
    }
    // Every group written was complete, so each one must have produced exactly one edge.
    EXPECT_EQ(graph.mEdges.size(), total);
}

TEST(TIOverlapGraph, ReadOfAnUnreadableStreamAddsNothing)
{
    TIOverlapGraph graph;
    // The path does not exist, so the stream starts out failed and Read must leave both the vector
    // and the map empty.
    std::ifstream missing("/nonexistent/velmor/overlaps.txt");
    graph.Read(missing);
    EXPECT_TRUE(graph.mEdges.empty());
    EXPECT_TRUE(graph.mTIEdgeMap.empty());
    std::istringstream empty("");
    // An empty but readable stream must add nothing either.
    graph.Read(empty);
    EXPECT_TRUE(graph.mEdges.empty());
}

} // namespace
