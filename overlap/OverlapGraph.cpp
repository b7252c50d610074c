// Overlap graphs: the name-keyed graph, the packed edge record, the trace-id and mixed graphs.
#include "overlap/OverlapGraph.h"

#include "foundation/CLibraryAdditions.h"
#include "foundation/ParseUtils.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

void AppendInt(std::string& line, int32_t value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    line.append(digits, result.ptr);
}

constexpr uint32_t kIdMask = 0x07FFFFFF;
constexpr uint32_t kOrientationBit = 1u << 27;
constexpr uint32_t kNegativeAHangBit = 1u << 28;
constexpr uint32_t kNegativeBHangBit = 1u << 29;
constexpr uint32_t kMateBit = 1u << 30;
constexpr int64_t kOrdinaryUnit = 4;

int64_t MateUnit()
{
    return std::max<int64_t>(Edge::mMatePairScaleFactor, 1);
}

// A length or hang magnitude in units, at most 255.
uint32_t Quantised(int64_t magnitude, int64_t unit)
{
    return static_cast<uint32_t>(std::min<int64_t>(magnitude / unit, 255));
}

int64_t Magnitude(int32_t v)
{
    return v < 0 ? -static_cast<int64_t>(v) : v;
}

int32_t Saturated(int64_t v)
{
    return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
}

// mData0 and mData1 from scratch; mData2 is not touched.
void Encode(Edge& edge, int32_t id, int32_t overlapLength, int32_t score, int32_t aHang,
            int32_t bHang, int32_t orientation, int64_t unit, uint32_t mateBit)
{
    const int64_t length = std::max<int32_t>(overlapLength, 0);
    const int64_t difference = std::clamp<int64_t>(length - score, 0, 127);
    edge.mData0 =
        (static_cast<uint32_t>(id) & kIdMask) | ((static_cast<uint32_t>(orientation) & 1u) << 27) |
        (aHang < 0 ? kNegativeAHangBit : 0) | (bHang < 0 ? kNegativeBHangBit : 0) | mateBit;
    edge.mData1 = Quantised(Magnitude(bHang), unit) | (Quantised(length, unit) << 8) |
                  (Quantised(Magnitude(aHang), unit) << 16) |
                  (static_cast<uint32_t>(difference) << 24);
}

// The position just past a digit run whose cursor result is next: the cursor gives the length
// plus one when the run ends the line.
int PastDigits(int next, int length)
{
    return std::min(next, length);
}

} // namespace

int32_t Edge::mMatePairScaleFactor = 4;

void Edge::SetValues(int32_t id, int32_t overlapLength, int32_t score, int32_t aHang, int32_t bHang,
                     int32_t orientation)
{
    Encode(*this, id, overlapLength, score, aHang, bHang, orientation, kOrdinaryUnit, 0);
}

void Edge::SetValues(int32_t id, int32_t overlapLength, int32_t score, int32_t aHang, int32_t bHang,
                     int32_t orientation, int32_t extra)
{
    SetValues(id, overlapLength, score, aHang, bHang, orientation);
    mData2 = (mData2 & ~0xFFu) | static_cast<uint32_t>(std::clamp(extra, 0, 255));
}

void Edge::SetMateValues(int32_t id, int32_t overlapLength, int32_t score, int32_t aHang,
                         int32_t bHang, int32_t orientation)
{
    Encode(*this, id, overlapLength, score, aHang, bHang, orientation, MateUnit(), kMateBit);
}

void Edge::GetValues(int32_t& id, int32_t& overlapLength, int32_t& score, int32_t& aHang,
                     int32_t& bHang, int32_t& orientation) const
{
    const int64_t unit = (mData0 & kMateBit) ? MateUnit() : kOrdinaryUnit;
    id = static_cast<int32_t>(mData0 & kIdMask);
    orientation = (mData0 & kOrientationBit) ? 1 : 0;
    overlapLength = Saturated(((mData1 >> 8) & 0xFF) * unit);
    aHang = Saturated(((mData1 >> 16) & 0xFF) * unit);
    bHang = Saturated((mData1 & 0xFF) * unit);
    if (mData0 & kNegativeAHangBit)
    {
        aHang = -aHang;
    }
    if (mData0 & kNegativeBHangBit)
    {
        bHang = -bHang;
    }
    score = overlapLength - static_cast<int32_t>((mData1 >> 24) & 0x7F);
}

void Edge::GetValues(int32_t& id, int32_t& overlapLength, int32_t& score, int32_t& aHang,
                     int32_t& bHang, int32_t& orientation, int32_t& extra) const
{
    GetValues(id, overlapLength, score, aHang, bHang, orientation);
    extra = static_cast<int32_t>(mData2 & 0xFF);
}

void OverlapEdge::SetValues(std::string target, int32_t overlapLength, int32_t score, int32_t aHang,
                            int32_t bHang, int32_t orientation)
{
    mTarget = std::move(target);
    mOverlapLength = overlapLength;
    mScore = score;
    mAHang = aHang;
    mBHang = bHang;
    mOrientation = orientation;
}

bool OverlapGraph::EdgeExists(const std::string& source, const std::string& target)
{
    if (mNodeIdxMap.find(source) == mNodeIdxMap.end())
    {
        return false;
    }
    const OverlapNode& node = mNodes[mNodeIdxMap[source]];
    return node.mEdgeIdxMap.find(target) != node.mEdgeIdxMap.end();
}

void OverlapGraph::AddEdge(const std::string& source, const std::string& target,
                           int32_t overlapLength, int32_t score, int32_t aHang, int32_t bHang,
                           int32_t orientation)
{
    // The growth check of mNodeIdxMap runs at most once per call whatever the path, and a
    // second check without an insertion in between never grows, so one index-operator read of
    // a present source stands for all the reads the three cases make.
    if (mNodeIdxMap.find(source) != mNodeIdxMap.end())
    {
        OverlapNode& node = mNodes[mNodeIdxMap[source]];
        const auto edgeIdx = node.mEdgeIdxMap.find(target);
        if (edgeIdx != node.mEdgeIdxMap.end())
        {
            OverlapEdge& edge = node.mEdges[edgeIdx->second];
            edge.mOverlapLength = overlapLength;
            edge.mScore = score;
            edge.mAHang = aHang;
            edge.mBHang = bHang;
            edge.mOrientation = orientation;
            return;
        }
        node.mEdgeIdxMap[target] = static_cast<int32_t>(node.mEdges.size());
        node.mEdges.emplace_back();
        node.mEdges.back().SetValues(target, overlapLength, score, aHang, bHang, orientation);
        return;
    }
    OverlapNode node;
    node.mEdges.emplace_back();
    node.mEdges.back().SetValues(target, overlapLength, score, aHang, bHang, orientation);
    node.mEdgeIdxMap[target] = 0;
    mNodeIdxMap[source] = static_cast<int32_t>(mNodes.size());
    mNodes.push_back(std::move(node));
}

int32_t OverlapGraph::GetScore(const std::string& source, const std::string& target)
{
    if (mNodeIdxMap.find(source) == mNodeIdxMap.end())
    {
        return -1;
    }
    const OverlapNode& node = mNodes[mNodeIdxMap[source]];
    const auto edgeIdx = node.mEdgeIdxMap.find(target);
    return edgeIdx == node.mEdgeIdxMap.end() ? -1 : node.mEdges[edgeIdx->second].mScore;
}

void OverlapGraph::Print(std::ostream& out) const
{
    std::string line;
    for (const auto& [name, nodeIdx] : mNodeIdxMap)
    {
        line.assign(name);
        for (const OverlapEdge& edge : mNodes[nodeIdx].mEdges)
        {
            line += '\t';
            line += edge.mTarget;
            line += " {";
            AppendInt(line, edge.mOverlapLength);
            line += ',';
            AppendInt(line, edge.mScore);
            line += ',';
            AppendInt(line, edge.mAHang);
            line += ',';
            AppendInt(line, edge.mBHang);
            line += ',';
            AppendInt(line, edge.mOrientation);
            line += '}';
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.flush();
    }
}

void TIOverlapGraph::AddEdge(int32_t traceId, const Edge& edge)
{
    mEdges.push_back(edge);
    mTIEdgeMap.insert({traceId, static_cast<int32_t>(mEdges.size() - 1)});
}

void TIOverlapGraph::AddEdges(int32_t traceId, const std::vector<Edge>& edges)
{
    const size_t first = mEdges.size();
    const size_t count = edges.size();
    if (&edges == &mEdges)
    {
        // Adding the graph's own edges again: a vector cannot insert a range of itself.
        const std::vector<Edge> copy(edges);
        mEdges.insert(mEdges.end(), copy.begin(), copy.end());
    }
    else
    {
        mEdges.insert(mEdges.end(), edges.begin(), edges.end());
    }
    for (size_t i = 0; i < count; ++i)
    {
        mTIEdgeMap.insert({traceId, static_cast<int32_t>(first + i)});
    }
}

void TIOverlapGraph::AddEdges(int32_t traceId, const std::vector<Edge>& edges,
                              std::vector<Edge*>& stored)
{
    const size_t first = mEdges.size();
    AddEdges(traceId, edges);
    // Only now: appending may have moved every stored edge.
    for (size_t i = first; i < mEdges.size(); ++i)
    {
        stored.push_back(&mEdges[i]);
    }
}

void TIOverlapGraph::GetEdges(int32_t traceId, std::vector<Edge>& out) const
{
    const auto [first, last] = mTIEdgeMap.equal_range(traceId);
    for (auto it = first; it != last; ++it)
    {
        out.push_back(mEdges[it->second]);
    }
}

void TIOverlapGraph::GetEdges(int32_t traceId, std::vector<Edge*>& out)
{
    const auto [first, last] = mTIEdgeMap.equal_range(traceId);
    for (auto it = first; it != last; ++it)
    {
        out.push_back(&mEdges[it->second]);
    }
}

bool TIOverlapGraph::Contains(int32_t traceId) const
{
    return mTIEdgeMap.contains(traceId);
}

bool TIOverlapGraph::GetEdgeTI(const Edge* edge, int32_t& traceId) const
{
    traceId = static_cast<int32_t>(edge->mData0 & kIdMask);
    return true;
}

void TIOverlapGraph::Read(std::istream& in)
{
    std::string line;
    std::vector<Edge> lineEdges;
    ForEachLine(in, line, [&](std::string& text) {
        const int length = static_cast<int>(text.size());
        int next = 0;
        const int32_t source = GetNextInteger(text, 0, next);
        if (next == -1)
        {
            return;
        }
        lineEdges.clear();
        while (next != -1)
        {
            const int32_t target = GetNextInteger(text, next, next);
            if (next == -1)
            {
                break;
            }
            int32_t values[4];
            for (int32_t& value : values)
            {
                value = next == -1 ? 0 : GetNextInteger(text, next, next);
            }
            if (next == -1)
            {
                break; // an incomplete group gives no edge
            }
            const int end = PastDigits(next, length);
            const int32_t orientation = end + 1 < length && text[end + 1] == 'f' ? 1 : 0;
            lineEdges.emplace_back();
            lineEdges.back().SetValues(target, values[0], values[1], values[2], values[3],
                                       orientation);
            // The letter is the last thing the group may hold; the next group starts after the
            // character that follows it.
            next = end + 3 < length ? end + 3 : -1;
        }
        if (!lineEdges.empty())
        {
            AddEdges(source, lineEdges);
        }
    });
}
