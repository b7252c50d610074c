// Reads one overlap file into an overlap graph and reports its edges and nodes and the time the
// read took, for the overlap-file benchmark.
//   overlap_files_read ti|mixed|lines FILE
// "ti" reads a trace-id file with TIOverlapGraph::Read, "mixed" a name file with
// MixedOverlapGraph::ReadName2TIPlusInverse, "lines" only passes every line through the shared
// line reader (the floor under both). The graph is left to the end of the process: freeing
// millions of entries one by one is no part of reading.
#include "foundation/CLibraryAdditions.h"
#include "overlap/OverlapGraph.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "ti") != 0 && strcmp(argv[1], "mixed") != 0 &&
                      strcmp(argv[1], "lines") != 0))
    {
        fputs("usage: overlap_files_read ti|mixed|lines FILE\n", stderr);
        return 1;
    }
    std::ifstream in(argv[2]);
    if (!in)
    {
        perror(argv[2]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    // edges: the stored records (the line bytes for "lines"); nodes: the mixed graph's names and
    // trace ids.
    size_t edges = 0;
    size_t nodes = 0;
    if (strcmp(argv[1], "ti") == 0)
    {
        auto* graph = new TIOverlapGraph;
        graph->Read(in);
        edges = graph->mEdges.size();
    }
    else if (strcmp(argv[1], "mixed") == 0)
    {
        auto* graph = new MixedOverlapGraph;
        graph->ReadName2TIPlusInverse(in);
        edges = graph->mEdges.size();
        nodes = graph->mNameNodeMap.size() + graph->mTINodeMap.size();
    }
    else
    {
        ForEachLine(in, [&](std::string& line) { edges += line.size(); });
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("%s edges %zu nodes %zu read %.3f s\n", argv[1], edges, nodes, seconds);
    fflush(stdout);
    _exit(0);
}
