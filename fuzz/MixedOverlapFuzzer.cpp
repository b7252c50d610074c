// Fuzz target: the name-and-trace-id overlap-file reader, with inverse edges. As for the trace-id
// reader, a seekable stream and a pipe-like one must give the same graph; the queries then run
// over every name and trace id it holds.
#include "fuzz/FuzzSupport.h"
#include "fuzz/OverlapStreams.h"

#include "overlap/OverlapGraph.h"

#include <string.h>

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

    MixedOverlapGraph blocks;
    std::istringstream seekable(text);
    blocks.ReadName2TIPlusInverse(seekable);
    const std::string blocksLeft = fuzz::LeftBehind(seekable);

    MixedOverlapGraph lines;
    fuzz::PipeBuffer pipe(text, piece);
    std::istream unseekable(&pipe);
    lines.ReadName2TIPlusInverse(unseekable);
    const std::string linesLeft = fuzz::LeftBehind(unseekable);

    std::vector<std::string> names;
    blocks.GetNames(names);
    std::vector<std::string> lineNames;
    lines.GetNames(lineNames);
    const bool sameEdges =
        blocks.mEdges.size() == lines.mEdges.size() &&
        (blocks.mEdges.empty() || memcmp(blocks.mEdges.data(), lines.mEdges.data(),
                                         blocks.mEdges.size() * sizeof(Edge)) == 0);
    if (!sameEdges || names != lineNames || blocks.mNextNodeId != lines.mNextNodeId ||
        blocksLeft != linesLeft)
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
