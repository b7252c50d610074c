// Standard input streams over gzip-compressed files; plain files pass through unchanged.
#include "gzstream.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr int kBufferSize = 303;
constexpr int kPutBack = 4;
// Characters per refill: the buffer less its put-back area.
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

// The reading loop of zlib's gzread (its gz_read, gz_fetch, gz_look, gz_avail, gz_load and
// gz_decomp), with its buffer sizes and states, over a descriptor of this buffer's own whose
// reads are retried when a signal interrupts them. gzread hands a failed read(2) to its caller
// with what it had in hand dropped, so the retry cannot be made around it; made here, inside the
// loop, it loses nothing, and a file reads as gzread reads it undisturbed, characters, faults and
// messages alike.
class gzstreambuf::Input
{
  public:
    explicit Input(int fd) : mFd(fd) {}
    ~Input()
    {
        if (mInflating)
        {
            inflateEnd(&mStream);
        }
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Delivers up to count characters into to, fewer only at the end of the file. -1 on a read
    // error, with what this call had delivered given up, as gzread does.
    int Read(char* to, int count);

    // Z_OK, or the fault that ended the reading: Z_BUF_ERROR when a gzip member was cut short by
    // the end of the file (everything before it is delivered), else a fatal one.
    int Error() const { return mError; }
    const std::string& Message() const { return mMessage; }

    // Closes the descriptor: Z_OK, Z_BUF_ERROR after a member cut short, Z_ERRNO when close(2)
    // fails, as gzclose gives them for a file read.
    int Close();

  private:
    enum class How
    {
        Look, // the next bytes may begin a gzip member
        Copy, // a file that does not begin as a gzip member, passed through
        Gzip, // inside a gzip member
    };
    static constexpr unsigned kInSize = 8192;
    static constexpr unsigned kOutSize = 2 * kInSize;

    bool Fatal() const { return mError != Z_OK && mError != Z_BUF_ERROR; }
    void Fail(int error, const char* message);
    // Reads until len bytes are in or the file ends; a read interrupted by a signal is made again.
    int Load(unsigned char* buffer, unsigned len, unsigned* have);
    // Tops up the input buffer behind the bytes not yet inflated, unless the file has ended.
    int Avail();
    // Starts a gzip member or the plain pass-through, or ends the file after the last member.
    int Look();
    // Inflates into the free output until it is full or the member ends.
    int Decompress();
    // Fills the output buffer when it is empty and the file has not ended.
    int Fetch();

    int mFd;
    How mHow = How::Look;
    bool mDirect = true; // no gzip member yet: bytes that begin none pass through
    bool mEnded = false; // read(2) gave the end of the file, or the rest is to be ignored
    bool mInflating = false;
    int mError = Z_OK;
    std::string mMessage;
    z_stream mStream = {};
    unsigned char* mNext = nullptr; // the output not yet delivered
    unsigned mHave = 0;
    unsigned char mIn[kInSize];
    unsigned char mOut[kOutSize];
};

void gzstreambuf::Input::Fail(int error, const char* message)
{
    if (error != Z_OK && error != Z_BUF_ERROR)
    {
        mHave = 0;
    }
    mError = error;
    mMessage = message;
}

int gzstreambuf::Input::Load(unsigned char* buffer, unsigned len, unsigned* have)
{
    ssize_t got = 0;
    *have = 0;
    do
    {
        got = ::read(mFd, buffer + *have, len - *have);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got <= 0)
        {
            break;
        }
        *have += static_cast<unsigned>(got);
    } while (*have < len);
    if (got < 0)
    {
        Fail(Z_ERRNO, strerror(errno));
        return -1;
    }
    if (got == 0)
    {
        mEnded = true;
    }
    return 0;
}

int gzstreambuf::Input::Avail()
{
    if (Fatal())
    {
        return -1;
    }
    if (!mEnded)
    {
        if (mStream.avail_in != 0)
        {
            memmove(mIn, mStream.next_in, mStream.avail_in);
        }
        unsigned got = 0;
        if (Load(mIn + mStream.avail_in, kInSize - mStream.avail_in, &got) == -1)
        {
            return -1;
        }
        mStream.avail_in += got;
        mStream.next_in = mIn;
    }
    return 0;
}

int gzstreambuf::Input::Look()
{
    if (mStream.avail_in < 2)
    {
        if (Avail() == -1)
        {
            return -1;
        }
        if (mStream.avail_in == 0)
        {
            return 0;
        }
    }
    if (mStream.avail_in > 1 && mStream.next_in[0] == 31 && mStream.next_in[1] == 139)
    {
        // gzip only, as gzread inflates: the magic bytes are already seen.
        const int status =
            mInflating ? inflateReset(&mStream) : inflateInit2(&mStream, MAX_WBITS + 16);
        if (status != Z_OK)
        {
            Fail(Z_MEM_ERROR, "out of memory");
            return -1;
        }
        mInflating = true;
        mHow = How::Gzip;
        mDirect = false;
        return 0;
    }
    // After a gzip member, bytes that begin none are trailing garbage: the file ends here.
    if (!mDirect)
    {
        mStream.avail_in = 0;
        mEnded = true;
        mHave = 0;
        return 0;
    }
    // The output buffer is twice the input buffer, so the bytes read so far fit.
    memcpy(mOut, mStream.next_in, mStream.avail_in);
    mNext = mOut;
    mHave = mStream.avail_in;
    mStream.avail_in = 0;
    mHow = How::Copy;
    return 0;
}

int gzstreambuf::Input::Decompress()
{
    int status = Z_OK;
    const unsigned had = mStream.avail_out;
    do
    {
        if (mStream.avail_in == 0 && Avail() == -1)
        {
            return -1;
        }
        if (mStream.avail_in == 0)
        {
            Fail(Z_BUF_ERROR, "unexpected end of file");
            break;
        }
        status = inflate(&mStream, Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR || status == Z_NEED_DICT)
        {
            Fail(Z_STREAM_ERROR, "internal error: inflate stream corrupt");
            return -1;
        }
        if (status == Z_MEM_ERROR)
        {
            Fail(Z_MEM_ERROR, "out of memory");
            return -1;
        }
        if (status == Z_DATA_ERROR)
        {
            Fail(Z_DATA_ERROR, mStream.msg == nullptr ? "compressed data error" : mStream.msg);
            return -1;
        }
    } while (mStream.avail_out != 0 && status != Z_STREAM_END);
    mHave = had - mStream.avail_out;
    mNext = mStream.next_out - mHave;
    if (status == Z_STREAM_END)
    {
        mHow = How::Look;
    }
    return 0;
}

int gzstreambuf::Input::Fetch()
{
    do
    {
        switch (mHow)
        {
        case How::Look:
            if (Look() == -1)
            {
                return -1;
            }
            if (mHow == How::Look)
            {
                return 0;
            }
            break;
        case How::Copy:
            if (Load(mOut, kOutSize, &mHave) == -1)
            {
                return -1;
            }
            mNext = mOut;
            return 0;
        case How::Gzip:
            mStream.avail_out = kOutSize;
            mStream.next_out = mOut;
            if (Decompress() == -1)
            {
                return -1;
            }
            break;
        }
    } while (mHave == 0 && (!mEnded || mStream.avail_in != 0));
    return 0;
}

int gzstreambuf::Input::Read(char* to, int count)
{
    if (Fatal())
    {
        return -1;
    }
    int got = 0;
    while (got < count)
    {
        if (mHave != 0)
        {
            const unsigned n = std::min(mHave, static_cast<unsigned>(count - got));
            memcpy(to + got, mNext, n);
            mNext += n;
            mHave -= n;
            got += static_cast<int>(n);
        }
        else if (mEnded && mStream.avail_in == 0)
        {
            break;
        }
        else if (Fetch() == -1)
        {
            return -1;
        }
    }
    return got;
}

int gzstreambuf::Input::Close()
{
    const int status = mError == Z_BUF_ERROR ? Z_BUF_ERROR : Z_OK;
    const int closed = ::close(mFd);
    mFd = -1;
    return closed != 0 ? Z_ERRNO : status;
}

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
        // As gzopen opens a file for reading; the descriptor is read by Input alone.
        const int fd = name == nullptr ? -1 : ::open(name, O_RDONLY);
        if (fd < 0)
        {
            return nullptr;
        }
        mInput = std::make_unique<Input>(fd);
    }
    else if (Has(mode, std::ios::out))
    {
        mFile = OpenForWriting(name);
        if (mFile == nullptr)
        {
            return nullptr;
        }
    }
    else
    {
        // zlib refuses a mode without 'r' or 'w'; the open fails like any other.
        mFile = gzopen(name, "b");
        if (mFile == nullptr)
        {
            return nullptr;
        }
    }
    mName = name;
    mReadFailed = false;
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
    int status = Z_OK;
    if (mInput != nullptr)
    {
        status = mInput->Close();
        mInput.reset();
    }
    else
    {
        status = gzclose(mFile);
        mFile = nullptr;
    }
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
    const int num = mInput->Read(mBuffer + kPutBack, kRefill);
    if (num <= 0)
    {
        // A fault after characters that a refill delivered shows at the next refill, as with
        // gzread: a member cut short delivers what it holds before its error is told.
        if (num < 0 || mInput->Error() != Z_OK)
        {
            ReportReadError();
        }
        // The put-back characters now sit before index 4; keep them reachable.
        setg(mBuffer + (kPutBack - keep), mBuffer + kPutBack, mBuffer + kPutBack);
        return traits_type::eof();
    }
    setg(mBuffer + (kPutBack - keep), mBuffer + kPutBack, mBuffer + kPutBack + num);
    return traits_type::to_int_type(*gptr());
}

void gzstreambuf::ReportReadError()
{
    mReadFailed = true;
    fflush(stdout);
    fprintf(stderr, "ERROR: reading %s failed: %s\n", mName.c_str(), mInput->Message().c_str());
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
