// Tests of the name-keyed overlap graph: overwrites, lookups, the printed form and its order.
#include "overlap/OverlapGraph.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// prefix followed by the decimal digits of i.
std::string Numbered(const char* prefix, int i)
{
    return std::string(prefix).append(std::to_string(i));
}

std::string Printed(const OverlapGraph& graph)
{
    std::ostringstream out;
    graph.Print(out);
    return out.str();
}

// Counts flushes of the stream it is attached to.
class FlushCounter : public std::stringbuf
{
  public:
    int mSyncs = 0;

  protected:
    int sync() override
    {
        ++mSyncs;
        return 0;
    }
};

// The literal chained table the graph's name map follows: bucket = hash mod B, new keys at the
// front of their chain, and before every insertion and every index-operator read a growth to the
// smallest listed prime >= N + 1 when N + 1 > B, old chains moved front first to the fronts of
// the new ones.
class ChainModel
{
  public:
    void Insert(const std::string& key)
    {
        GrowCheck();
        mChains[Bucket(key)].insert(mChains[Bucket(key)].begin(), key);
        ++mSize;
    }
    void GrowCheck()
    {
        if (mSize + 1 <= mChains.size())
        {
            return;
        }
        const uint32_t primes[] = {53, 97, 193, 389, 769, 1543, 3079, 6151};
        uint32_t count = *std::find_if(std::begin(primes), std::end(primes),
                                       [&](uint32_t p) { return p >= mSize + 1; });
        std::vector<std::vector<std::string>> old;
        old.swap(mChains);
        mChains.resize(count);
        for (const auto& chain : old)
        {
            for (const std::string& key : chain)
            {
                mChains[Bucket(key)].insert(mChains[Bucket(key)].begin(), key);
            }
        }
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> keys;
        for (const auto& chain : mChains)
        {
            keys.insert(keys.end(), chain.begin(), chain.end());
        }
        return keys;
    }

  private:
    size_t Bucket(const std::string& key) const { return BasicStringHashF()(key) % mChains.size(); }

    std::vector<std::vector<std::string>> mChains = std::vector<std::vector<std::string>>(193);
    size_t mSize = 0;
};

// The first word of every printed line.
std::vector<std::string> PrintedSources(const OverlapGraph& graph)
{
    std::istringstream in(Printed(graph));
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
    {
        names.push_back(line.substr(0, line.find('\t')));
    }
    return names;
}

TEST(OverlapGraph, PrintWritesEdgesInCreationOrderWithSignedValues)
{
    OverlapGraph graph;
    graph.AddEdge("r1", "r2", 420, 405, 180, -35, 1);
    graph.AddEdge("r1", "r7", 300, 290, -20, 15, 0);
    EXPECT_EQ(Printed(graph), "r1\tr2 {420,405,180,-35,1}\tr7 {300,290,-20,15,0}\n");

    graph.AddEdge("r1", "r9", INT32_MIN, INT32_MAX, 0, -1, 7);
    EXPECT_EQ(Printed(graph), "r1\tr2 {420,405,180,-35,1}\tr7 {300,290,-20,15,0}"
                              "\tr9 {-2147483648,2147483647,0,-1,7}\n");
}

TEST(OverlapGraph, PrintOfEmptyGraphWritesNothing)
{
    OverlapGraph graph;
    EXPECT_EQ(Printed(graph), "");
    EXPECT_FALSE(graph.EdgeExists("a", "b"));
    EXPECT_EQ(graph.GetScore("a", "b"), -1);
    EXPECT_EQ(Printed(graph), "");
}

TEST(OverlapGraph, PrintFlushesAfterEveryLine)
{
    OverlapGraph graph;
    graph.AddEdge("a", "b", 1, 2, 3, 4, 1);
    graph.AddEdge("c", "d", 1, 2, 3, 4, 0);
    graph.AddEdge("c", "e", 1, 2, 3, 4, 0);
    FlushCounter buffer;
    std::ostream out(&buffer);
    graph.Print(out);
    EXPECT_EQ(buffer.mSyncs, 2);
    EXPECT_EQ(buffer.str().size(), Printed(graph).size());
}

TEST(OverlapGraph, AddingAPairAgainOverwritesItsValuesInPlace)
{
    OverlapGraph graph;
    graph.AddEdge("a", "b", 100, 90, 10, 20, 1);
    graph.AddEdge("a", "c", 200, 190, 30, 40, 0);
    // A lower score still overwrites: the graph never compares.
    graph.AddEdge("a", "b", 50, 45, -5, -6, 0);
    EXPECT_EQ(Printed(graph), "a\tb {50,45,-5,-6,0}\tc {200,190,30,40,0}\n");
    EXPECT_EQ(graph.GetScore("a", "b"), 45);
    ASSERT_EQ(graph.mNodes.size(), 1u);
    EXPECT_EQ(graph.mNodes[0].mEdges.size(), 2u);
    EXPECT_EQ(graph.mNodes[0].mEdgeIdxMap.size(), 2u);
}

TEST(OverlapGraph, DirectionSelfEdgesAndTargetOnlyNames)
{
    OverlapGraph graph;
    graph.AddEdge("a", "b", 10, 9, 1, 2, 1);
    graph.AddEdge("b", "a", 11, 8, 3, 4, 0);
    graph.AddEdge("s", "s", 12, 7, 0, 0, 1);
    graph.AddEdge("a", "t", 13, 6, 5, 6, 1);
    ASSERT_EQ(graph.mNodes.size(), 3u);
    EXPECT_EQ(graph.GetScore("a", "b"), 9);
    EXPECT_EQ(graph.GetScore("b", "a"), 8);
    EXPECT_EQ(graph.GetScore("s", "s"), 7);
    EXPECT_TRUE(graph.EdgeExists("s", "s"));
    // t is only a target: it has no node and no line.
    EXPECT_FALSE(graph.EdgeExists("t", "a"));
    EXPECT_EQ(graph.GetScore("t", "a"), -1);
    EXPECT_EQ(graph.mNodeIdxMap.count("t"), 0u);
    // A node that holds other edges.
    EXPECT_FALSE(graph.EdgeExists("b", "t"));
    EXPECT_EQ(graph.GetScore("b", "t"), -1);
    const std::vector<std::string> sources = PrintedSources(graph);
    EXPECT_EQ(sources.size(), 3u);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), "t"), 0);
    EXPECT_NE(Printed(graph).find("s\ts {12,7,0,0,1}\n"), std::string::npos);
}

TEST(OverlapGraph, NamesMatchByteForByte)
{
    OverlapGraph graph;
    const std::string withNul("r\0"
                              "1",
                              3);
    graph.AddEdge("r1", "r2", 1, 1, 0, 0, 1);
    graph.AddEdge("R1", "r2", 2, 2, 0, 0, 1);
    graph.AddEdge("r1 ", "r2", 3, 3, 0, 0, 1);
    graph.AddEdge("r1", "R2", 4, 4, 0, 0, 1);
    graph.AddEdge(withNul, "r2", 5, 5, 0, 0, 1);
    EXPECT_EQ(graph.mNodes.size(), 4u);
    EXPECT_EQ(graph.GetScore("r1", "r2"), 1);
    EXPECT_EQ(graph.GetScore("R1", "r2"), 2);
    EXPECT_EQ(graph.GetScore("r1 ", "r2"), 3);
    EXPECT_EQ(graph.GetScore("r1", "R2"), 4);
    EXPECT_EQ(graph.GetScore(withNul, "r2"), 5);
    EXPECT_EQ(graph.GetScore("r", "r2"), -1);
    EXPECT_EQ(graph.GetScore("r1", "r2 "), -1);
}

TEST(OverlapGraph, PrintFollowsTheNameMapOrder)
{
    // Names sharing the bucket of "n0" show the chain order (latest first); the others show the
    // bucket order, which is not the order of creation.
    std::vector<std::string> names;
    const uint32_t bucket = BasicStringHashF()("n0") % 193;
    for (int i = 0, shared = 0; names.size() < 12; ++i)
    {
        const std::string name = Numbered("n", i);
        const bool same = BasicStringHashF()(name) % 193 == bucket;
        if (same ? shared++ < 4 : names.size() - shared < 8)
        {
            names.push_back(name);
        }
    }
    OverlapGraph graph;
    ChainModel model;
    for (const std::string& name : names)
    {
        graph.AddEdge(name, "t", 1, 1, 1, 1, 1);
        model.Insert(name);
    }
    const std::vector<std::string> order = model.Order();
    EXPECT_EQ(PrintedSources(graph), order);
    EXPECT_NE(order, names);
}

// Reads of a present source run the name map's growth check: with as many sources as buckets
// (193) they grow it to 389 and reorder the print; reads of absent sources never do.
TEST(OverlapGraph, PresentSourceReadsGrowAFullNameMap)
{
    struct Row
    {
        const char* name;
        int sources;
        std::function<void(OverlapGraph&)> call;
        bool grows;
    };
    const Row rows[] = {
        {"EdgeExistsPresent", 193, [](OverlapGraph& g) { g.EdgeExists("s5", "none"); }, true},
        {"GetScorePresent", 193, [](OverlapGraph& g) { g.GetScore("s5", "none"); }, true},
        {"AddEdgeNewTarget", 193, [](OverlapGraph& g) { g.AddEdge("s5", "u", 1, 2, 3, 4, 1); },
         true},
        {"AddEdgeOverwrite", 193, [](OverlapGraph& g) { g.AddEdge("s5", "t5", 9, 9, 9, 9, 0); },
         true},
        {"EdgeExistsAbsent", 193, [](OverlapGraph& g) { g.EdgeExists("nobody", "t5"); }, false},
        {"GetScoreAbsent", 193, [](OverlapGraph& g) { g.GetScore("nobody", "t5"); }, false},
        {"TargetOnlyName", 193, [](OverlapGraph& g) { g.GetScore("t5", "s5"); }, false},
        {"NotYetFull", 192, [](OverlapGraph& g) { g.EdgeExists("s5", "t5"); }, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        OverlapGraph graph;
        ChainModel model;
        for (int i = 0; i < row.sources; ++i)
        {
            const std::string name = Numbered("s", i);
            graph.AddEdge(name, Numbered("t", i), i, i, i, i, 1);
            model.Insert(name);
        }
        const std::vector<std::string> before = PrintedSources(graph);
        ASSERT_EQ(before, model.Order());
        row.call(graph);
        if (row.grows)
        {
            model.GrowCheck();
        }
        EXPECT_EQ(graph.mNodeIdxMap.bucket_count(), row.grows ? 389u : 193u);
        const std::vector<std::string> after = PrintedSources(graph);
        EXPECT_EQ(after, model.Order());
        EXPECT_EQ(after != before, row.grows);
    }
}

TEST(OverlapGraph, PresentTargetReadsGrowAFullEdgeMap)
{
    // A node holding as many targets as its edge map has buckets: reading a present target's
    // edge index with the index operator (an overwrite, GetScore) grows that map; the lookups
    // that only ask whether the edge is there do not.
    struct Row
    {
        const char* name;
        std::function<void(OverlapGraph&)> call;
        uint32_t buckets;
    };
    const Row rows[] = {
        {"Overwrite", [](OverlapGraph& g) { g.AddEdge("s", "t5", 9, 9, 9, 9, 0); }, 389},
        {"GetScorePresent", [](OverlapGraph& g) { g.GetScore("s", "t5"); }, 389},
        {"GetScoreAbsent", [](OverlapGraph& g) { g.GetScore("s", "none"); }, 193},
        {"EdgeExists", [](OverlapGraph& g) { g.EdgeExists("s", "t5"); }, 193},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        OverlapGraph graph;
        for (int i = 0; i < 193; ++i)
        {
            graph.AddEdge("s", Numbered("t", i), i, i, i, i, 1);
        }
        ASSERT_EQ(graph.mNodes[0].mEdgeIdxMap.bucket_count(), 193u);
        row.call(graph);
        EXPECT_EQ(graph.mNodes[0].mEdgeIdxMap.bucket_count(), row.buckets);
        EXPECT_EQ(graph.mNodes[0].mEdgeIdxMap["t5"], 5);
    }
}

TEST(OverlapGraph, PrintOrderHoldsAcrossTwoGrowths)
{
    OverlapGraph graph;
    ChainModel model;
    for (int i = 0; i < 400; ++i)
    {
        const std::string name = Numbered("read", i * 7919 % 1000);
        graph.AddEdge(name, "x", 1, 1, 1, 1, 1);
        model.Insert(name);
        if (i % 50 == 0)
        {
            // A lookup in between: its growth check must be the map's.
            graph.EdgeExists(name, "x");
            model.GrowCheck();
        }
    }
    EXPECT_EQ(graph.mNodeIdxMap.bucket_count(), 769u);
    EXPECT_EQ(PrintedSources(graph), model.Order());
    // The same calls in the same order print the same text.
    OverlapGraph again;
    for (int i = 0; i < 400; ++i)
    {
        const std::string name = Numbered("read", i * 7919 % 1000);
        again.AddEdge(name, "x", 1, 1, 1, 1, 1);
        if (i % 50 == 0)
        {
            again.EdgeExists(name, "x");
        }
    }
    EXPECT_EQ(Printed(again), Printed(graph));
}

TEST(OverlapEdge, SetValuesAndCopiesTakeAllFields)
{
    OverlapEdge edge;
    edge.SetValues("target", 1, 2, -3, -4, 5);
    OverlapEdge copy;
    copy = edge;
    EXPECT_EQ(copy.mTarget, "target");
    EXPECT_EQ(copy.mOverlapLength, 1);
    EXPECT_EQ(copy.mScore, 2);
    EXPECT_EQ(copy.mAHang, -3);
    EXPECT_EQ(copy.mBHang, -4);
    EXPECT_EQ(copy.mOrientation, 5);
    const OverlapEdge& self = copy;
    copy = self;
    EXPECT_EQ(copy.mTarget, "target");
}

} // namespace
