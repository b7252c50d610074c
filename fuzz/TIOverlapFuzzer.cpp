// Fuzz target: the trace-id overlap-file reader. The text is read from a seekable stream (in
// blocks) and from a pipe-like one (line by line, a few characters per refill, the first byte
// choosing how many); both must give the same edges, the same lists per source and leave the
// same stream state and last line.
#include "fuzz/FuzzSupport.h"
#include "fuzz/OverlapStreams.h"

#include "overlap/OverlapGraph.h"

#include <set>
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

    fuzz::TwoReadings<TIOverlapGraph> readings;
    fuzz::ReadBothWays(
        text, piece, [](TIOverlapGraph& graph, std::istream& in) { graph.Read(in); }, readings);
    TIOverlapGraph& blocks = readings.blocks;
    TIOverlapGraph& lines = readings.lines;

    if (!fuzz::SameEdges(blocks.mEdges, lines.mEdges) || readings.blocksLeft != readings.linesLeft)
    {
        fuzz::Fail("a seekable and an unseekable stream read differently");
    }
    // The sources are the first numbers of the lines.
    std::set<int32_t> sources;
    std::istringstream split(text);
    std::string line;
    while (std::getline(split, line))
    {
        int next = 0;
        sources.insert(GetNextInteger(line, 0, next));
    }
    for (const Edge& edge : lines.mEdges)
    {
        int32_t target = 0;
        lines.GetEdgeTI(&edge, target);
        blocks.Contains(target);
    }
    std::vector<Edge> a;
    std::vector<Edge> b;
    for (int32_t id : sources)
    {
        if (blocks.Contains(id) != lines.Contains(id))
        {
            fuzz::Fail("a source is known to one reading only");
        }
        blocks.GetEdges(id, a);
        lines.GetEdges(id, b);
    }
    if (!fuzz::SameEdges(a, b))
    {
        fuzz::Fail("the edges of a source differ between the two readings");
    }
    return 0;
}
