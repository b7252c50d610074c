// Reads a file line by line through igzstream (or std::ifstream) and prints lines and bytes.
#include "foundation/CLibraryAdditions.h"
#include "foundation/gzstream.h"

#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>

namespace {

void Count(std::istream& in)
{
    // Bytes sum the lengths of the strings ForEachLine passes in, so the total need not equal the
    // file size.
    int64_t lines = 0;
    int64_t bytes = 0;
    ForEachLine(in, [&](std::string& line) {
        ++lines;
        bytes += static_cast<int64_t>(line.size());
    });
    printf("%" PRId64 " lines %" PRId64 " bytes\n", lines, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "gz") != 0 && strcmp(argv[1], "plain") != 0))
    {
        fprintf(stderr, "usage: gzstream_lines gz|plain FILE\n");
        return 1;
    }
    // Both branches use the same Count, so the two modes differ only in the stream type that does
    // the reading.
    if (strcmp(argv[1], "gz") == 0)
    {
        igzstream in;
        in.open(argv[2], std::ios::in);
        Count(in);
    }
    else
    {
        std::ifstream in(argv[2]);
        Count(in);
    }
    return 0;
}
