// Reads the file named by its argument through igzstream and writes every character it delivers
// to standard output. Then, on standard error after whatever the stream wrote there, the
// stream's state at the end of the input and after its close, as "end: eof 1 fail 1 bad 0" and
// "closed: bad 0" lines. With --gzread it reads the file with zlib's gzread instead and writes
// what a stream that hands on gzread's results would (GzreadTranscript.h). With a second file
// argument the first names a pipe, which a child process fills with the bytes of the second.
// The interrupted-read tests run it with the fault library preloaded, which only a fresh process
// can take.
#include "foundation/gzstream.h"
#include "foundation/tests/helpers/GzreadTranscript.h"
#include "foundation/tests/helpers/PipeFeeder.h"

#include <stdio.h>
#include <string.h>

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
    const GzreadTranscript transcript = ReadWithGzread(name, name);
    fwrite(transcript.out.data(), 1, transcript.out.size(), stdout);
    fflush(stdout);
    fputs(transcript.err.c_str(), stderr);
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
