// The decoded values of packed edges, printable and comparable, shared by the edge-graph tests.
#pragma once

#include "overlap/OverlapGraph.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <ostream>
#include <tuple>
#include <vector>

struct EdgeValues
{
    int32_t id, length, score, aHang, bHang, orientation, extra;
    bool operator==(const EdgeValues&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const EdgeValues& v)
{
    return out << "{id " << v.id << ", len " << v.length << ", score " << v.score << ", ah "
               << v.aHang << ", bh " << v.bHang << ", o " << v.orientation << ", x " << v.extra
               << "}";
}

inline EdgeValues Decoded(const Edge& edge)
{
    EdgeValues v{};
    edge.GetValues(v.id, v.length, v.score, v.aHang, v.bHang, v.orientation, v.extra);
    return v;
}

inline std::vector<EdgeValues> AllDecoded(const std::vector<Edge>& edges)
{
    std::vector<EdgeValues> values;
    for (const Edge& edge : edges)
    {
        values.push_back(Decoded(edge));
    }
    return values;
}

// Sorts records by their words, for comparing them as sets.
inline void SortByWords(std::vector<Edge>& edges)
{
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        return std::tie(a.mData0, a.mData1) < std::tie(b.mData0, b.mData1);
    });
}

// Expects the two lists to hold the same records, word for word, in any order.
inline void ExpectSameEdgeSet(std::vector<Edge> got, std::vector<Edge> want)
{
    SortByWords(got);
    SortByWords(want);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(got[i].mData0, want[i].mData0) << "edge " << i;
        EXPECT_EQ(got[i].mData1, want[i].mData1) << "edge " << i;
    }
}
