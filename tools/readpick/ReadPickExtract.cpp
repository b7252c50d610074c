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

void AddIndexLine(const char* line, size_t length, std::vector<IndexInfo>& table,
                  Name2IdxMap& nameMap, std::string& key)
{
    std::string_view name;
    IndexInfo info;
    ParseIndexLine(line, length, name, info);
    const int k = static_cast<int>(table.size());
    table.push_back(info);
    key.assign(name);
    nameMap[key] = k;
}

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

// Copies bytes start - 1 to end - 1 of the input in pieces of at most the buffer's size, adding a
// newline after the record's last byte when that is not one. Returns false when the input could
// not be read in full (nothing of an unread piece is written) or the output failed; readFailed
// tells which.
bool CopyRecord(int in, const ReadInfo& record, OutputFile& out, bool& readFailed)
{
    readFailed = false;
    off_t offset = static_cast<off_t>(record.mStart - 1);
    int64_t left = record.mEnd - record.mStart + 1;
    char last = '\n';
    while (left > 0)
    {
        const size_t piece = static_cast<size_t>(std::min<int64_t>(left, sizeof buffer));
        if (ReadAt(in, buffer, piece, offset) != static_cast<ssize_t>(piece))
        {
            readFailed = true;
            return false;
        }
        if (!out.Write(buffer, piece))
        {
            return false;
        }
        last = buffer[piece - 1];
        offset += static_cast<off_t>(piece);
        left -= static_cast<int64_t>(piece);
    }
    return last == '\n' || out.Write("\n", 1);
}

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
    for (const ReadInfo& record : bin.mReadInfos)
    {
        if (record.mStart < 1 || record.mEnd < record.mStart || record.mEnd > inputSize)
        {
            ReportSkipped(input, record, "outside its input file");
            allCopied = false;
            continue;
        }
        bool readFailed;
        if (!CopyRecord(in, record, out, readFailed))
        {
            if (!readFailed)
            {
                writeFailed = true;
                break;
            }
            ReportSkipped(input, record, "could not be read");
            allCopied = false;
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

} // namespace

bool readInfoCmp(const ReadInfo& a, const ReadInfo& b)
{
    return a.mStart < b.mStart;
}

bool LoadIndex(const std::string& indexName, std::vector<IndexInfo>& table, Name2IdxMap& nameMap)
{
    std::string key;
    const int fd = open(indexName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // The reader of a stream that failed to open still delivers one empty line.
        AddIndexLine("", 0, table, nameMap, key);
        return false;
    }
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
                AddIndexLine(from, kMaxLineLength, table, nameMap, key);
                break;
            }
            AddIndexLine(from, length, table, nameMap, key);
            pos += length + 1;
            continue;
        }
        if (rest > kMaxLineLength)
        {
            AddIndexLine(from, kMaxLineLength, table, nameMap, key);
            break;
        }
        if (atEnd)
        {
            // The last line without a newline, or the empty remainder after the final newline.
            AddIndexLine(from, rest, table, nameMap, key);
            break;
        }
        memmove(chunk.get(), from, rest);
        have = rest;
        pos = 0;
        const ssize_t n = ReadSome(fd, chunk.get() + have, capacity - have);
        if (n <= 0)
        {
            atEnd = true; // end of input, or a failed read, which ends the reading the same way
        }
        else
        {
            have += static_cast<size_t>(n);
        }
    }
    close(fd);
    return true;
}

int ExtractBins(const std::vector<std::string>& inputs)
{
    int status = 0;
    std::vector<IndexInfo> table;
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
            ReadFOF(binFile, bin.mReadNames);
            bin.mName = binFile;
            int count = 0;
            for (const std::string& name : bin.mReadNames)
            {
                const auto found = nameMap.find(name);
                if (found != nameMap.end())
                {
                    const IndexInfo& info = table[static_cast<size_t>(found->second)];
                    bin.mReadInfos.push_back(ReadInfo{info.mStart, info.mEnd});
                    ++count;
                }
            }
            printf("%d reads found ...", count);
            fflush(stdout);
            if (count > 0)
            {
                std::stable_sort(bin.mReadInfos.begin(), bin.mReadInfos.end(), readInfoCmp);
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
        nameMap.clear();
    }
    return status;
}
