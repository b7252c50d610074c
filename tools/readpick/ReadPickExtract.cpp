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
#include <memory>
#include <string_view>

char buffer[200000];

namespace {

// The longest line the line readers deliver; a longer one ends the reading after these bytes.
constexpr size_t kMaxLineLength = 299999;
// Bytes asked of the index file per read.
constexpr size_t kIndexChunk = 8 << 20;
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
// fetched from memory while the batch is parsed, so that its misses overlap.
class IndexBatch
{
  public:
    IndexBatch(IndexTable& table, Name2IdxMap& nameMap) : mTable(table), mNameMap(nameMap) {}

    // The line's name must stay readable until the next Flush.
    void Add(const char* line, size_t length)
    {
        Pending& pending = mPending[mCount++];
        IndexInfo info;
        ParseIndexLine(line, length, pending.mName, info);
        pending.mPosition = static_cast<int32_t>(mTable.size());
        mTable.push_back(info);
        pending.mHash = Name2IdxMap::Hash(pending.mName);
        mNameMap.Prefetch(pending.mHash);
        if (mCount == kBatch)
        {
            Flush();
        }
    }

    // Enters the pending lines into the map, in line order: the last line of a name wins.
    void Flush()
    {
        for (size_t i = 0; i < mCount; ++i)
        {
            mNameMap.Set(mPending[i].mName, mPending[i].mHash, mPending[i].mPosition);
        }
        mCount = 0;
    }

  private:
    static constexpr size_t kBatch = 16;
    struct Pending
    {
        std::string_view mName;
        uint64_t mHash;
        int32_t mPosition;
    };

    IndexTable& mTable;
    Name2IdxMap& mNameMap;
    Pending mPending[kBatch];
    size_t mCount = 0;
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

// pread(2) of exactly count bytes unless the file ends or fails first; returns the bytes read,
// or -1 on an error.
ssize_t ReadAt(int fd, char* to, size_t count, off_t offset)
{
    size_t done = 0;
    while (done < count)
    {
        const ssize_t n = pread(fd, to + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            return -1;
        }
        if (n == 0)
        {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// An output file opened for appending (created with mode 0664 less the umask), written through
// one buffer; every write and the close are checked.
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
        mFd = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0664);
        return mFd >= 0;
    }

    // Appends the bytes; false once anything could not be written.
    bool Write(const char* data, size_t count)
    {
        if (mUsed + count > kOutputChunk)
        {
            if (!Flush())
            {
                return false;
            }
            if (count > kOutputChunk)
            {
                return WriteAll(data, count);
            }
        }
        memcpy(mBuffer.get() + mUsed, data, count);
        mUsed += count;
        return true;
    }

    // Writes what is pending and closes the file; false when either failed.
    bool Close()
    {
        const bool flushed = Flush();
        const int closed = close(mFd);
        mFd = -1;
        return flushed && closed == 0;
    }

  private:
    bool Flush()
    {
        const bool ok = WriteAll(mBuffer.get(), mUsed);
        mUsed = 0;
        return ok;
    }

    bool WriteAll(const char* data, size_t count)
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
            data += n;
            count -= static_cast<size_t>(n);
        }
        return true;
    }

    int mFd = -1;
    std::unique_ptr<char[]> mBuffer;
    size_t mUsed = 0;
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
// one. Records that lie close together are fetched with one positioned read; a record larger than
// the buffer is copied in pieces. Only bytes read for the record at hand are ever written.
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
        if (end - start > static_cast<int64_t>(sizeof buffer))
        {
            return CopyInPieces(start, end, out);
        }
        if (start < mWindowStart || end > mWindowEnd)
        {
            Fill(i);
            if (end > mWindowEnd)
            {
                return CopyResult::ReadFailed;
            }
        }
        const char* from = buffer + (start - mWindowStart);
        const size_t count = static_cast<size_t>(end - start);
        if (!out.Write(from, count) || (from[count - 1] != '\n' && !out.Write("\n", 1)))
        {
            return CopyResult::WriteFailed;
        }
        return CopyResult::Copied;
    }

  private:
    bool Inside(const ReadInfo& record) const
    {
        return record.mStart >= 1 && record.mEnd >= record.mStart && record.mEnd <= mInputSize;
    }

    // Reads from record i's start through the end of the last following record that lies within
    // kReadAcrossGap of the bytes taken so far and still fits the buffer with them.
    void Fill(size_t i)
    {
        const int64_t start = mRecords[i].mStart - 1;
        int64_t end = mRecords[i].mEnd;
        for (size_t j = i + 1; j < mRecords.size(); ++j)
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
        const ssize_t got = ReadAt(mIn, buffer, static_cast<size_t>(end - start), start);
        mWindowStart = start;
        mWindowEnd = start + std::max<ssize_t>(got, 0);
    }

    CopyResult CopyInPieces(int64_t start, int64_t end, OutputFile& out)
    {
        mWindowStart = mWindowEnd = 0; // the buffer no longer holds the window
        char last = '\n';
        for (int64_t offset = start; offset < end;)
        {
            const size_t piece =
                static_cast<size_t>(std::min<int64_t>(end - offset, sizeof buffer));
            if (ReadAt(mIn, buffer, piece, offset) != static_cast<ssize_t>(piece))
            {
                return CopyResult::ReadFailed;
            }
            if (!out.Write(buffer, piece))
            {
                return CopyResult::WriteFailed;
            }
            last = buffer[piece - 1];
            offset += static_cast<int64_t>(piece);
        }
        if (last != '\n' && !out.Write("\n", 1))
        {
            return CopyResult::WriteFailed;
        }
        return CopyResult::Copied;
    }

    int mIn;
    int64_t mInputSize;
    const std::vector<ReadInfo>& mRecords;
    int64_t mWindowStart = 0; // buffer holds the file's bytes mWindowStart to mWindowEnd - 1
    int64_t mWindowEnd = 0;
};

void ReportSkipped(const std::string& input, const ReadInfo& record, const char* why)
{
    fflush(stdout);
    fprintf(stderr, "WARNING: record %s, skipped: file=%s start=%lld end=%lld\n", why,
            input.c_str(), static_cast<long long>(record.mStart),
            static_cast<long long>(record.mEnd));
}

// Appends the sorted records of one bin from the input file to the bin's output, printing the
// rest of the bin's progress line. Returns false when a record was skipped or the output failed.
bool ExtractBin(const std::string& input, const Bin& bin)
{
    const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
    {
        printf("%s open failed.\n", input.c_str());
        fputs("written.\n", stdout);
        return true;
    }
    struct stat status;
    const int64_t inputSize = fstat(in, &status) == 0 ? static_cast<int64_t>(status.st_size) : 0;

    const bool isQuality = input.find("qual") != std::string::npos;
    const std::string outName = OptOutRoot + bin.mName + (isQuality ? "_out.fa.qual" : "_out.fa");
    OutputFile out;
    if (!out.Open(outName))
    {
        close(in);
        printf("%s open failed.\n", outName.c_str());
        fputs("written.\n", stdout);
        return true;
    }

    bool allCopied = true;
    bool writeFailed = false;
    RecordCopier copier(in, inputSize, bin.mReadInfos);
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
            ReportSkipped(input, bin.mReadInfos[i], "could not be read");
            allCopied = false;
            break;
        case CopyResult::WriteFailed:
            writeFailed = true;
            break;
        }
    }
    close(in);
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

// Appends the records of the bin's names that the index holds to mReadInfos, in the bin's order
// (a name listed twice is found twice). The lookups go in batches whose slots are fetched
// together.
void LookUpBin(const Name2IdxMap& nameMap, const IndexTable& table, Bin& bin)
{
    constexpr size_t kBatch = 16;
    uint64_t hashes[kBatch];
    const std::vector<std::string>& names = bin.mReadNames;
    for (size_t first = 0; first < names.size(); first += kBatch)
    {
        const size_t count = std::min(kBatch, names.size() - first);
        for (size_t i = 0; i < count; ++i)
        {
            hashes[i] = Name2IdxMap::Hash(names[first + i]);
            nameMap.Prefetch(hashes[i]);
        }
        for (size_t i = 0; i < count; ++i)
        {
            const int32_t position = nameMap.Find(names[first + i], hashes[i]);
            if (position >= 0)
            {
                const IndexInfo& info = table[static_cast<size_t>(position)];
                bin.mReadInfos.push_back(ReadInfo{info.mStart, info.mEnd});
            }
        }
    }
}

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

bool LoadIndex(const std::string& indexName, IndexTable& table, Name2IdxMap& nameMap)
{
    IndexBatch batch(table, nameMap);
    const int fd = open(indexName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // The reader of a stream that failed to open still delivers one empty line.
        batch.Add("", 0);
        batch.Flush();
        return false;
    }
    struct stat status;
    const size_t fileSize = fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                                ? static_cast<size_t>(status.st_size)
                                : 0;
    bool reserved = false;

    // The buffer holds a whole chunk behind the longest partial line carried over.
    const size_t capacity = kIndexChunk + kMaxLineLength + 1;
    std::unique_ptr<char[]> chunk(new char[capacity]);
    size_t have = 0;
    size_t pos = 0;
    bool atEnd = false;
    for (;;)
    {
        const char* from = chunk.get() + pos;
        const size_t rest = have - pos;
        const char* newline = static_cast<const char*>(memchr(from, '\n', rest));
        if (newline)
        {
            const size_t length = static_cast<size_t>(newline - from);
            if (length > kMaxLineLength)
            {
                // An overlong line: its first part is processed and nothing after it is read.
                batch.Add(from, kMaxLineLength);
                break;
            }
            batch.Add(from, length);
            pos += length + 1;
            continue;
        }
        if (rest > kMaxLineLength)
        {
            batch.Add(from, kMaxLineLength);
            break;
        }
        if (atEnd)
        {
            // The last line without a newline, or the empty remainder after the final newline.
            batch.Add(from, rest);
            break;
        }
        batch.Flush(); // the names point into the bytes about to move
        memmove(chunk.get(), from, rest);
        have = rest;
        pos = 0;
        const ssize_t n = ReadSome(fd, chunk.get() + have, capacity - have);
        if (n <= 0)
        {
            atEnd = true; // end of input, or a failed read, which ends the reading the same way
            continue;
        }
        if (!reserved && fileSize > 0)
        {
            // Room for the whole index, estimated from its first chunk; the names take at most
            // the file's size, and untouched room costs no memory.
            const size_t lines =
                static_cast<size_t>(std::count(chunk.get(), chunk.get() + n, '\n'));
            const size_t estimate = fileSize / static_cast<size_t>(n) * (lines + 1) + lines + 16;
            table.reserve(estimate + estimate / 16);
            nameMap.Reserve(estimate, fileSize);
            reserved = true;
        }
        have += static_cast<size_t>(n);
    }
    batch.Flush();
    close(fd);
    return true;
}

int ExtractBins(const std::vector<std::string>& inputs)
{
    int status = 0;
    IndexTable table;
    Name2IdxMap nameMap;
    for (const std::string& input : inputs)
    {
        const std::string indexName = input + "_idx";
        printf("Hash %s...\t", indexName.c_str());
        fflush(stdout);
        if (!LoadIndex(indexName, table, nameMap))
        {
            printf("%s failed to open\n", indexName.c_str());
        }

        for (std::string& binFile : OptBinFileVec)
        {
            Bin bin;
            struct stat binStatus;
            if (stat(binFile.c_str(), &binStatus) == 0 && S_ISREG(binStatus.st_mode))
            {
                // Room for a large bin's names up front, guessed at one per 16 bytes of the file.
                bin.mReadNames.reserve(static_cast<size_t>(binStatus.st_size) / 16 + 16);
            }
            ReadFOF(binFile, bin.mReadNames);
            bin.mName = binFile;
            LookUpBin(nameMap, table, bin);
            const int count = static_cast<int>(bin.mReadInfos.size());
            printf("%d reads found ...", count);
            fflush(stdout);
            if (count > 0)
            {
                SortByStart(bin.mReadInfos);
                if (!ExtractBin(input, bin))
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
