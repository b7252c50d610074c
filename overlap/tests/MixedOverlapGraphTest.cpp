// Tests of the mixed overlap graph: node numbering, inverse edges, translations and its reader.
#include "overlap/OverlapGraph.h"
#include "overlap/tests/EdgeValues.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Packs plain values into a record; extra defaults to 0.
Edge Made(int32_t id, int32_t length, int32_t score, int32_t aHang, int32_t bHang,
          int32_t orientation, int32_t extra = 0)
{
    Edge edge;
    edge.SetValues(id, length, score, aHang, bHang, orientation, extra);
    return edge;
}

// Uses the copy form of GetTIEdges, which hands back the name's edges with node numbers turned
// back into trace ids.
std::vector<EdgeValues> TIEdgesOf(MixedOverlapGraph& graph, const std::string& name)
{
    std::vector<Edge> edges;
    graph.GetTIEdges(name, edges);
    return AllDecoded(edges);
}

// Returns the edges stored under a trace id's node, which are the inverse edges written by the
// reader or by AddEdgesAndInverse.
std::vector<EdgeValues> NodeEdgesOf(MixedOverlapGraph& graph, int32_t traceId)
{
    std::vector<Edge> edges;
    graph.GetNodeEdges(traceId, edges);
    return AllDecoded(edges);
}

// Feeds the reader a string, so each test states its input inline.
void ReadText(MixedOverlapGraph& graph, const std::string& text)
{
    std::istringstream in(text);
    graph.ReadName2TIPlusInverse(in);
}

TEST(MixedOverlapGraph, ReadsTheExampleLineWithInverseEdges)
{
    MixedOverlapGraph graph;
    // Each group is trace id, length, score, two hangs, a letter and a further number. Length 450
    // becomes 448. Score 440 keeps its difference of 10 from the length and becomes 438. Under f
    // the hangs 12 and -30 become -12 and 28, since 30 is cut to a multiple of 4. Under r they
    // swap and negate: -5 and 7 become -4 and 4.
    ReadText(graph, "r7 101 450 440 12 -30 f 5, 202 300 290 -5 7 r 5\n");
    // Trace ids first, in edge order, then the name.
    EXPECT_EQ(graph.mTINodeMap[101], 1);
    EXPECT_EQ(graph.mTINodeMap[202], 2);
    EXPECT_EQ(graph.mNameNodeMap["r7"], 3);
    EXPECT_EQ(graph.mNodeNameMap[3], "r7");
    EXPECT_EQ(graph.mNodeTIMap[2], 202);
    EXPECT_EQ(graph.mNextNodeId, 4);
    ASSERT_EQ(graph.mEdges.size(), 4u);
    // Stored: the forward edges with node numbers, then the inverse edges.
    EXPECT_EQ(AllDecoded(graph.mEdges), (std::vector<EdgeValues>{{1, 448, 438, -12, 28, 1, 0},
                                                                 {2, 300, 290, -4, 4, 0, 0},
                                                                 {3, 448, 438, 12, -28, 1, 0},
                                                                 {3, 300, 290, 4, -4, 0, 0}}));
    EXPECT_EQ(TIEdgesOf(graph, "r7"), (std::vector<EdgeValues>{{101, 448, 438, -12, 28, 1, 0},
                                                               {202, 300, 290, -4, 4, 0, 0}}));
    EXPECT_EQ(NodeEdgesOf(graph, 202), (std::vector<EdgeValues>{{3, 300, 290, 4, -4, 0, 0}}));
    EXPECT_EQ(NodeEdgesOf(graph, 101), (std::vector<EdgeValues>{{3, 448, 438, 12, -28, 1, 0}}));

    int32_t traceId = -5;
    std::string name = "unchanged";
    EXPECT_TRUE(graph.GetEdgeTI(&graph.mEdges[1], traceId));
    EXPECT_EQ(traceId, 202);
    EXPECT_FALSE(graph.GetEdgeName(graph.mEdges[1], name));
    EXPECT_FALSE(graph.GetEdgeName(&graph.mEdges[1], name));
    EXPECT_EQ(name, "unchanged");
    traceId = -5;
    // An inverse edge carries the name's node, so it has no trace id and the output keeps its old
    // value; GetEdgeName works the other way round.
    EXPECT_FALSE(graph.GetEdgeTI(&graph.mEdges[3], traceId));
    EXPECT_EQ(traceId, -5);
    EXPECT_TRUE(graph.GetEdgeName(&graph.mEdges[3], name));
    EXPECT_EQ(name, "r7");
}

TEST(MixedOverlapGraph, ReaderCursorRules)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::vector<EdgeValues> edges; // of the name "r", translated to trace ids
    };
    // Only a lower-case f means forward; F, any other character or a missing letter swap the hangs
    // and set orientation 0. Every separator in the rows is two characters, so ",202" leaves "02",
    // which reads as 2. An extra space before the letter puts a space where the letter is read. A
    // group cut short ends the line.
    const Row rows[] = {
        {"FurtherNumberEndsLine", "r 1 8 8 4 8 f 5", {{1, 8, 8, -4, -8, 1, 0}}},
        {"FurtherNumberMissing", "r 1 8 8 4 8 f", {{1, 8, 8, -4, -8, 1, 0}}},
        {"LineEndsBeforeLetter", "r 1 8 8 4 8", {{1, 8, 8, -8, -4, 0, 0}}},
        {"UpperCaseFExchangesHangs",
         "r 1 8 8 4 8 F 5, 2 8 8 -12 0 f 5",
         {{1, 8, 8, -8, -4, 0, 0}, {2, 8, 8, 12, 0, 1, 0}}},
        {"TwoCharactersPassedAfterFurtherNumber",
         "r 1 8 8 0 0 f 5,202 8 8 0 0 f 5",
         {{1, 8, 8, 0, 0, 1, 0}, {2, 8, 8, 0, 0, 1, 0}}},
        {"LetterIsExactlyOneCharacterOn",
         "r 1 8 8 0 4  f 5, 2 8 8 0 0 f 5",
         {{1, 8, 8, -4, 0, 0, 0}, {2, 8, 8, 0, 0, 1, 0}}},
        {"TabsSeparate",
         "r\t1\t8\t8\t0\t0\tf\t5\t\t2\t8\t8\t0\t0\tr\t5",
         {{1, 8, 8, 0, 0, 1, 0}, {2, 8, 8, 0, 0, 0, 0}}},
        {"IncompleteGroupEndsLine", "r 1 8 8 0 0 f 5, 2 8 8 0", {{1, 8, 8, 0, 0, 1, 0}}},
        {"MissingHangGivesNoEdge", "r 1 8 8 0 0 f 5, 2 8 8", {{1, 8, 8, 0, 0, 1, 0}}},
        {"NameOnly", "r", {}},
        {"NameAndSpace", "r ", {}},
        {"NoToken", " \t ", {}},
        {"Empty", "", {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MixedOverlapGraph graph;
        ReadText(graph, row.text);
        EXPECT_EQ(TIEdgesOf(graph, "r"), row.edges);
        // Every edge read is stored twice, as the forward edge and its inverse.
        EXPECT_EQ(graph.mEdges.size(), 2 * row.edges.size());
        std::vector<std::string> names;
        graph.GetNames(names);
        // A line that yields no edge does not enter its name, so GetNames lists none.
        EXPECT_EQ(names.size(), row.edges.empty() ? 0u : 1u);
    }
}

TEST(MixedOverlapGraph, NodesAreNumberedOnceTraceIdsBeforeNames)
{
    MixedOverlapGraph graph;
    std::vector<Edge> first = {Made(7, 40, 40, 0, 0, 1), Made(8, 40, 40, 0, 0, 1),
                               Made(7, 80, 80, 0, 0, 0)};
    // Trace ids are numbered in edge order, so the repeated 7 keeps node 1; the name is numbered
    // after them.
    graph.AddEdges("s", first);
    EXPECT_EQ(graph.mTINodeMap[7], 1);
    EXPECT_EQ(graph.mTINodeMap[8], 2);
    EXPECT_EQ(graph.mNameNodeMap["s"], 3);
    // A name spelling a trace id's digits is a node of its own.
    std::vector<Edge> second = {Made(8, 40, 40, 0, 0, 1), Made(9, 40, 40, 0, 0, 1)};
    graph.AddEdges("8", second);
    EXPECT_EQ(graph.mTINodeMap[9], 4);
    EXPECT_EQ(graph.mNameNodeMap["8"], 5);
    std::vector<Edge> third = {Made(9, 40, 40, 0, 0, 1)};
    graph.AddEdges("s", third);
    // The third call meets only numbered keys, so no node is added and the next id stays at 6.
    EXPECT_EQ(graph.mNextNodeId, 6);
    EXPECT_EQ(graph.mNodeTIMap.size(), 3u);
    EXPECT_EQ(graph.mNodeNameMap.size(), 2u);
    // AddEdges stores no inverse: the trace ids have no edges.
    EXPECT_TRUE(NodeEdgesOf(graph, 9).empty());
    // The caller's vector holds the stored forward edges, with node numbers.
    EXPECT_EQ(second[0].mData0, graph.mEdges[3].mData0);
    // Trace 9's node is 4, and the caller's record now holds 4 in place of 9.
    EXPECT_EQ(Decoded(second[1]).id, 4);
    // The name's edges of both calls: the first entry, then the latest back to the second.
    std::vector<int32_t> ids;
    for (const EdgeValues& v : TIEdgesOf(graph, "s"))
    {
        ids.push_back(v.id);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{7, 9, 7, 8}));
}

TEST(MixedOverlapGraph, SameNameOnTwoLinesReusesItsNode)
{
    MixedOverlapGraph graph;
    // "lonely" has no groups and gets no node. The second "a" line reuses node 3, so trace 3 gets
    // 5 after "b" took 4.
    ReadText(graph, "a 1 40 40 0 0 f 5, 2 40 40 0 0 f 5\nb 2 80 80 0 0 r 5\nlonely\n"
                    "a 3 40 40 4 8 r 9\n");
    std::vector<std::string> names;
    graph.GetNames(names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(graph.mNameNodeMap["a"], 3);
    EXPECT_EQ(graph.mNameNodeMap["b"], 4);
    EXPECT_EQ(graph.mTINodeMap[3], 5);
    std::vector<int32_t> ids;
    for (const EdgeValues& v : TIEdgesOf(graph, "a"))
    {
        ids.push_back(v.id);
    }
    // Same order as in the AddEdges test: the first edge, then the latest line's edges, back to
    // the earlier ones.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 3, 2}));
    // Trace id 2 has the inverse edges of both names.
    std::vector<Edge*> inverse;
    graph.GetNodeEdges(2, inverse);
    ASSERT_EQ(inverse.size(), 2u);
    std::string name;
    EXPECT_TRUE(graph.GetEdgeName(inverse[0], name));
    EXPECT_EQ(name, "a");
    EXPECT_TRUE(graph.GetEdgeName(inverse[1], name));
    EXPECT_EQ(name, "b");
}

TEST(MixedOverlapGraph, ReencodingKeepsExtraAndDropsMateScale)
{
    const int32_t savedUnit = Edge::mMatePairScaleFactor;
    // The scale is a static shared by all tests. It is restored straight after AddEdges, so the
    // expectations below run with the old value back in place.
    Edge::mMatePairScaleFactor = 10;
    Edge mate;
    mate.SetMateValues(300, 1234, 1200, -57, 9, 1);
    mate.mData2 = 0xAB00 | 99; // extra value 99; the bits above it are never written
    std::vector<Edge> edges = {mate, Made(301, 100, 90, 8, -8, 0, 200)};
    MixedOverlapGraph graph;
    graph.AddEdges("m", edges);
    Edge::mMatePairScaleFactor = savedUnit;
    // After re-encoding, bit 30 of the first word is clear: the record decodes as a plain edge.
    EXPECT_EQ(edges[0].mData0 & (1u << 30), 0u);
    // 1230 in units of 10, stored again in units of 4: capped at 1020; the difference stays 34.
    EXPECT_EQ(Decoded(edges[0]), (EdgeValues{1, 1020, 986, -48, 0, 1, 99}));
    EXPECT_EQ(edges[0].mData2, 0xAB00u | 99);
    EXPECT_EQ(Decoded(edges[1]), (EdgeValues{2, 100, 90, 8, -8, 0, 200}));

    std::vector<Edge> both = {Made(301, 100, 90, 8, -8, 0, 200), Made(302, 60, 50, 4, 12, 1, 7)};
    // Hangs of 8 and -8 become -8 and 8, and hangs of 4 and 12 become -4 and -12: both are negated
    // and not swapped. Length, score, orientation and extra are unchanged.
    graph.AddEdgesAndInverse("n", both);
    // The caller's vector holds the inverse edges: the name's node as id, both hangs negated.
    const int32_t nameNode = graph.mNameNodeMap["n"];
    EXPECT_EQ(Decoded(both[0]), (EdgeValues{nameNode, 100, 90, -8, 8, 0, 200}));
    EXPECT_EQ(Decoded(both[1]), (EdgeValues{nameNode, 60, 50, -4, -12, 1, 7}));
    EXPECT_EQ(NodeEdgesOf(graph, 302), (std::vector<EdgeValues>{Decoded(both[1])}));
}

TEST(MixedOverlapGraph, NameInTargetSetSkipsOwnNameAndUnnamedEdges)
{
    MixedOverlapGraph graph;
    std::vector<Edge> self = {Made(1, 40, 40, 0, 0, 1)};
    std::vector<Edge> other = {Made(1, 40, 40, 0, 0, 1)};
    std::vector<Edge> x = {Made(1, 40, 40, 0, 0, 1)};
    graph.AddEdgesAndInverse(" se\tlf", self);
    graph.AddEdgesAndInverse("oth er\n", other);
    graph.AddEdgesAndInverse("x", x);
    // An edge without a name (a forward edge), then inverse edges of the three names.
    const std::vector<Edge> edges = {graph.mEdges[0], self[0], other[0], x[0]};
    std::vector<Edge*> pointers;
    for (size_t i : {0, 1, 3, 5})
    {
        pointers.push_back(&graph.mEdges[i]);
    }
    struct Row
    {
        const char* name;
        std::vector<std::string> targets;
        bool found;
        int32_t index;
    };
    // The given name and the edges' names are compared with their whitespace removed, so " se\tlf"
    // counts as the own name "self". Unnamed forward edges are passed over. The index is that of
    // the first match and stays -9 when none is found.
    const Row rows[] = {
        {"FirstOtherName", {"self", "other", "x"}, true, 2},
        {"OnlyLater", {"self", "x"}, true, 3},
        {"OnlyOwnName", {"self"}, false, -9},
        {"UnstrippedNamesDoNotMatch", {" se\tlf", "oth er\n"}, false, -9},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        StringSet targets;
        for (const std::string& t : row.targets)
        {
            targets.insert(t);
        }
        for (int form = 0; form < 2; ++form)
        {
            std::string name = "s e l f ";
            int32_t index = -9;
            const bool found = form == 0 ? graph.NameInTargetSet(edges, targets, name, index)
                                         : graph.NameInTargetSet(pointers, targets, name, index);
            EXPECT_EQ(found, row.found) << "form " << form;
            EXPECT_EQ(index, row.index) << "form " << form;
            // The caller's name comes back without whitespace even when nothing is found.
            EXPECT_EQ(name, "self");
        }
    }
}

TEST(MixedOverlapGraph, QueriesReplaceOutputAndEnterNothing)
{
    MixedOverlapGraph graph;
    ReadText(graph, "a 101 40 40 0 0 f 5, 102 80 80 0 0 f 5\n");
    std::vector<Edge> copies(5);
    std::vector<Edge*> pointers(5, nullptr);
    // Both output vectors start with five entries, and the results replace them instead of being
    // appended.
    graph.GetNodeEdges(101, copies);
    graph.GetNodeEdges(101, pointers);
    EXPECT_EQ(copies.size(), 1u);
    ASSERT_EQ(pointers.size(), 1u);
    // Trace 101's only edge is the inverse at index 2, written after the two forward edges.
    EXPECT_EQ(pointers[0], &graph.mEdges[2]);
    graph.GetTIEdges("a", pointers);
    EXPECT_EQ(pointers.size(), 2u);

    // Keys without a node: empty output, no entry made.
    graph.GetNodeEdges(999, copies);
    graph.GetNodeEdges(999, pointers);
    EXPECT_TRUE(copies.empty());
    EXPECT_TRUE(pointers.empty());
    copies.resize(3);
    pointers.resize(3);
    graph.GetTIEdges("ghost", copies);
    graph.GetTIEdges("ghost", pointers);
    EXPECT_TRUE(copies.empty());
    EXPECT_TRUE(pointers.empty());
    EXPECT_EQ(graph.mTINodeMap.size(), 2u);
    EXPECT_EQ(graph.mNameNodeMap.size(), 1u);
    std::vector<std::string> names;
    graph.GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a"}));
    // So a later add numbers them as new nodes.
    std::vector<Edge> edges = {Made(999, 8, 8, 0, 0, 1)};
    graph.AddEdges("ghost", edges);
    // The failed queries entered nothing, so 999 takes node 4 after 101, 102 and "a", and "ghost"
    // takes 5.
    EXPECT_EQ(graph.mTINodeMap[999], 4);
    EXPECT_EQ(graph.mNameNodeMap["ghost"], 5);
}

TEST(MixedOverlapGraph, OnlyThePointerFormOfGetTIEdgesRewritesStoredEdges)
{
    MixedOverlapGraph graph;
    ReadText(graph, "a 101 40 40 0 0 f 5, 102 80 80 0 0 f 5\n");
    const std::vector<Edge> before = graph.mEdges;
    const std::vector<EdgeValues> once = TIEdgesOf(graph, "a");
    EXPECT_EQ(TIEdgesOf(graph, "a"), once);
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(graph.mEdges[i].mData0, before[i].mData0);
    }

    std::vector<Edge*> pointers;
    // The pointer form writes the trace ids back into the stored forward edges.
    graph.GetTIEdges("a", pointers);
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(Decoded(graph.mEdges[0]).id, 101);
    EXPECT_EQ(Decoded(graph.mEdges[1]).id, 102);
    // The stored ids are trace ids now; 101 and 102 are no nodes, so they stay as they are.
    EXPECT_EQ(TIEdgesOf(graph, "a"), once);
    int32_t traceId = -1;
    // Stored id 101 is not a node number, since the nodes are 1 to 3, so GetEdgeTI fails and
    // leaves the output alone.
    EXPECT_FALSE(graph.GetEdgeTI(&graph.mEdges[0], traceId));
    EXPECT_EQ(traceId, -1);
}

TEST(MixedOverlapGraph, NameLookupOfAQueryRunsTheGrowthCheck)
{
    // With as many names as buckets, a query for a present name grows the name map (and so
    // reorders GetNames); one for a missing name does not.
    MixedOverlapGraph graph;
    for (int i = 0; i < 193; ++i)
    {
        std::vector<Edge> edges = {Made(1, 8, 8, 0, 0, 1)};
        graph.AddEdges(std::string("n").append(std::to_string(i)), edges);
    }
    std::vector<Edge> out;
    graph.GetTIEdges("missing", out);
    // A lookup of an absent name leaves 193 buckets for 193 names.
    EXPECT_EQ(graph.mNameNodeMap.bucket_count(), 193u);
    std::vector<std::string> before;
    graph.GetNames(before);
    graph.GetTIEdges("n7", out);
    EXPECT_EQ(graph.mNameNodeMap.bucket_count(), 389u);
    std::vector<std::string> after;
    graph.GetNames(after);
    // Growing the map reorders iteration, so the name lists differ only in order.
    EXPECT_NE(before, after);
    EXPECT_EQ(after.size(), 193u);
}

TEST(MixedOverlapGraph, ReaderMatchesEdgesBuiltFromTheWrittenValues)
{
    // Seeded lines of random groups over a small pool of trace ids, read back through
    // GetTIEdges and compared word for word with records built from the values written, as
    // a set per name.
    const uint32_t seed = 1612;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const auto in = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    };
    // Every separator is two characters, matching the two characters the reader passes after the
    // further number.
    const char* separators[] = {", ", ",\t", "  ", ";;"};
    std::string text;
    std::vector<std::pair<std::string, std::vector<Edge>>> lines;
    std::set<int32_t> traceIds;
    for (int i = 0; i < 150; ++i)
    {
        const std::string name = std::string("read").append(std::to_string(i));
        text += name + (in(0, 1) ? "\t" : " ");
        std::vector<Edge> edges(static_cast<size_t>(in(1, 6)));
        for (size_t g = 0; g < edges.size(); ++g)
        {
            // Trace ids 1 to 60 across 150 lines repeat often, so nodes are shared between names.
            const int32_t traceId = in(1, 60);
            const int32_t length = in(0, 5000);
            const int32_t score = length - in(0, 300);
            const int32_t hang1 = in(-3000, 3000);
            const int32_t hang2 = in(-3000, 3000);
            const char letter = "frF"[in(0, 2)];
            const bool forward = letter == 'f';
            // The same rule as the reader's: only f keeps the hangs in order, both negated, with
            // orientation 1.
            edges[g].SetValues(traceId, length, score, forward ? -hang1 : -hang2,
                               forward ? -hang2 : -hang1, forward ? 1 : 0);
            // The graph stores a decoded and encoded again record: a hang that quantises to 0
            // loses its sign bit.
            const EdgeValues v = Decoded(edges[g]);
            edges[g].SetValues(v.id, v.length, v.score, v.aHang, v.bHang, v.orientation);
            traceIds.insert(traceId);
            text += std::to_string(traceId) + ' ' + std::to_string(length) + ' ' +
                    std::to_string(score) + ' ' + std::to_string(hang1) + ' ' +
                    std::to_string(hang2) + ' ' + letter + ' ' + std::to_string(in(0, 100));
            if (g + 1 < edges.size())
            {
                text += separators[in(0, 3)];
            }
        }
        text += '\n';
        lines.emplace_back(name, edges);
    }
    MixedOverlapGraph graph;
    std::istringstream stream(text);
    graph.ReadName2TIPlusInverse(stream);
    size_t total = 0;
    for (const auto& [name, edges] : lines)
    {
        SCOPED_TRACE(name);
        std::vector<Edge> got;
        graph.GetTIEdges(name, got);
        // Compared as sets, because the name's edges come back in another order than written.
        ExpectSameEdgeSet(got, edges);
        total += edges.size();
    }
    EXPECT_EQ(graph.mEdges.size(), 2 * total);
    EXPECT_EQ(graph.mNameNodeMap.size(), lines.size());
    EXPECT_EQ(graph.mTINodeMap.size(), traceIds.size());
    // Numbering starts at 1, so the next id is one past all names and distinct trace ids.
    EXPECT_EQ(graph.mNextNodeId, static_cast<int32_t>(1 + lines.size() + traceIds.size()));
}

TEST(MixedOverlapGraph, ReadOfAnUnreadableStreamAddsNothing)
{
    MixedOverlapGraph graph;
    std::ifstream missing("/nonexistent/velmor/name2ti.txt");
    // A stream that never opened adds no edge, and numbering still starts at 1.
    graph.ReadName2TIPlusInverse(missing);
    EXPECT_TRUE(graph.mEdges.empty());
    EXPECT_EQ(graph.mNextNodeId, 1);
}

} // namespace
