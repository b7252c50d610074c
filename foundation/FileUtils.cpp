// Lists of file names, and small utilities about files by name.
#include "foundation/FileUtils.h"

#include "foundation/CLibraryAdditions.h"
#include "foundation/ParseUtils.h"
#include "foundation/RandomNumberGenerator.h"

#include <fcntl.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>

namespace {

// Opens name for writing, created with mode 0664 less the umask or truncated; nullptr when that
// fails. std::ofstream would create it with 0666.
FILE* CreateForWriting(const std::string& name)
{
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0)
    {
        return nullptr;
    }
    FILE* file = fdopen(fd, "w");
    if (file == nullptr)
    {
        close(fd);
    }
    return file;
}

bool IsListWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Reads a list line into readbuf from position from on, as ReadListLine reads a whole one: the
// characters already before from are the line's first part, and they count towards the line's
// length and its carriage-return end. With from 0 this is ReadIntoLineBuffer's bounded read.
bool ReadListLineFrom(std::istream& in, std::streamsize from)
{
    in.getline(readbuf + from, kReadBufSize - from);
    const bool ok = !in.fail();
    std::streamsize stored = from + in.gcount();
    if (ok)
    {
        // A newline that ended the line is counted, though not stored.
        if (!in.eof())
        {
            --stored;
        }
        if (stored > 0 && readbuf[stored - 1] == '\r')
        {
            readbuf[stored - 1] = '\0';
        }
        return true;
    }
    if (in.bad() || in.eof() || stored != kReadBufSize - 1)
    {
        return false;
    }
    // The buffer is full and the next character is not a newline: a carriage return before the
    // newline, or before the end of input, still ends the line whole. The stream's own peek and
    // get look at it, so that a read error shows in the stream state as it does for a line.
    in.clear();
    if (in.peek() == '\r')
    {
        in.get();
        const std::istream::int_type after = in.peek();
        if (after == '\n')
        {
            in.get();
            return true;
        }
        if (in.bad())
        {
            return false;
        }
        if (in.eof())
        {
            return true; // the end of input after the carriage return: a last line, whole
        }
        in.unget(); // too long after all; the carriage return stays unread
    }
    if (!in.bad())
    {
        in.setstate(std::ios::failbit);
    }
    return false;
}

} // namespace

bool ReadListLine(std::istream& in)
{
    return ReadListLineFrom(in, 0);
}

bool GetListLine(std::istream& in, std::string& line)
{
    const bool ok = ReadListLine(in);
    // Up to the first NUL, as GetLine delivers it.
    line.assign(readbuf);
    return ok;
}

bool GetFirstListLine(std::istream& in, std::string& line)
{
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    constexpr std::streamsize kMarkSize = sizeof kByteOrderMark - 1;
    bool ok = ReadListLine(in);
    // A match is the line's own bytes: the NUL after a shorter line would stand among them.
    if (memcmp(readbuf, kByteOrderMark, kMarkSize) == 0)
    {
        if (!ok && !in.bad() && !in.eof())
        {
            // Cut at the line limit: without the mark the line has room for three more
            // characters, which decide as the limit's next character does.
            constexpr std::streamsize kKept = kReadBufSize - 1 - kMarkSize;
            memmove(readbuf, readbuf + kMarkSize, static_cast<size_t>(kKept));
            in.clear();
            ok = ReadListLineFrom(in, kKept);
        }
        else
        {
            memmove(readbuf, readbuf + kMarkSize, strlen(readbuf + kMarkSize) + 1);
        }
    }
    line.assign(readbuf);
    return ok;
}

bool OpenForLines(const std::string& name, std::ifstream& in)
{
    in.open(name);
    if (!in.is_open())
    {
        return false;
    }
    // A directory opens, and its first read fails: it is a name that cannot be read as a file.
    struct stat status;
    if (stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
        in.close();
        return false;
    }
    return true;
}

void RemoveListWhiteSpace(std::string& entry)
{
    entry.erase(std::remove_if(entry.begin(), entry.end(), IsListWhiteSpace), entry.end());
}

void ReportCouldNotOpen(const std::string& name)
{
    std::cout << "ERROR: Could not open " << name << '\n';
}

void ReportReadFailure(const std::string& name, int error)
{
    std::cout.flush();
    fflush(stdout);
    fprintf(stderr, "ERROR: reading %s failed: %s\n", name.c_str(),
            error != 0 ? strerror(error) : "read error");
}

void ReportLineTooLong(const std::string& name)
{
    std::cout.flush();
    fflush(stdout);
    fprintf(stderr, "ERROR: reading %s stopped at a line longer than %d characters\n", name.c_str(),
            kReadBufSize - 1);
}

bool ReadFOF(const std::string& name, std::vector<std::string>& out)
{
    return ForEachFOFEntry(name, [&](std::string& entry) { out.push_back(entry); });
}

bool ReadFOF(const char* name, std::vector<std::string>& out)
{
    return ReadFOF(std::string(name), out);
}

void WriteFOF(const std::string& name, const std::vector<std::string>& entries)
{
    FILE* file = CreateForWriting(name);
    if (file == nullptr)
    {
        return;
    }
    for (const std::string& entry : entries)
    {
        fwrite(entry.data(), 1, entry.size(), file);
        fputc('\n', file);
    }
    fclose(file);
}

namespace {

// stat() of name as a build with 32-bit file sizes sees it: a file of 2 GiB or more has no
// readable status.
bool ReadStatus(const std::string& name, struct stat& status)
{
    if (stat(name.c_str(), &status) != 0)
    {
        return false;
    }
    return status.st_size <= INT32_MAX;
}

// The local calendar date of the file's last status change.
bool StatusChangeDate(const std::string& name, struct tm& date)
{
    struct stat status;
    if (!ReadStatus(name, status))
    {
        return false;
    }
    time_t changed = status.st_ctime;
    return localtime_r(&changed, &date) != nullptr;
}

[[noreturn]] void DieUnableToOpen(const std::string& name)
{
    std::cerr << "Unable to open " << name << '\n';
    exit(1);
}

} // namespace

int FileSize(const std::string& name)
{
    struct stat status;
    if (!ReadStatus(name, status))
    {
        return -1;
    }
    return static_cast<int>(status.st_size);
}

bool FileIsNewerThan(const std::string& name, int year, int month, int day)
{
    struct tm date;
    if (!StatusChangeDate(name, date))
    {
        return false;
    }
    const int fileYear = date.tm_year + 1900;
    const int fileMonth = date.tm_mon + 1;
    if (fileYear != year)
    {
        return fileYear > year;
    }
    if (fileMonth != month)
    {
        return fileMonth > month;
    }
    return date.tm_mday > day;
}

std::string GetDateStamp(const std::string& name)
{
    struct tm date;
    if (!StatusChangeDate(name, date))
    {
        return "00000000";
    }
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%04d%02d%02d", date.tm_year + 1900, date.tm_mon + 1,
             date.tm_mday);
    return stamp;
}

std::string CreateTemporaryFileName(const std::string& prefix)
{
    RNG.SeedWithClock();
    // At most 2147483647, so the integer part fits 32 bits.
    const int32_t number = static_cast<int32_t>(RNG.Uniform(0, 2147483647));
    char text[16];
    snprintf(text, sizeof text, "%" PRId32, number);
    return prefix + text;
}

std::string CreateTemporaryFileName(const char* prefix)
{
    return CreateTemporaryFileName(std::string(prefix));
}

bool FileExists(const std::string& name)
{
    // O_NONBLOCK: a FIFO without a writer counts as readable instead of blocking the caller.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
    {
        return false;
    }
    close(fd);
    return true;
}

std::string UniquifyName(const std::string& prefix, const std::string& suffix)
{
    for (int n = 0;; ++n)
    {
        std::string name = prefix + itoa(n) + suffix;
        if (!FileExists(name))
        {
            return name;
        }
    }
}

void OpenOrDie(const std::string& name, std::ifstream& in)
{
    // fail() and not is_open(): a stream that is already open refuses the file and stays open.
    in.open(name);
    if (in.fail())
    {
        DieUnableToOpen(name);
    }
}

void OpenOrDie(const std::string& name, std::ofstream& out)
{
    // A stream that is already open refuses the file; it must not be truncated below.
    if (out.is_open())
    {
        DieUnableToOpen(name);
    }
    // Created here with 0664 (std::ofstream would use 0666); the stream then opens it truncated
    // and keeps the mode.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0)
    {
        DieUnableToOpen(name);
    }
    close(fd);
    out.open(name, std::ios::out | std::ios::trunc);
    if (!out.is_open())
    {
        DieUnableToOpen(name);
    }
}

std::string GetFileSuffix(const std::string& name)
{
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos)
    {
        return "";
    }
    return name.substr(dot + 1);
}

bool icbtstream::open(const std::string& name)
{
    if (FileExists(name))
    {
        gzstreambase::open(name.c_str(), std::ios::in);
        return true;
    }
    if (Contains(name, ".gz"))
    {
        const std::string root = name.substr(0, name.rfind(".gz"));
        std::cout << "FileRoot=" << root << '\n';
        if (FileExists(root))
        {
            gzstreambase::open(root.c_str(), std::ios::in);
            return true;
        }
        return false;
    }
    const std::string compressed = name + ".gz";
    if (FileExists(compressed))
    {
        gzstreambase::open(compressed.c_str(), std::ios::in);
        return true;
    }
    return false;
}
