// Standard input streams over zlib's gzip file interface; plain files pass through unchanged.
#pragma once

#include <zlib.h>

#include <istream>
#include <streambuf>
#include <string>

// A stream buffer owning one zlib file handle and a 303-character transfer buffer. Reading
// refills up to 299 characters per gzread behind a put-back area of 4; writing flushes at most
// 303 characters per gzwrite. The buffer cannot seek.
//
// A read error (a corrupt gzip member, a truncated file, a failing device) is not the end of the
// file: the buffer writes one line on standard error naming the file and zlib's message, sets
// badbit on the stream it is bound to, and delivers nothing more of that file. A read interrupted
// by a signal is no error: the buffer reads on from the next character, as a plain file stream
// does, unless the file cannot seek (see Resume).
class gzstreambuf : public std::streambuf
{
  public:
    gzstreambuf();
    ~gzstreambuf() override;
    // One owner per zlib handle.
    gzstreambuf(const gzstreambuf&) = delete;
    gzstreambuf& operator=(const gzstreambuf&) = delete;

    // 1 while a file is open, else 0.
    int is_open() const { return mOpened; }

    // Opens name with the stream-library flags mode (in or out; ate, app and in with out are
    // refused, other flags ignored). Returns this, or null when refused, when a file is already
    // open (it stays open) or when zlib cannot open the file. mMode keeps the flags of the last
    // call that got past the already-open check.
    gzstreambuf* open(const char* name, int mode);

    // Writes pending output and closes the file. Returns this when an open file was closed and
    // gzclose succeeded, else null; the buffer counts as closed either way.
    gzstreambuf* close();

    // True once a read of the open file failed (see above); cleared by the next open.
    bool read_failed() const { return mReadFailed; }

    // The stream whose state a read error marks bad; set by gzstreambase.
    void bind(std::ios* stream) { mStream = stream; }

  protected:
    int overflow(int c) override;
    int underflow() override;
    int sync() override;

  private:
    int flush_buffer();

    // True when the last gzread failed because a signal interrupted a read of the file.
    bool Interrupted();
    // Makes the next gzread go on after the last character delivered; false when it cannot.
    bool Resume();
    void ReportReadError();

    gzFile mFile = nullptr;
    char mBuffer[303];
    char mOpened = 0;
    int mMode = 0;
    bool mReadFailed = false;
    z_off_t mDelivered = 0;      // characters delivered since the file was opened
    std::string mName;           // the name the open file was opened by, for the error line
    std::ios* mStream = nullptr; // the stream bound to this buffer, if any
};

// The stream state bound to one gzstreambuf. A failed open or close, and a read error, add
// badbit; no bit is ever cleared here, so a stream that once failed to open stays bad.
class gzstreambase : virtual public std::ios
{
  public:
    gzstreambase();
    gzstreambase(const char* name, int mode);
    virtual ~gzstreambase();
    // The buffer keeps a pointer to this stream: neither is copied.
    gzstreambase(const gzstreambase&) = delete;
    gzstreambase& operator=(const gzstreambase&) = delete;

    void open(const char* name, int mode);
    // Does nothing when no file is open.
    void close();
    gzstreambuf* rdbuf() { return &mStreamBuf; }

  protected:
    gzstreambuf mStreamBuf;
};

// Input stream reading gzip-compressed and plain files alike.
class igzstream : public gzstreambase, public std::istream
{
  public:
    igzstream() : std::istream(&mStreamBuf) {}
    // Opened after both bases are bound, so a failed open's badbit is kept.
    explicit igzstream(const char* name, int mode = std::ios::in) : std::istream(&mStreamBuf)
    {
        gzstreambase::open(name, mode);
    }

    void open(const char* name, int mode = std::ios::in) { gzstreambase::open(name, mode); }
    gzstreambuf* rdbuf() { return gzstreambase::rdbuf(); }
};
