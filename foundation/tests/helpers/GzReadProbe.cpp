// Reads the file named by its argument through igzstream and writes every character it delivers
// to standard output. Then, on standard error after whatever the stream wrote there, the
// stream's state at the end of the input and after its close, as "end: eof 1 fail 1 bad 0" and
// "closed: bad 0" lines. With --gzread it reads the file with zlib's gzread instead, 299
// characters a call, and writes what a stream that hands on gzread's results would: the
// characters, the error line with zlib's message and the same state lines. With a second file
// argument the first names a pipe, which a child process fills with the bytes of the second.
// The interrupted-read tests run it with the fault library preloaded, which only a fresh process
// can take.
#include "foundation/gzstream.h"
#include "foundation/tests/helpers/PipeFeeder.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <string>

namespace {

void ReadStream(const char* name)
{
    igzstream in(name);
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0)
    {
        fwrite(block, 1, static_cast<size_t>(in.gcount()), stdout);
    }
    fflush(stdout);
    const auto bit = [&](std::ios::iostate which) { return (in.rdstate() & which) != 0 ? 1 : 0; };
    fprintf(stderr, "end: eof %d fail %d bad %d\n", bit(std::ios::eofbit), bit(std::ios::failbit),
            bit(std::ios::badbit));
    in.close();
    fprintf(stderr, "closed: bad %d\n", bit(std::ios::badbit));
}

void ReadGzread(const char* name)
{
    gzFile file = gzopen(name, "rb");
    if (file == nullptr)
    {
        fprintf(stderr, "end: eof 0 fail 1 bad 1\nclosed: bad 1\n");
        return;
    }
    char block[299];
    int got = 0;
    while ((got = gzread(file, block, sizeof block)) > 0)
    {
        fwrite(block, 1, static_cast<size_t>(got), stdout);
    }
    fflush(stdout);
    int error = Z_OK;
    const std::string message = gzerror(file, &error);
    const bool failed = got < 0 || error != Z_OK;
    if (failed)
    {
        // zlib puts the name in front of its message.
        const std::string prefix = std::string(name) + ": ";
        const size_t skip = message.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0;
        fprintf(stderr, "ERROR: reading %s failed: %s\n", name, message.c_str() + skip);
    }
    fprintf(stderr, "end: eof 1 fail 1 bad %d\n", failed ? 1 : 0);
    const bool closed = gzclose(file) == Z_OK;
    fprintf(stderr, "closed: bad %d\n", failed || !closed ? 1 : 0);
}

} // namespace

int main(int argc, char** argv)
{
    const bool gzread = argc > 1 && strcmp(argv[1], "--gzread") == 0;
    const int first = gzread ? 2 : 1;
    if (argc - first != 1 && argc - first != 2)
    {
        fprintf(stderr, "usage: gz_read_probe [--gzread] FILE [SOURCE]\n");
        return 2;
    }
    const pid_t feeder = argc - first == 2 ? FeedPipe(argv[first], argv[first + 1]) : 0;
    if (gzread)
    {
        ReadGzread(argv[first]);
    }
    else
    {
        ReadStream(argv[first]);
    }
    StopFeeding(feeder);
    return 0;
}
