// Shared pieces of the libFuzzer targets: input as text, in-memory files with names, the guard
// that keeps the ACE reader's up-front allocation of contigs small, and the size up to which
// the ACE targets check the deletions and duplications of every line.
#pragma once

#include "assembly/tests/AceLineDeletion.h"
#include "foundation/CLibraryAdditions.h"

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

// The ACE reader allocates the contigs its AS line announces up front: an input stays in the
// run only when it announces a few.
inline bool AceTextFitsTheRun(const std::string& text)
{
    return acedeletion::AnnouncesFewContigs(text);
}

// The largest ACE text whose single-line deletions and duplications are each read and checked.
constexpr size_t kMaxDeletionText = 1 << 13;

} // namespace fuzz
