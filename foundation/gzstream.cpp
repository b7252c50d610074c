// Standard input streams over zlib's gzip file interface; plain files pass through unchanged.
#include "gzstream.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int kBufferSize = 303;
constexpr int kPutBack = 4;
// Characters per gzread: the buffer less its put-back area.
constexpr int kRefill = kBufferSize - kPutBack;
// The put area leaves the last character for the one overflow receives when it is full.
constexpr int kPutArea = kBufferSize - 1;

bool Has(int mode, std::ios::openmode flag)
{
    return (mode & static_cast<int>(flag)) != 0;
}

// zlib's gzopen creates files with 0666 less the umask; files of this library get 0664.
gzFile OpenForWriting(const char* name)
{
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0)
    {
        return nullptr;
    }
    gzFile file = gzdopen(fd, "wb");
    if (file == nullptr)
    {
        ::close(fd);
    }
    return file;
}

} // namespace

gzstreambuf::gzstreambuf()
{
    setg(mBuffer + kPutBack, mBuffer + kPutBack, mBuffer + kPutBack);
}

gzstreambuf::~gzstreambuf()
{
    close();
}

gzstreambuf* gzstreambuf::open(const char* name, int mode)
{
    if (mOpened)
    {
        return nullptr;
    }
    mMode = mode;
    if (Has(mode, std::ios::ate) || Has(mode, std::ios::app) ||
        (Has(mode, std::ios::in) && Has(mode, std::ios::out)))
    {
        return nullptr;
    }
    if (Has(mode, std::ios::in))
    {
        mFile = gzopen(name, "rb");
    }
    else if (Has(mode, std::ios::out))
    {
        mFile = OpenForWriting(name);
    }
    else
    {
        // zlib refuses a mode without 'r' or 'w'; the open fails like any other.
        mFile = gzopen(name, "b");
    }
    if (mFile == nullptr)
    {
        return nullptr;
    }
    mName = name;
    mReadFailed = false;
    mDelivered = 0;
    // A reopened buffer starts empty: nothing of the previous file is delivered or written.
    setg(mBuffer + kPutBack, mBuffer + kPutBack, mBuffer + kPutBack);
    if (Has(mode, std::ios::out))
    {
        setp(mBuffer, mBuffer + kPutArea);
    }
    else
    {
        setp(nullptr, nullptr);
    }
    mOpened = 1;
    return this;
}

gzstreambuf* gzstreambuf::close()
{
    if (!mOpened)
    {
        return nullptr;
    }
    sync();
    mOpened = 0;
    // Nothing of the closed file stays readable.
    setg(mBuffer + kPutBack, mBuffer + kPutBack, mBuffer + kPutBack);
    setp(nullptr, nullptr);
    int status = gzclose(mFile);
    mFile = nullptr;
    return status == Z_OK ? this : nullptr;
}

int gzstreambuf::underflow()
{
    if (gptr() < egptr())
    {
        return traits_type::to_int_type(*gptr());
    }
    if (!Has(mMode, std::ios::in) || !mOpened)
    {
        return traits_type::eof();
    }
    int keep = static_cast<int>(gptr() - eback());
    if (keep > kPutBack)
    {
        keep = kPutBack;
    }
    // The kept characters may overlap their new place when the last refill was short.
    memmove(mBuffer + (kPutBack - keep), gptr() - keep, static_cast<size_t>(keep));
    if (mReadFailed)
    {
        return traits_type::eof();
    }
    int num = gzread(mFile, mBuffer + kPutBack, kRefill);
    while (num < 0 && Interrupted() && Resume())
    {
        num = gzread(mFile, mBuffer + kPutBack, kRefill);
    }
    if (num <= 0)
    {
        // zlib hands out what it decompressed before a fault and tells of the fault only then.
        int error = Z_OK;
        gzerror(mFile, &error);
        if (num < 0 || error != Z_OK)
        {
            ReportReadError();
        }
        // The put-back characters now sit before index 4; keep them reachable.
        setg(mBuffer + (kPutBack - keep), mBuffer + kPutBack, mBuffer + kPutBack);
        return traits_type::eof();
    }
    mDelivered += num;
    setg(mBuffer + (kPutBack - keep), mBuffer + kPutBack, mBuffer + kPutBack + num);
    return traits_type::to_int_type(*gptr());
}

bool gzstreambuf::Interrupted()
{
    // errno first: gzerror itself may change it.
    const int reason = errno;
    int error = Z_OK;
    gzerror(mFile, &error);
    return error == Z_ERRNO && reason == EINTR;
}

// zlib drops what it had in hand when a read fails: bytes read from the file before the
// interrupted call, output decompressed from them, and the part of the last refill already
// copied. Clearing the error and reading on would skip those bytes, so the file is read again
// from its start and the characters already delivered are skipped. A file that cannot seek (a
// pipe) cannot be read again; the interruption then stays a read error.
bool gzstreambuf::Resume()
{
    if (gzoffset(mFile) < 0)
    {
        return false;
    }
    gzclearerr(mFile);
    return gzrewind(mFile) == 0 && gzseek(mFile, mDelivered, SEEK_SET) == mDelivered;
}

void gzstreambuf::ReportReadError()
{
    mReadFailed = true;
    int error = Z_OK;
    const char* message = gzerror(mFile, &error);
    // zlib puts the name it was given in front of its message; the line names the file once.
    const size_t nameLength = mName.size();
    if (strncmp(message, mName.c_str(), nameLength) == 0 &&
        strncmp(message + nameLength, ": ", 2) == 0)
    {
        message += nameLength + 2;
    }
    fflush(stdout);
    fprintf(stderr, "ERROR: reading %s failed: %s\n", mName.c_str(), message);
    if (mStream != nullptr)
    {
        mStream->setstate(std::ios::badbit);
    }
}

int gzstreambuf::flush_buffer()
{
    int w = static_cast<int>(pptr() - pbase());
    if (gzwrite(mFile, pbase(), static_cast<unsigned>(w)) != w)
    {
        return traits_type::eof();
    }
    pbump(-w);
    return w;
}

int gzstreambuf::overflow(int c)
{
    if (!Has(mMode, std::ios::out) || !mOpened)
    {
        return traits_type::eof();
    }
    const bool stored = !traits_type::eq_int_type(c, traits_type::eof());
    if (stored)
    {
        // When the put area is full this is its spare last character.
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    if (flush_buffer() == traits_type::eof())
    {
        // c is refused, so the spare character is free again: the write position never passes
        // the end of the put area, and the next call cannot store beyond the buffer.
        if (stored)
        {
            pbump(-1);
        }
        return traits_type::eof();
    }
    return c;
}

int gzstreambuf::sync()
{
    if (pptr() != nullptr && pptr() > pbase())
    {
        if (flush_buffer() == traits_type::eof())
        {
            return -1;
        }
    }
    return 0;
}

gzstreambase::gzstreambase()
{
    init(&mStreamBuf);
    mStreamBuf.bind(this);
}

gzstreambase::gzstreambase(const char* name, int mode)
{
    init(&mStreamBuf);
    mStreamBuf.bind(this);
    open(name, mode);
}

gzstreambase::~gzstreambase()
{
    mStreamBuf.close();
}

void gzstreambase::open(const char* name, int mode)
{
    if (mStreamBuf.open(name, mode) == nullptr)
    {
        setstate(std::ios::badbit);
    }
}

void gzstreambase::close()
{
    if (mStreamBuf.is_open())
    {
        if (mStreamBuf.close() == nullptr)
        {
            setstate(std::ios::badbit);
        }
    }
}
