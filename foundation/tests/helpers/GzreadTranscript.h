// The reference of the interrupted-read tests: what a stream that hands on the results of zlib's
// gzread, 299 characters a call as igzstream refills, shows its reader.
#pragma once

#include <stdio.h>
#include <zlib.h>

#include <string>

struct GzreadTranscript
{
    std::string out; // the characters delivered
    // The error line with zlib's message, when gzread failed or ended on a fault, then the state
    // lines "end: eof 1 fail 1 bad 0" and "closed: bad 0" of the input read to its end.
    std::string err;
};

// Reads path with gzread; shown is the name the error line gives.
inline GzreadTranscript ReadWithGzread(const char* path, const std::string& shown)
{
    GzreadTranscript transcript;
    gzFile file = gzopen(path, "rb");
    if (file == nullptr)
    {
        transcript.err = "end: eof 0 fail 1 bad 1\nclosed: bad 1\n";
        return transcript;
    }
    char block[299];
    int got = 0;
    while ((got = gzread(file, block, sizeof block)) > 0)
    {
        transcript.out.append(block, static_cast<size_t>(got));
    }
    int error = Z_OK;
    const std::string message = gzerror(file, &error);
    const bool failed = got < 0 || error != Z_OK;
    if (failed)
    {
        // zlib puts the name it was given in front of its message.
        const std::string prefix = std::string(path) + ": ";
        const size_t skip = message.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0;
        transcript.err = "ERROR: reading " + shown + " failed: " + message.substr(skip) + "\n";
    }
    transcript.err += std::string("end: eof 1 fail 1 bad ") + (failed ? "1" : "0") + "\n";
    const bool closed = gzclose(file) == Z_OK;
    transcript.err += std::string("closed: bad ") + (failed || !closed ? "1" : "0") + "\n";
    return transcript;
}
