// Overlap graphs: the name-keyed graph the overlapper fills and prints.
#include "overlap/OverlapGraph.h"

#include <charconv>
#include <utility>

namespace {

void AppendInt(std::string& line, int32_t value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    line.append(digits, result.ptr);
}

} // namespace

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
