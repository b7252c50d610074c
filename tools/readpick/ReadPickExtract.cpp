// Index loading and per-bin extraction of velmor-readpick.
#include "ReadPickExtract.h"

#include "ReadPickOptions.h"

#include "foundation/FileUtils.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string_view>

char buffer[200000];

namespace {

// The longest line the line readers deliver; a longer one ends the reading after these bytes.
constexpr size_t kMaxLineLength = 299999;
// Bytes asked of the index file per read.
constexpr size_t kIndexChunk = 1 << 20;
// Bytes an output collects before it is written.
constexpr size_t kOutputChunk = 1 << 20;

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Scans the next integer of [p, end) as GetNextInteger does (the first digit run, negated when a
// '-' stands directly before it; lineStart bounds that look back), without its 32-bit clamp:
// a run beyond the 64-bit range gives INT64_MAX. p moves past the run; it becomes end (nothing
// more to scan) when no run is there.
int64_t ScanInteger64(const char* lineStart, const char*& p, const char* end)
{
    while (p < end && !IsDigit(*p))
    {
        ++p;
    }
    if (p == end)
    {
        return 0;
    }
    const bool negative = p > lineStart && p[-1] == '-';
    int64_t value = 0;
    for (; p < end && IsDigit(*p); ++p)
    {
        const int digit = *p - '0';
        if (value > (INT64_MAX - digit) / 10)
        {
            value = INT64_MAX;
        }
        else
        {
            value = value * 10 + digit;
        }
    }
    return negative ? -value : value;
}

// Takes one index line apart: the name as GetNextWSDelimitedString gives it from position 0,
// then the two numbers after it. The line ends at its first NUL byte, as a delivered line does.
void ParseIndexLine(const char* line, size_t length, std::string_view& name, IndexInfo& info)
{
    const char* nul = static_cast<const char*>(memchr(line, '\0', length));
    const char* end = nul ? nul : line + length;
    const char* p = line;
    while (p < end && IsWhiteSpace(*p))
    {
        ++p;
    }
    const char* nameStart = p;
    while (p < end && !IsWhiteSpace(*p))
    {
        ++p;
    }
    name = std::string_view(nameStart, static_cast<size_t>(p - nameStart));
    info.mStart = 0;
    info.mEnd = 0;
    if (p == end)
    {
        return; // the name ends the line: no numbers follow
    }
    ++p; // the whitespace that ends the name is consumed with it
    info.mStart = ScanInteger64(line, p, end);
    info.mEnd = ScanInteger64(line, p, end);
}

// Adds index lines to the table and the map in batches: the map's slots for a whole batch are
// fetched from memory while the batch is parsed, so that its misses overlap. A line without a
// name is not kept: no bin name is empty, so it could never be found. Every named line counts
// towards the most entries an index may have, also where only wanted names are kept.
class IndexBatch
{
  public:
    IndexBatch(IndexTable& table, Name2IdxMap& nameMap, size_t maxEntries, IndexKeep keep)
        : mTable(table), mNameMap(nameMap), mMaxEntries(maxEntries), mKeep(keep)
    {}

    // The line's name must stay readable until the next Flush. False, and nothing added, when the
    // index already had the most entries an index may have.
    bool Add(const char* line, size_t length)
    {
        Pending& pending = mPending[mCount];
        ParseIndexLine(line, length, pending.mName, pending.mInfo);
        if (pending.mName.empty())
        {
            return true;
        }
        if (mLines >= mMaxEntries)
        {
            return false;
        }
        ++mLines;
        ++mCount;
        pending.mHash = Name2IdxMap::Hash(pending.mName);
        mNameMap.Prefetch(pending.mHash);
        if (mCount == kBatch)
        {
            Flush();
        }
        return true;
    }

    // Enters the pending lines, in line order: the last line of a name wins. Keeping only wanted
    // names, a line of a name the map lacks is dropped, and a later line of a kept name takes the
    // place of the earlier one.
    void Flush()
    {
        for (size_t i = 0; i < mCount; ++i)
        {
            mNameMap.PrefetchName(mPending[i].mHash);
        }
        for (size_t i = 0; i < mCount; ++i)
        {
            const Pending& pending = mPending[i];
            if (mKeep == IndexKeep::Every)
            {
                mNameMap.Set(pending.mName, pending.mHash, static_cast<int32_t>(mTable.size()));
                mTable.push_back(pending.mInfo);
                continue;
            }
            int32_t* position = mNameMap.Position(pending.mName, pending.mHash);
            if (position == nullptr)
            {
                continue;
            }
            if (*position < 0)
            {
                *position = static_cast<int32_t>(mTable.size());
                mTable.push_back(pending.mInfo);
            }
            else
            {
                mTable[static_cast<size_t>(*position)] = pending.mInfo;
            }
        }
        mCount = 0;
    }

  private:
    static constexpr size_t kBatch = 16;
    struct Pending
    {
        std::string_view mName;
        uint64_t mHash;
        IndexInfo mInfo;
    };

    IndexTable& mTable;
    Name2IdxMap& mNameMap;
    size_t mMaxEntries;
    IndexKeep mKeep;
    Pending mPending[kBatch];
    size_t mCount = 0;
    size_t mLines = 0; // named lines so far
};

// read(2) that retries when interrupted.
ssize_t ReadSome(int fd, char* to, size_t count)
{
    ssize_t n;
    do
    {
        n = read(fd, to, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

// pread(2) of count bytes: returns the bytes read before the file ended or a read failed; error
// is then 0 (the end, or all read) or the failed read's errno.
size_t ReadAt(int fd, char* to, size_t count, int64_t offset, int& error)
{
    size_t done = 0;
    error = 0;
    while (done < count)
    {
        const ssize_t n = pread(fd, to + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            error = errno;
            break;
        }
        if (n == 0)
        {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// An output file opened for appending (created with mode 0664 less the umask), written through
// one buffer; every write and the close are checked. Bytes go in as records: a record goes out
// whole or not at all. The buffer is written only at record boundaries, each time with one
// write, so that runs appending to one file at the same time interleave only whole records. A
// record larger than the buffer is written in pieces as it comes.
class OutputFile
{
  public:
    OutputFile() : mBuffer(new char[kOutputChunk]) {}
    ~OutputFile()
    {
        if (mFd >= 0)
        {
            close(mFd);
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open(const std::string& name)
    {
        mName = name;
        mFd = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0664);
        return mFd >= 0;
    }

    int Descriptor() const { return mFd; }

    // Starts a record: what Append gives from here on is the record's.
    void BeginRecord()
    {
        mRecordStart = mUsed;
        mDirect = false;
    }

    // Appends bytes to the record; false once anything could not be written.
    bool Append(const char* data, size_t count)
    {
        if (mDirect)
        {
            return WriteSpan(data, count);
        }
        if (mUsed + count <= kOutputChunk)
        {
            memcpy(mBuffer.get() + mUsed, data, count);
            mUsed += count;
            return true;
        }
        // The whole records before this one go out; the record moves to the buffer's front.
        if (!WriteWhole(mBuffer.get(), mRecordStart))
        {
            mUsed = 0;
            mRecordStart = 0;
            return false;
        }
        const size_t held = mUsed - mRecordStart;
        memmove(mBuffer.get(), mBuffer.get() + mRecordStart, held);
        mUsed = held;
        mRecordStart = 0;
        if (held + count <= kOutputChunk)
        {
            memcpy(mBuffer.get() + mUsed, data, count);
            mUsed += count;
            return true;
        }
        // Larger than the buffer: written as it comes, and taken back if it cannot be finished.
        mDirect = true;
        mSpanStarted = false;
        mUsed = 0;
        return WriteSpan(mBuffer.get(), held) && WriteSpan(data, count);
    }

    // The record is complete.
    void EndRecord() { mDirect = false; }

    // Takes back what the record appended. A record larger than the buffer is cut off the file
    // again unless another writer appended after its first piece; false then.
    bool AbortRecord()
    {
        if (!mDirect)
        {
            mUsed = mRecordStart;
            return true;
        }
        mDirect = false;
        return UndoSpan();
    }

    // Writes what is pending and closes the file; false when either failed.
    bool Close()
    {
        const bool flushed = WriteWhole(mBuffer.get(), mUsed);
        mUsed = 0;
        const int closed = close(mFd);
        mFd = -1;
        return flushed && closed == 0;
    }

  private:
    // Writes whole records; when the write fails midway, what it wrote is taken back.
    bool WriteWhole(const char* data, size_t count)
    {
        mSpanStarted = false;
        if (WriteSpan(data, count))
        {
            return true;
        }
        UndoSpan();
        return false;
    }

    // Writes bytes that belong to the span begun when mSpanStarted was last cleared, keeping
    // where the span begins in the file and whether it still lies there unbroken.
    bool WriteSpan(const char* data, size_t count)
    {
        while (count > 0)
        {
            const ssize_t n = write(mFd, data, count);
            if (n < 0 && errno == EINTR)
            {
                continue;
            }
            if (n <= 0)
            {
                return false;
            }
            // With O_APPEND the write lands at the end; the offset then stands right after it.
            const off_t after = lseek(mFd, 0, SEEK_CUR);
            if (!mSpanStarted)
            {
                mSpanStarted = true;
                mSpanStart = after - n;
                mSpanUnbroken = after >= n;
            }
            else if (after - n != mSpanEnd)
            {
                mSpanUnbroken = false; // another writer appended in between
            }
            mSpanEnd = after;
            data += n;
            count -= static_cast<size_t>(n);
        }
        return true;
    }

    // Cuts the span off the file when it is still the file's end; false when it is not.
    bool UndoSpan()
    {
        if (!mSpanStarted)
        {
            return true;
        }
        mSpanStarted = false;
        struct stat status;
        if (!mSpanUnbroken || fstat(mFd, &status) != 0 || status.st_size != mSpanEnd)
        {
            return false;
        }
        return ftruncate(mFd, mSpanStart) == 0;
    }

    std::string mName;
    int mFd = -1;
    std::unique_ptr<char[]> mBuffer;
    size_t mUsed = 0;
    size_t mRecordStart = 0; // where the record being appended begins in the buffer
    bool mDirect = false;    // the record is larger than the buffer and written as it comes
    bool mSpanStarted = false;
    bool mSpanUnbroken = false;
    off_t mSpanStart = 0;
    off_t mSpanEnd = 0;
};

// Bytes between two records of a bin that a read of both together may take in: cheaper to copy
// than another system call.
constexpr int64_t kReadAcrossGap = 32 << 10;

enum class CopyResult
{
    Copied,
    Outside,
    ReadFailed,
    WriteFailed
};

// Copies the records of one bin, sorted by start, from one input file through buffer. A record is
// bytes start - 1 to end - 1 of the file; a newline is added after its last byte when that is not
// one. Records that lie close together are fetched with one positioned read; when such a read
// fails, the records it was to fetch are read one by one, so that only those holding unreadable
// bytes are lost. A record larger than the buffer is copied in pieces. A record that cannot be
// read whole leaves nothing in the output; only bytes read for the record at hand are written.
class RecordCopier
{
  public:
    RecordCopier(int in, int64_t inputSize, const std::vector<ReadInfo>& records)
        : mIn(in), mInputSize(inputSize), mRecords(records)
    {}

    CopyResult Copy(size_t i, OutputFile& out)
    {
        const ReadInfo& record = mRecords[i];
        if (!Inside(record))
        {
            return CopyResult::Outside;
        }
        const int64_t start = record.mStart - 1;
        const int64_t end = record.mEnd;
        out.BeginRecord();
        if (end - start > static_cast<int64_t>(sizeof buffer))
        {
            return CopyInPieces(start, end, out);
        }
        if (start < mWindowStart || end > mWindowEnd)
        {
            const int64_t reach = Fill(i, start >= mSingleUntil);
            if (end > mWindowEnd && reach > end)
            {
                // The joined read failed: read the records it was to fetch one by one.
                mSingleUntil = reach;
                Fill(i, false);
            }
            if (end > mWindowEnd)
            {
                return CopyResult::ReadFailed;
            }
        }
        const char* from = buffer + (start - mWindowStart);
        const size_t count = static_cast<size_t>(end - start);
        if (!out.Append(from, count) || (from[count - 1] != '\n' && !out.Append("\n", 1)))
        {
            return Abort(out, CopyResult::WriteFailed);
        }
        out.EndRecord();
        return CopyResult::Copied;
    }

    // The reason of the last failed read: the system's, or 0 when the file ended before the
    // record (it shrank after it was measured).
    int ReadError() const { return mReadError; }

  private:
    bool Inside(const ReadInfo& record) const
    {
        return record.mStart >= 1 && record.mEnd >= record.mStart && record.mEnd <= mInputSize;
    }

    // Reads from record i's start through its end or, when join is set, through the end of the
    // last following record that lies within kReadAcrossGap of the bytes taken so far and still
    // fits the buffer with them. The window then holds what was read. Returns the end of the
    // range asked for.
    int64_t Fill(size_t i, bool join)
    {
        const int64_t start = mRecords[i].mStart - 1;
        int64_t end = mRecords[i].mEnd;
        for (size_t j = i + 1; join && j < mRecords.size(); ++j)
        {
            const ReadInfo& next = mRecords[j];
            if (!Inside(next))
            {
                continue;
            }
            if (next.mStart - 1 > end + kReadAcrossGap ||
                next.mEnd - start > static_cast<int64_t>(sizeof buffer))
            {
                break;
            }
            end = std::max(end, next.mEnd);
        }
        const size_t got = ReadAt(mIn, buffer, static_cast<size_t>(end - start), start, mReadError);
        mWindowStart = start;
        mWindowEnd = start + static_cast<int64_t>(got);
        return end;
    }

    CopyResult CopyInPieces(int64_t start, int64_t end, OutputFile& out)
    {
        mWindowStart = mWindowEnd = 0; // the buffer no longer holds the window
        char last = '\n';
        for (int64_t offset = start; offset < end;)
        {
            const size_t piece =
                static_cast<size_t>(std::min<int64_t>(end - offset, sizeof buffer));
            if (ReadAt(mIn, buffer, piece, offset, mReadError) != piece)
            {
                return Abort(out, CopyResult::ReadFailed);
            }
            if (!out.Append(buffer, piece))
            {
                return Abort(out, CopyResult::WriteFailed);
            }
            last = buffer[piece - 1];
            offset += static_cast<int64_t>(piece);
        }
        if (last != '\n' && !out.Append("\n", 1))
        {
            return Abort(out, CopyResult::WriteFailed);
        }
        out.EndRecord();
        return CopyResult::Copied;
    }

    CopyResult Abort(OutputFile& out, CopyResult result)
    {
        mUndone = out.AbortRecord();
        return result;
    }

  public:
    // False after a failed record whose first pieces could not be taken back out of the output.
    bool Undone() const { return mUndone; }

  private:
    int mIn;
    int64_t mInputSize;
    const std::vector<ReadInfo>& mRecords;
    int64_t mWindowStart = 0; // buffer holds the file's bytes mWindowStart to mWindowEnd - 1
    int64_t mWindowEnd = 0;
    int64_t mSingleUntil = 0; // records starting before this are read one by one
    int mReadError = 0;
    bool mUndone = true;
};

void ReportSkipped(const std::string& input, const ReadInfo& record, const std::string& why)
{
    fflush(stdout);
    fprintf(stderr, "WARNING: record %s, skipped: file=%s start=%lld end=%lld\n", why.c_str(),
            input.c_str(), static_cast<long long>(record.mStart),
            static_cast<long long>(record.mEnd));
}

// An open file descriptor that is closed when it goes.
class Descriptor
{
  public:
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor()
    {
        if (mFd >= 0)
        {
            close(mFd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return mFd; }

  private:
    int mFd;
};

// Opens name for reading; -1 when it cannot be opened, a directory included.
int OpenForReading(const std::string& name)
{
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode))
    {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

// A file by device and inode.
struct FileIdentity
{
    dev_t mDevice;
    ino_t mInode;
    bool operator<(const FileIdentity& other) const
    {
        return mDevice != other.mDevice ? mDevice < other.mDevice : mInode < other.mInode;
    }
};

// Input files by identity, with their names in the input list.
using InputFiles = std::map<FileIdentity, std::string>;

void AddIdentity(const struct stat& status, const std::string& name, InputFiles& files)
{
    files.emplace(FileIdentity{status.st_dev, status.st_ino}, name);
}

// The name of the input that the open file fd is, or nullptr.
const std::string* InputOf(int fd, const InputFiles& inputs)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
    {
        return nullptr;
    }
    const auto found = inputs.find(FileIdentity{status.st_dev, status.st_ino});
    return found == inputs.end() ? nullptr : &found->second;
}

// The inputs of the list that exist now.
InputFiles IdentifyInputs(const std::vector<std::string>& names)
{
    InputFiles inputs;
    for (const std::string& name : names)
    {
        struct stat status;
        if (stat(name.c_str(), &status) == 0)
        {
            AddIdentity(status, name, inputs);
        }
    }
    return inputs;
}

// True when the output rule takes name for a quality file: its own name, after the last '/',
// holds "qual".
bool IsQualityName(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return name.find("qual", slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

std::string ReadFailureReason(int error)
{
    return std::string("could not be read (") +
           (error != 0 ? strerror(error) : "the file ended before it") + ")";
}

// Appends the sorted records of one bin from the input file to the bin's output, printing the
// rest of the bin's progress line. Returns false when the input or the output could not be
// opened, the output is an input, a record was skipped or the output could not be written.
bool ExtractBin(const std::string& input, const Bin& bin, const InputFiles& inputs)
{
    const Descriptor in(OpenForReading(input));
    if (in.Get() < 0)
    {
        printf("%s open failed.\n", input.c_str());
        fputs("written.\n", stdout);
        return false;
    }
    struct stat status;
    InputFiles current;
    int64_t inputSize = 0;
    if (fstat(in.Get(), &status) == 0)
    {
        inputSize = static_cast<int64_t>(status.st_size);
        AddIdentity(status, input, current);
    }

    const std::string outName =
        OptOutRoot + bin.mName + (IsQualityName(input) ? "_out.fa.qual" : "_out.fa");
    OutputFile out;
    if (!out.Open(outName))
    {
        printf("%s open failed.\n", outName.c_str());
        fputs("written.\n", stdout);
        return false;
    }
    // Appending to an input would change what is being read: such an output gets nothing.
    const std::string* same = InputOf(out.Descriptor(), current);
    if (same == nullptr)
    {
        same = InputOf(out.Descriptor(), inputs);
    }
    if (same != nullptr)
    {
        fflush(stdout);
        fprintf(stderr, "ERROR: %s is the input file %s; nothing appended to it\n", outName.c_str(),
                same->c_str());
        out.Close();
        fputs("written.\n", stdout);
        return false;
    }

    bool allCopied = true;
    bool writeFailed = false;
    RecordCopier copier(in.Get(), inputSize, bin.mReadInfos);
    for (size_t i = 0; i < bin.mReadInfos.size() && !writeFailed; ++i)
    {
        switch (copier.Copy(i, out))
        {
        case CopyResult::Copied:
            break;
        case CopyResult::Outside:
            ReportSkipped(input, bin.mReadInfos[i], "outside its input file");
            allCopied = false;
            break;
        case CopyResult::ReadFailed:
            ReportSkipped(input, bin.mReadInfos[i], ReadFailureReason(copier.ReadError()));
            if (!copier.Undone())
            {
                fprintf(stderr,
                        "ERROR: %s keeps the first part of that record: another run appended "
                        "to it meanwhile\n",
                        outName.c_str());
            }
            allCopied = false;
            break;
        case CopyResult::WriteFailed:
            writeFailed = true;
            break;
        }
    }
    if (!out.Close())
    {
        writeFailed = true;
    }
    if (writeFailed)
    {
        printf("%s write failed.\n", outName.c_str());
        return false;
    }
    fputs("written.\n", stdout);
    return allCopied;
}

// Hands names to use(name, hash), in the order they came, in batches whose map slots, and then
// the names those slots hold, are fetched together so that their misses overlap. A name is
// copied in: the line it came from is reused.
constexpr size_t kNameBatch = 16;

template <typename Use> class NameBatch
{
  public:
    NameBatch(const Name2IdxMap& nameMap, Use use) : mNameMap(nameMap), mUse(use) {}

    // True when the name completed a batch, which has been handed on.
    bool Add(const std::string& name)
    {
        mNames[mCount].assign(name);
        mHashes[mCount] = Name2IdxMap::Hash(name);
        mNameMap.Prefetch(mHashes[mCount]);
        if (++mCount < kNameBatch)
        {
            return false;
        }
        Flush();
        return true;
    }

    void Flush()
    {
        for (size_t i = 0; i < mCount; ++i)
        {
            mNameMap.PrefetchName(mHashes[i]);
        }
        for (size_t i = 0; i < mCount; ++i)
        {
            mUse(std::string_view(mNames[i]), mHashes[i]);
        }
        mCount = 0;
    }

  private:
    const Name2IdxMap& mNameMap;
    Use mUse;
    std::string mNames[kNameBatch];
    uint64_t mHashes[kNameBatch];
    size_t mCount = 0;
};

// The records of a bin's names, looked up in batches (see NameBatch); the index entries found are
// fetched together before they are copied out.
class BinLookUp
{
  public:
    BinLookUp(const Name2IdxMap& nameMap, const IndexTable& table, std::vector<ReadInfo>& found)
        : mTable(table), mFound(found), mBatch(nameMap, Finder{nameMap, table, mPositions, mCount})
    {}

    void Add(const std::string& name)
    {
        if (mBatch.Add(name))
        {
            Append();
        }
    }

    // Appends the records of the names given so far, in their order.
    void Flush()
    {
        mBatch.Flush();
        Append();
    }

  private:
    // Appends the records of the batch just looked up.
    void Append()
    {
        for (size_t i = 0; i < mCount; ++i)
        {
            const IndexInfo& info = mTable[static_cast<size_t>(mPositions[i])];
            mFound.push_back(ReadInfo{info.mStart, info.mEnd});
        }
        mCount = 0;
    }

    struct Finder
    {
        const Name2IdxMap& mNameMap;
        const IndexTable& mTable;
        int32_t* mPositions;
        size_t& mCount;
        void operator()(std::string_view name, uint64_t hash) const
        {
            const int32_t position = mNameMap.Find(name, hash);
            if (position >= 0)
            {
                __builtin_prefetch(&mTable[static_cast<size_t>(position)]);
                mPositions[mCount++] = position;
            }
        }
    };

    const IndexTable& mTable;
    std::vector<ReadInfo>& mFound;
    int32_t mPositions[kNameBatch];
    size_t mCount = 0;
    NameBatch<Finder> mBatch;
};

// Sorts the records by readInfoCmp, keeping the bin's order among equal starts (as a stable sort
// does). Large bins go through an LSD radix sort on the start, 16 bits a pass, skipping the digits
// that no two records differ in; the sign bit is flipped so that the order stays signed.
void SortByStart(std::vector<ReadInfo>& records)
{
    if (records.size() < 1024)
    {
        std::stable_sort(records.begin(), records.end(), readInfoCmp);
        return;
    }
    const auto key = [](const ReadInfo& r) {
        return static_cast<uint64_t>(r.mStart) ^ (uint64_t{1} << 63);
    };
    uint64_t differing = 0;
    for (const ReadInfo& r : records)
    {
        differing |= key(r) ^ key(records[0]);
    }
    std::vector<ReadInfo> other(records.size());
    std::vector<size_t> next(size_t{1} << 16);
    for (int shift = 0; shift < 64; shift += 16)
    {
        if (((differing >> shift) & 0xFFFF) == 0)
        {
            continue;
        }
        std::fill(next.begin(), next.end(), 0);
        for (const ReadInfo& r : records)
        {
            ++next[(key(r) >> shift) & 0xFFFF];
        }
        size_t position = 0;
        for (size_t& slot : next)
        {
            const size_t count = slot;
            slot = position;
            position += count;
        }
        for (const ReadInfo& r : records)
        {
            other[next[(key(r) >> shift) & 0xFFFF]++] = r;
        }
        records.swap(other);
    }
}

} // namespace

bool readInfoCmp(const ReadInfo& a, const ReadInfo& b)
{
    return a.mStart < b.mStart;
}

IndexLoad LoadIndex(const std::string& indexName, IndexTable& table, Name2IdxMap& nameMap,
                    size_t maxEntries, IndexKeep keep)
{
    IndexBatch batch(table, nameMap, maxEntries, keep);
    const Descriptor index(OpenForReading(indexName));
    if (index.Get() < 0)
    {
        return IndexLoad::NotOpened;
    }
    const int fd = index.Get();
    struct stat status;
    const size_t fileSize = fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                                ? static_cast<size_t>(status.st_size)
                                : 0;
    // Keeping wanted names only, the table takes at most one entry per name of the map; the room
    // is taken up front (the big table's pages are mapped as they are first touched). Otherwise
    // the room is guessed from the first chunk.
    bool reserved = keep == IndexKeep::Wanted;
    if (reserved)
    {
        try
        {
            table.reserve(nameMap.Size());
        }
        catch (const std::bad_alloc&)
        {}
    }
    size_t consumed = 0; // bytes of the file whose lines have been processed

    // The buffer holds a whole chunk behind the longest partial line carried over.
    const size_t capacity = kIndexChunk + kMaxLineLength + 1;
    std::unique_ptr<char[]> chunk(new char[capacity]);
    size_t have = 0;
    size_t pos = 0;
    bool atEnd = false;
    IndexLoad result = IndexLoad::Loaded;
    for (;;)
    {
        const char* from = chunk.get() + pos;
        const size_t rest = have - pos;
        const char* newline = static_cast<const char*>(memchr(from, '\n', rest));
        size_t length = newline ? static_cast<size_t>(newline - from) : rest;
        bool last = false;
        if (length > kMaxLineLength)
        {
            // An overlong line: its first part is processed and nothing after it is read.
            length = kMaxLineLength;
            last = true;
            result = IndexLoad::LineTooLong;
        }
        else if (!newline && !atEnd)
        {
            // A partial line: read on behind it. The room for the whole index is estimated once
            // the first chunk's lines are in: their entries and name bytes scaled to the file's
            // size, and never more than a file of that size can hold (every kept line takes a
            // name character and a newline). The room is only a guess: without it, the table and
            // the map grow as they go.
            batch.Flush(); // the names point into the bytes about to move
            if (!reserved && consumed > 0 && fileSize > consumed)
            {
                reserved = true;
                const size_t scale = fileSize / consumed + 1;
                const size_t entries =
                    std::min(table.size() * scale + table.size() / 16 + 16, fileSize / 2 + 1);
                const size_t nameBytes = std::min(nameMap.NameBytes() * scale, fileSize);
                try
                {
                    table.reserve(entries);
                    nameMap.Reserve(entries, nameBytes);
                }
                catch (const std::bad_alloc&)
                {}
            }
            memmove(chunk.get(), from, rest);
            have = rest;
            pos = 0;
            const ssize_t n = ReadSome(fd, chunk.get() + have, capacity - have);
            if (n < 0)
            {
                // The line that the error cut short is not used.
                ReportReadFailure(indexName, errno);
                result = IndexLoad::ReadFailed;
                break;
            }
            if (n == 0)
            {
                atEnd = true; // the last line without a newline, or the empty remainder
            }
            have += static_cast<size_t>(n);
            continue;
        }
        else if (!newline)
        {
            last = true; // the last line without a newline, or the empty remainder
        }
        if (!batch.Add(from, length))
        {
            result = IndexLoad::TooManyLines;
            break;
        }
        if (last)
        {
            break;
        }
        pos += length + 1;
        consumed += length + 1;
    }
    batch.Flush();
    if (result == IndexLoad::LineTooLong)
    {
        ReportLineTooLong(indexName);
    }
    if (result == IndexLoad::TooManyLines)
    {
        fflush(stdout);
        fprintf(stderr, "ERROR: %s holds more than %zu records; it is not used\n",
                indexName.c_str(), maxEntries);
        table.clear();
        nameMap.Clear();
    }
    return result;
}

namespace {

// Loads the index of one input file, printing its part of the progress line; used tells whether
// the index was opened and loaded, whole or in part. A failure to allocate ends the run. False when
// the index could not be read whole.
bool LoadInputIndex(const std::string& indexName, IndexTable& table, Name2IdxMap& nameMap,
                    IndexKeep keep, bool& used)
{
    IndexLoad load = IndexLoad::Loaded;
    try
    {
        load = LoadIndex(indexName, table, nameMap, kMaxIndexEntries, keep);
    }
    catch (const std::bad_alloc&)
    {
        fflush(stdout);
        fprintf(stderr, "ERROR: not enough memory to load the index %s\n", indexName.c_str());
        exit(1);
    }
    used = load != IndexLoad::NotOpened && load != IndexLoad::TooManyLines;
    if (load == IndexLoad::NotOpened)
    {
        printf("%s failed to open\n", indexName.c_str());
    }
    return load == IndexLoad::Loaded;
}

// Reads the names of the bin file binFile, reporting what ReadFOF reports, and appends the record
// of each name that the index holds to the bin's mReadInfos, in the bin's order (a name listed
// twice is found twice). A failure to allocate ends the run. False when the bin file could not
// be read whole.
bool ReadBin(const std::string& binFile, const Name2IdxMap& nameMap, const IndexTable& table,
             Bin& bin)
{
    try
    {
        bin.mName = binFile;
        BinLookUp lookUp(nameMap, table, bin.mReadInfos);
        const bool whole = ForEachFOFEntry(binFile, [&](std::string& name) { lookUp.Add(name); });
        lookUp.Flush();
        return whole;
    }
    catch (const std::bad_alloc&)
    {
        fflush(stdout);
        fprintf(stderr, "ERROR: not enough memory to read the bin %s\n", binFile.c_str());
        exit(1);
    }
}

// The path by which a file is compared with the others: absolute, with every link of the part of
// it that exists resolved.
std::string ComparablePath(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    const std::filesystem::path path = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal().string() : path.string();
}

// True when name is a symbolic link to nothing (yet): appending through it creates its target,
// and reading through it works once something has.
bool IsLinkToNothing(const std::string& name)
{
    struct stat status;
    return stat(name.c_str(), &status) != 0 && lstat(name.c_str(), &status) == 0 &&
           S_ISLNK(status.st_mode);
}

// True when reading the bins once more, bin by bin while this input's records are appended to the
// outputs, may give names that reading them now does not: a bin that is not a plain file (a pipe
// gives its names once) or one that is an output of this input, also one that a link to nothing
// may turn out to be once the run has created a file.
bool BinsMayChange(const std::string& input)
{
    const std::string suffix = IsQualityName(input) ? "_out.fa.qual" : "_out.fa";
    std::set<std::string> outputPaths;
    InputFiles outputs;
    for (const std::string& binFile : OptBinFileVec)
    {
        const std::string output = OptOutRoot + binFile + suffix;
        outputPaths.insert(ComparablePath(output));
        struct stat status;
        if (stat(output.c_str(), &status) == 0)
        {
            AddIdentity(status, output, outputs);
        }
        else if (IsLinkToNothing(output))
        {
            return true;
        }
    }
    for (const std::string& binFile : OptBinFileVec)
    {
        struct stat status;
        if (stat(binFile.c_str(), &status) == 0)
        {
            if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
            {
                return true; // a directory cannot be read as a list; other kinds may read once
            }
            if (outputs.count(FileIdentity{status.st_dev, status.st_ino}) != 0)
            {
                return true;
            }
        }
        else if (IsLinkToNothing(binFile))
        {
            return true;
        }
        if (outputPaths.count(ComparablePath(binFile)) != 0)
        {
            return true;
        }
    }
    return false;
}

// Enters the names of every bin into nameMap as wanted names, reading the bins without a word
// (the reading that tells comes later, bin by bin, where it always did), so that the index keeps
// only their lines; namesPerBin gets the number of names of each bin, duplicates counted. Room is
// made for expectedNames names (those of the input before). Returns IndexKeep::Every, wanting
// nothing and counting nothing, when a bin may give other names when it is read again (see
// BinsMayChange): the whole index is kept then. A failure to allocate ends the run.
IndexKeep WantBinNames(const std::string& input, size_t expectedNames, Name2IdxMap& nameMap,
                       std::vector<size_t>& namesPerBin)
{
    namesPerBin.clear();
    if (BinsMayChange(input))
    {
        return IndexKeep::Every;
    }
    // Room for the names up front: they are at most the bins' bytes (the arena's pages are mapped
    // as they are first touched). A guess that cannot be had is done without.
    size_t binBytes = 0;
    for (const std::string& binFile : OptBinFileVec)
    {
        struct stat status;
        if (stat(binFile.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        {
            binBytes += static_cast<size_t>(status.st_size);
        }
    }
    try
    {
        nameMap.Reserve(expectedNames, binBytes);
    }
    catch (const std::bad_alloc&)
    {}
    namesPerBin.assign(OptBinFileVec.size(), 0);
    NameBatch want(nameMap,
                   [&](std::string_view name, uint64_t hash) { nameMap.Want(name, hash); });
    for (size_t b = 0; b < OptBinFileVec.size(); ++b)
    {
        try
        {
            ForEachFOFEntry(
                OptBinFileVec[b],
                [&](std::string& name) {
                    want.Add(name);
                    ++namesPerBin[b];
                },
                LinesReport::Quiet);
            want.Flush();
        }
        catch (const std::bad_alloc&)
        {
            fflush(stdout);
            fprintf(stderr, "ERROR: not enough memory to read the bin %s\n",
                    OptBinFileVec[b].c_str());
            exit(1);
        }
    }
    return IndexKeep::Wanted;
}

} // namespace

int ExtractBins(const std::vector<std::string>& inputs)
{
    int status = 0;
    IndexTable table;
    Name2IdxMap nameMap;
    std::vector<size_t> namesPerBin;
    size_t wantedBefore = 0; // the wanted names of the input before
    const InputFiles identities = IdentifyInputs(inputs);
    InputFiles readInputs; // the inputs whose index has been read, by identity
    for (const std::string& input : inputs)
    {
        // A file listed again, by its name or another (a quality file found beside its FASTA
        // file and also listed itself, a link), would have its records appended once more. A
        // name that cannot be looked at (stat) is used as it always was.
        struct stat inputStatus;
        const bool identified = stat(input.c_str(), &inputStatus) == 0;
        if (identified &&
            readInputs.count(FileIdentity{inputStatus.st_dev, inputStatus.st_ino}) != 0)
        {
            printf("%s was already read in this run; skipped\n", input.c_str());
            continue;
        }
        const std::string indexName = input + "_idx";
        printf("Hash %s...\t", indexName.c_str());
        fflush(stdout);
        const IndexKeep keep = WantBinNames(input, wantedBefore, nameMap, namesPerBin);
        if (keep == IndexKeep::Wanted)
        {
            wantedBefore = nameMap.Size();
        }
        bool indexUsed = false;
        if (!LoadInputIndex(indexName, table, nameMap, keep, indexUsed))
        {
            status = 1;
        }
        if (identified && indexUsed)
        {
            // Its records are found from here on; a file whose index gave nothing gave none.
            AddIdentity(inputStatus, input, readInputs);
        }

        for (size_t b = 0; b < OptBinFileVec.size(); ++b)
        {
            const std::string& binFile = OptBinFileVec[b];
            Bin bin;
            if (b < namesPerBin.size())
            {
                // Room for every name to be found; pages are mapped only as records fill them.
                try
                {
                    bin.mReadInfos.reserve(namesPerBin[b]);
                }
                catch (const std::bad_alloc&)
                {}
            }
            if (!ReadBin(binFile, nameMap, table, bin))
            {
                status = 1;
            }
            if (b + 1 == OptBinFileVec.size())
            {
                // The input's last bin has been looked up: the index goes before the sort and the
                // copy take their room.
                IndexTable().swap(table);
                nameMap.Release();
            }
            const size_t count = bin.mReadInfos.size();
            printf("%zu reads found ...", count);
            fflush(stdout);
            if (count > 0)
            {
                SortByStart(bin.mReadInfos);
                if (!ExtractBin(input, bin, identities))
                {
                    status = 1;
                }
            }
            else
            {
                fputs("written.\n", stdout);
            }
        }
        table.clear();
        nameMap.Clear();
    }
    return status;
}
