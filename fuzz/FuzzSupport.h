// Shared pieces of the libFuzzer targets: input as text, in-memory files with names, the guard
// that keeps the ACE reader's specified exits out of a fuzzing run.
#pragma once

#include "foundation/CLibraryAdditions.h"
#include "foundation/ParseUtils.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <sstream>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string Text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Stops the run when the harness itself cannot go on; what is fuzzed never gets here.
[[noreturn]] inline void Fail(const char* what)
{
    fprintf(stderr, "fuzz harness: %s\n", what);
    abort();
}

// A file in memory with a name that every open(2) takes: /proc/self/fd/N. Rewritten whole for
// each input; names stay the same for the whole run.
class MemoryFile
{
  public:
    MemoryFile() : mFd(memfd_create("velmor-fuzz", 0))
    {
        if (mFd < 0)
        {
            Fail("memfd_create failed");
        }
        mName = "/proc/self/fd/" + std::to_string(mFd);
    }
    ~MemoryFile() { close(mFd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& Name() const { return mName; }

    void Set(std::string_view bytes) const
    {
        if (ftruncate(mFd, 0) != 0 ||
            pwrite(mFd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        {
            Fail("cannot write a memory file");
        }
    }

  private:
    int mFd;
    std::string mName;
};

// The bytes of a gzip member holding text, as zlib writes it for gzopen's "wb".
inline std::string Gzip(std::string_view text)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
    {
        Fail("deflateInit2 failed");
    }
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
    {
        Fail("deflate failed");
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The ACE reader ends the process, as specified, on more CO records than its AS line announces,
// and allocates the announced contigs up front. An input stays in the run only when its AS count
// (read as the reader reads it) is 0 to 100 and no more lines can name CO than that, counting
// every line that holds the two letters.
inline bool AceReaderStaysInProcess(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    GetLine(in, line);
    int next = 0;
    const int contigs = GetNextInteger(line, 0, next);
    if (contigs < 0 || contigs > 100)
    {
        return false;
    }
    int lines = 0;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        if (std::string_view(text).substr(start, end - start).find("CO") != std::string_view::npos)
        {
            ++lines;
        }
        start = end + 1;
    }
    return lines <= contigs;
}

} // namespace fuzz
