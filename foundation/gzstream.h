// Standard input streams over gzip-compressed files; plain files pass through unchanged.
#pragma once

#include <zlib.h>

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

// A stream buffer owning one open file and a 303-character transfer buffer. Reading refills up
// to 299 characters at a time behind a put-back area of 4; writing flushes at most 303
// characters per gzwrite. The buffer cannot seek.
//
// The buffer reads the file itself, with read(2), and inflates it with zlib's stream interface,
// delivering exactly what zlib's gzread delivers from the same bytes: a file that does not begin
// as a gzip member passes through unchanged; gzip members are read one after another, empty ones
// too; bytes after a member that do not begin another end the file quietly. A read interrupted by
// a signal is retried where it stopped, so interruptions, however often they come, change nothing
// of what a file or a pipe delivers.
//
// A read error (a corrupt gzip member, a truncated file, a failing device) is not the end of the
// file: the buffer writes one line on standard error naming the file and the reason, sets badbit
// on the stream it is bound to, and delivers nothing more of that file. As with gzread, what was
// read or decompressed into the current 16384-character block, and the current refill, before a
// fault (other than a member cut short by the end of the file) are not delivered.
class gzstreambuf : public std::streambuf
{
  public:
    gzstreambuf();
    ~gzstreambuf() override;
    // One owner per open file.
    gzstreambuf(const gzstreambuf&) = delete;
    gzstreambuf& operator=(const gzstreambuf&) = delete;

    // 1 while a file is open, else 0.
    int is_open() const { return mOpened; }

    // Opens name with the stream-library flags mode (in or out; ate, app and in with out are
    // refused, other flags ignored). Returns this, or null when refused, when a file is already
    // open (it stays open) or when the file cannot be opened. mMode keeps the flags of the last
    // call that got past the already-open check.
    gzstreambuf* open(const char* name, int mode);

    // Writes pending output and closes the file. Returns this when an open file was closed and
    // nothing failed, else null; the buffer counts as closed either way. As with gzclose, a read
    // file whose last gzip member was cut short by its end fails to close, and so does a failing
    // close(2).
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
    // The reading side of an open file (see the class comment).
    class Input;

    int flush_buffer();
    void ReportReadError();

    gzFile mFile = nullptr; // the file being written; null while reading
    char mBuffer[303];
    char mOpened = 0;
    int mMode = 0;
    bool mReadFailed = false;
    std::unique_ptr<Input> mInput; // the file being read; null while writing
    std::string mName;             // the name the open file was opened by, for the error line
    std::ios* mStream = nullptr;   // the stream bound to this buffer, if any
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
