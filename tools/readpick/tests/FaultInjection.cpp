// A library for LD_PRELOAD that makes reads of one chosen file fail, as a bad disk does, or be
// interrupted by a signal, for the tests that run programs. The environment chooses the file and
// its unreadable byte ranges:
//   VELMOR_FAULT_FILE    the file (found by device and inode, whatever name opens it)
//   VELMOR_FAULT_RANGES  "from-to,from-to,...": byte offsets, to excluded; "from-" runs to the end
//   VELMOR_FAULT_EOF     when set, the first range reads as the end of the file instead (a file
//                        that shrank after it was measured)
//   VELMOR_FAULT_WRITES  when set, the ranges are where writes fail (a full disk), not reads
//   VELMOR_FAULT_EINTR   N: reads fail with EINTR instead, as when a signal handler without
//                        SA_RESTART runs; each range interrupts N reads, then reads normally
//   VELMOR_FAULT_EINTR_PATTERN  letters i, r and s, at most 64, taken in turn and over again by
//                        the reads that start inside the ranges, with no end: i interrupts the
//                        read (EINTR), r lets it through, s lets one byte at most through (a
//                        short read, as a slow pipe gives). "ri" interrupts every other read,
//                        "ir" every read once before its retry, "rrrrrrri" one read in eight.
//                        It replaces VELMOR_FAULT_EINTR; a pattern of i alone never lets a
//                        reader through.
// A read that starts inside a range fails with EIO (or EINTR, or as the pattern says); one that
// starts before a range stops short at it, as the kernel hands out the bytes read before a bad
// sector; the offsets of a pipe count the bytes read from it. Writes fail alike with ENOSPC. read,
// pread, write and their checked and 64-bit forms are covered; all else passes through.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Range
{
    int64_t from;
    int64_t to;
    int left; // reads it still interrupts, with VELMOR_FAULT_EINTR; at 0 the range is gone
};

constexpr int kMaxRanges = 16;
constexpr int kMaxPattern = 64;

// Plain data, zero before any code runs: no initialiser may run after Setup and undo it.
struct Faults
{
    bool active;
    bool asEnd;
    bool writes;
    int interruptions;         // reads each range interrupts, with VELMOR_FAULT_EINTR; else 0
    char pattern[kMaxPattern]; // VELMOR_FAULT_EINTR_PATTERN
    int patternLength;         // 0 without a pattern
    int patternAt;             // the letter the next read inside a range takes
    int64_t streamed;          // bytes read so far when the file is a pipe, which has no offset
    dev_t device;
    ino_t inode;
    Range ranges[kMaxRanges];
    int count;
};

Faults gFaults;

using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);

ReadFn RealRead()
{
    static ReadFn real = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
    return real;
}

PreadFn RealPread()
{
    static PreadFn real = reinterpret_cast<PreadFn>(dlsym(RTLD_NEXT, "pread"));
    return real;
}

WriteFn RealWrite()
{
    static WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    return real;
}

__attribute__((constructor)) void Setup()
{
    const char* file = getenv("VELMOR_FAULT_FILE");
    const char* ranges = getenv("VELMOR_FAULT_RANGES");
    struct stat status;
    if (file == nullptr || ranges == nullptr || stat(file, &status) != 0)
    {
        return;
    }
    gFaults.device = status.st_dev;
    gFaults.inode = status.st_ino;
    gFaults.asEnd = getenv("VELMOR_FAULT_EOF") != nullptr;
    gFaults.writes = getenv("VELMOR_FAULT_WRITES") != nullptr;
    const char* interruptions = getenv("VELMOR_FAULT_EINTR");
    const char* pattern = getenv("VELMOR_FAULT_EINTR_PATTERN");
    if (pattern != nullptr)
    {
        for (; pattern[gFaults.patternLength] != '\0'; ++gFaults.patternLength)
        {
            const char step = pattern[gFaults.patternLength];
            if (gFaults.patternLength == kMaxPattern || (step != 'i' && step != 'r' && step != 's'))
            {
                return;
            }
            gFaults.pattern[gFaults.patternLength] = step;
        }
        if (gFaults.patternLength == 0)
        {
            return;
        }
    }
    else if (interruptions != nullptr)
    {
        gFaults.interruptions = static_cast<int>(strtol(interruptions, nullptr, 10));
        if (gFaults.interruptions <= 0)
        {
            return;
        }
    }
    const char* p = ranges;
    while (*p != '\0' && gFaults.count < kMaxRanges)
    {
        char* end = nullptr;
        Range range;
        range.from = strtoll(p, &end, 10);
        range.to = INT64_MAX;
        range.left = gFaults.interruptions;
        p = end;
        if (*p == '-')
        {
            ++p;
            if (*p >= '0' && *p <= '9')
            {
                range.to = strtoll(p, &end, 10);
                p = end;
            }
        }
        gFaults.ranges[gFaults.count++] = range;
        if (*p == ',')
        {
            ++p;
        }
        else
        {
            break;
        }
    }
    gFaults.active = gFaults.count > 0;
}

bool IsTarget(int fd, bool writing)
{
    struct stat status;
    return gFaults.active && gFaults.writes == writing && fstat(fd, &status) == 0 &&
           status.st_dev == gFaults.device && status.st_ino == gFaults.inode;
}

// For a read of count bytes at offset: -1 when it must fail (or end), else the bytes it may
// deliver before the first unreadable one. An interrupted read uses up one of its range's
// interruptions; a read inside a range takes the next letter of the pattern.
int64_t Allowed(int64_t offset, size_t count)
{
    int64_t allowed = static_cast<int64_t>(count);
    bool inside = false;
    for (int i = 0; i < gFaults.count; ++i)
    {
        Range& range = gFaults.ranges[i];
        if (gFaults.interruptions > 0 && range.left == 0)
        {
            continue;
        }
        if (offset >= range.from && offset < range.to)
        {
            if (gFaults.patternLength > 0)
            {
                inside = true;
                continue;
            }
            if (gFaults.interruptions > 0)
            {
                --range.left;
            }
            return -1;
        }
        if (offset < range.from && range.from - offset < allowed)
        {
            allowed = range.from - offset;
        }
    }
    if (inside)
    {
        const char step = gFaults.pattern[gFaults.patternAt];
        gFaults.patternAt = (gFaults.patternAt + 1) % gFaults.patternLength;
        if (step == 'i')
        {
            return -1;
        }
        if (step == 's' && allowed > 1)
        {
            allowed = 1;
        }
    }
    return allowed;
}

ssize_t Refused()
{
    if (gFaults.interruptions > 0 || gFaults.patternLength > 0)
    {
        errno = EINTR;
        return -1;
    }
    if (gFaults.asEnd)
    {
        return 0;
    }
    errno = EIO;
    return -1;
}

ssize_t FaultyRead(int fd, void* to, size_t count)
{
    if (!IsTarget(fd, false))
    {
        return RealRead()(fd, to, count);
    }
    const int64_t offset = lseek(fd, 0, SEEK_CUR);
    const int64_t allowed = Allowed(offset < 0 ? gFaults.streamed : offset, count);
    if (allowed < 0)
    {
        return Refused();
    }
    const ssize_t got = RealRead()(fd, to, static_cast<size_t>(allowed));
    if (offset < 0 && got > 0)
    {
        gFaults.streamed += got;
    }
    return got;
}

ssize_t FaultyPread(int fd, void* to, size_t count, off_t offset)
{
    if (!IsTarget(fd, false))
    {
        return RealPread()(fd, to, count, offset);
    }
    const int64_t allowed = Allowed(offset, count);
    if (allowed < 0)
    {
        return Refused();
    }
    return RealPread()(fd, to, static_cast<size_t>(allowed), offset);
}

ssize_t FaultyWrite(int fd, const void* from, size_t count)
{
    if (!IsTarget(fd, true))
    {
        return RealWrite()(fd, from, count);
    }
    // A file opened for appending is written at its end.
    struct stat status;
    const bool appending = (fcntl(fd, F_GETFL) & O_APPEND) != 0;
    const int64_t offset =
        appending && fstat(fd, &status) == 0 ? status.st_size : lseek(fd, 0, SEEK_CUR);
    const int64_t allowed = Allowed(offset, count);
    if (allowed < 0)
    {
        errno = ENOSPC;
        return -1;
    }
    return RealWrite()(fd, from, static_cast<size_t>(allowed));
}

} // namespace

extern "C" {

ssize_t __read_chk(int fd, void* to, size_t count, size_t size);
ssize_t __pread_chk(int fd, void* to, size_t count, off_t offset, size_t size);
ssize_t __pread64_chk(int fd, void* to, size_t count, off_t offset, size_t size);

ssize_t read(int fd, void* to, size_t count)
{
    return FaultyRead(fd, to, count);
}

ssize_t write(int fd, const void* from, size_t count)
{
    return FaultyWrite(fd, from, count);
}

ssize_t __read_chk(int fd, void* to, size_t count, size_t)
{
    return FaultyRead(fd, to, count);
}

ssize_t pread(int fd, void* to, size_t count, off_t offset)
{
    return FaultyPread(fd, to, count, offset);
}

ssize_t pread64(int fd, void* to, size_t count, off_t offset)
{
    return FaultyPread(fd, to, count, offset);
}

ssize_t __pread_chk(int fd, void* to, size_t count, off_t offset, size_t)
{
    return FaultyPread(fd, to, count, offset);
}

ssize_t __pread64_chk(int fd, void* to, size_t count, off_t offset, size_t)
{
    return FaultyPread(fd, to, count, offset);
}
}
