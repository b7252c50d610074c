// Fuzz target: the name-and-trace-id overlap-file reader, with inverse edges. As for the trace-id
// reader, a seekable stream and a pipe-like one must give the same graph; the queries then run
// over every name and trace id it holds.
#include "fuzz/FuzzSupport.h"
#include "fuzz/OverlapStreams.h"

#include "overlap/OverlapGraph.h"

#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return -1;
    }
    const size_t piece = 1 + data[0] % 64;
    const std::string text = fuzz::Text(data + 1, size - 1);

    fuzz::TwoReadings<MixedOverlapGraph> readings;
    fuzz::ReadBothWays(
        text, piece,
        [](MixedOverlapGraph& graph, std::istream& in) { graph.ReadName2TIPlusInverse(in); },
        readings);
    MixedOverlapGraph& blocks = readings.blocks;
    MixedOverlapGraph& lines = readings.lines;

    std::vector<std::string> names;
    blocks.GetNames(names);
    std::vector<std::string> lineNames;
    lines.GetNames(lineNames);
    if (!fuzz::SameEdges(blocks.mEdges, lines.mEdges) || names != lineNames ||
        blocks.mNextNodeId != lines.mNextNodeId || readings.blocksLeft != readings.linesLeft)
    {
        fuzz::Fail("a seekable and an unseekable stream read differently");
    }

    StringSet targets;
    for (const std::string& name : names)
    {
        targets.insert(name);
    }
    std::vector<Edge> copies;
    std::vector<Edge*> pointers;
    for (const std::string& name : names)
    {
        blocks.GetTIEdges(name, copies);
        for (const Edge& edge : copies)
        {
            std::string other;
            blocks.GetEdgeName(edge, other);
        }
        std::string stripped = name;
        int32_t index = 0;
        blocks.NameInTargetSet(copies, targets, stripped, index);
    }
    for (const Edge& edge : blocks.mEdges)
    {
        int32_t traceId = 0;
        if (blocks.GetEdgeTI(&edge, traceId))
        {
            blocks.GetNodeEdges(traceId, pointers);
            blocks.GetNodeEdges(traceId, copies);
        }
    }
    // The pointer form rewrites the stored edges: last, once per name.
    for (const std::string& name : names)
    {
        blocks.GetTIEdges(name, pointers);
    }
    return 0;
}
