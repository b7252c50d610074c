// Reads one overlap file into an overlap graph and reports its edges and nodes and the time the
// read took, for the overlap-file benchmark.
//   overlap_files_read ti|mixed|lines FILE
//   overlap_files_read touch MEGABYTES
// "ti" reads a trace-id file with TIOverlapGraph::Read, "mixed" a name file with
// MixedOverlapGraph::ReadName2TIPlusInverse, "lines" only passes every line through the shared
// line reader (the floor under both). "touch" only writes one byte per page of that much fresh
// memory backed by huge pages: the floor that the memory a reader keeps puts under it. The graph
// is left to the end of the process: freeing millions of entries one by one is no part of
// reading.
#include "foundation/CLibraryAdditions.h"
#include "overlap/OverlapGraph.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "ti") != 0 && strcmp(argv[1], "mixed") != 0 &&
                      strcmp(argv[1], "lines") != 0 && strcmp(argv[1], "touch") != 0))
    {
        fputs("usage: overlap_files_read ti|mixed|lines FILE | touch MEGABYTES\n", stderr);
        return 1;
    }
    if (strcmp(argv[1], "touch") == 0)
    {
        const size_t bytes = strtoull(argv[2], nullptr, 10) << 20;
        const auto start = std::chrono::steady_clock::now();
        void* block =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
        {
            perror("mmap");
            return 1;
        }
        madvise(block, bytes, MADV_HUGEPAGE);
        volatile char* p = static_cast<char*>(block);
        for (size_t i = 0; i < bytes; i += 4096)
        {
            p[i] = 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        printf("touch %zu MB %.3f s\n", bytes >> 20, seconds);
        fflush(stdout);
        _exit(0);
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
