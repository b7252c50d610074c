// Tests of the file utilities: sizes, dates, names for new files, opening or ending, suffixes.
#include "foundation/FileUtils.h"

#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

// A calendar date with a full year, and month and day counted from 1.
struct Date
{
    int year;
    int month;
    int day;
};

// struct tm counts years from 1900 and months from 0, hence the two offsets.
Date Today()
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Eight digits, year then month then day, zero-padded: the form GetDateStamp returns.
std::string Stamp(const Date& date)
{
    char text[40];
    snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

// Counts the entries of the test folder; dir.Path("") names the folder itself.
int Files(const TempDir& dir)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("")))
    {
        (void)entry;
        ++count;
    }
    return count;
}

struct ChildResult
{
    int exitStatus;
    std::string standardError;
};

// Runs body in a child process and collects its exit status and everything it wrote to
// standard error.
ChildResult RunInChild(const std::function<void()>& body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        // Without a pipe the child never runs, and the result cannot match any expected exit
        // status.
        return {-1, ""};
    }
    // Flushes every stdio stream first, so buffered output is not written twice, once by each
    // process.
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        // The child's standard error goes into the pipe.
        dup2(pipeEnds[1], 2);
        body();
        // _exit skips exit handlers and stdio flushing in the copied test process. A status of 0
        // means body returned; anything else comes from body ending the process itself.
        _exit(0);
    }
    // The parent must close its write end, or read would never see end of file.
    close(pipeEnds[1]);
    std::string err;
    char chunk[256];
    ssize_t got;
    // Drains the pipe before waiting, so a child that writes more than the pipe holds is not left
    // blocked.
    while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
    {
        err.append(chunk, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal reports -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

TEST(FileUtils, SizeIsThirtyTwoBitOrUnreadable)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // FileSize gives -1 for a missing file. A missing file's date stamp is all zeros, and it is
    // never newer.
    EXPECT_EQ(FileSize(dir.Write("empty", "")), 0);
    EXPECT_EQ(FileSize(dir.Write("five", "12345")), 5);
    EXPECT_EQ(FileSize(dir.Path("missing")), -1);
    EXPECT_EQ(GetDateStamp(dir.Path("missing")), "00000000");
    EXPECT_FALSE(FileIsNewerThan(dir.Path("missing"), 1900, 1, 1));
}

// From 2^31 bytes on, the status counts as unreadable: size -1, never newer, date stamp all zeros.
// FileExists still finds the file.
TEST(FileUtils, FilesOfTwoGibibytesOrMoreHaveNoReadableStatus)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Row
    {
        int64_t size;
        int fileSize;
        bool readable;
    };
    const Row rows[] = {
        {INT64_C(2147483647), 2147483647, true},
        {INT64_C(2147483648), -1, false},
        {INT64_C(4294967296) + 10, -1, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.size);
        // Sparse: no data blocks are written.
        std::string path = dir.Write("big", "");
        // truncate extends the empty file to the row's size.
        ASSERT_EQ(truncate(path.c_str(), row.size), 0);
        EXPECT_EQ(FileSize(path), row.fileSize);
        EXPECT_EQ(FileIsNewerThan(path, 1970, 1, 1), row.readable);
        EXPECT_EQ(GetDateStamp(path) == "00000000", !row.readable);
        EXPECT_TRUE(FileExists(path));
    }
}

TEST(FileUtils, DatesAreTheStatusChangeDateComparedFieldByField)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Date before = Today();
    std::string path = dir.Write("dated", "x");
    Date today = Today();
    // If the date changed while the file was written, the stamp could match either day, so the
    // test is skipped.
    if (Stamp(before) != Stamp(today))
    {
        GTEST_SKIP() << "midnight passed while the file was written";
    }
    EXPECT_EQ(GetDateStamp(path), Stamp(today));

    struct Row
    {
        const char* name;
        Date date;
        bool newer;
    };
    // day - 1 can be 0, and month ± 1 can be 0 or 13. The rows only hold because year, month and
    // day are compared in that order as plain numbers, not as a calendar date.
    const Row rows[] = {
        {"same date", today, false},
        {"day before", {today.year, today.month, today.day - 1}, true},
        {"day after", {today.year, today.month, today.day + 1}, false},
        {"earlier month, later day", {today.year, today.month - 1, 31}, true},
        {"later month, earlier day", {today.year, today.month + 1, 1}, false},
        {"earlier year, later month", {today.year - 1, 12, 31}, true},
        {"later year, earlier month", {today.year + 1, 1, 1}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FileIsNewerThan(path, row.date.year, row.date.month, row.date.day), row.newer);
    }
}

TEST(FileUtils, SuffixIsTheTextAfterTheLastDotOfTheWholeName)
{
    struct Row
    {
        const char* name;
        const char* suffix;
    };
    // The last dot anywhere counts, even in a folder part: "dir.old/readme" gives "old/readme".
    const Row rows[] = {
        {"a.fa.gz", "gz"}, {"README", ""},        {"dir.old/readme", "old/readme"},
        {"trailing.", ""}, {".hidden", "hidden"}, {"", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetFileSuffix(row.name), row.suffix);
    }
}

TEST(FileUtils, ExistsMeansOpensForReading)
{
    TempDir dir;
    // The rows show that a folder and a FIFO both count as existing; only a missing path does not.
    ASSERT_TRUE(dir.Ok());
    EXPECT_TRUE(FileExists(dir.Write("there", "")));
    EXPECT_FALSE(FileExists(dir.Path("missing")));
    EXPECT_TRUE(FileExists(dir.Path("")));
    std::string fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(FileExists(fifo));
}

// UniquifyName takes the lowest n from 0 upward for which prefix + n + suffix does not exist.
// Files 0, 1 and 3 leave 2 free, and only the three files written remain afterwards.
TEST(FileUtils, UniquifyNameTakesTheFirstFreeNumberAndCreatesNothing)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string prefix = dir.Path("out");
    EXPECT_EQ(UniquifyName(prefix, ".txt"), prefix + "0.txt");
    dir.Write("out0.txt", "");
    dir.Write("out1.txt", "");
    dir.Write("out3.txt", "");
    EXPECT_EQ(UniquifyName(prefix, ".txt"), prefix + "2.txt");
    EXPECT_EQ(UniquifyName(prefix, ""), prefix + "0");
    EXPECT_EQ(Files(dir), 3);
}

// The name is the prefix followed by the first random() after srandom is seeded with the clock's
// seconds modulo 10000. Both before and after are tried, since the second may tick during the
// call.
TEST(FileUtils, TemporaryNameIsTheFirstDrawAfterSeedingWithTheClock)
{
    for (bool cString : {false, true})
    {
        SCOPED_TRACE(cString);
        time_t before = time(nullptr);
        std::string name =
            cString ? CreateTemporaryFileName("tmp.") : CreateTemporaryFileName(std::string("t"));
        time_t after = time(nullptr);
        // The call leaves the generator just past its first draw of the clock's seed.
        int32_t second = static_cast<int32_t>(random());

        bool matched = false;
        for (time_t t : {before, after})
        {
            srandom(static_cast<unsigned int>(t % 10000));
            std::string expected = (cString ? "tmp." : "t") + std::to_string(random());
            int32_t next = static_cast<int32_t>(random());
            matched = matched || (name == expected && second == next);
        }
        EXPECT_TRUE(matched) << name;
    }
}

TEST(FileUtils, OpenOrDieOpensBothWays)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::string inPath = dir.Write("in", "content\n");
    std::ifstream in;
    OpenOrDie(inPath, in);
    std::string line;
    EXPECT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "content");

    std::string outPath = dir.Write("out", "old content that must go");
    // With a zero umask, the created file's mode shows exactly what OpenOrDie requests.
    mode_t oldMask = umask(0);
    std::string newPath = dir.Path("new");
    {
        std::ofstream out;
        OpenOrDie(outPath, out);
        out << "new";
        std::ofstream created;
        OpenOrDie(newPath, created);
    }
    umask(oldMask);
    // Opening for writing truncated the old, longer content.
    EXPECT_EQ(dir.Read("out"), "new");
    struct stat status;
    ASSERT_EQ(stat(newPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0664u);
}

TEST(FileUtils, OpenOrDieEndsTheProcessWithAMessage)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string missing = dir.Path("missing");
    const std::string noFolder = dir.Path("no/such/folder");
    // OpenOrDie ends the process, so it runs in a child. The child exits with status 1 and writes
    // "Unable to open" and the name to standard error.
    ChildResult reading = RunInChild([&] {
        std::ifstream in;
        OpenOrDie(missing, in);
    });
    EXPECT_EQ(reading.exitStatus, 1);
    EXPECT_EQ(reading.standardError, "Unable to open " + missing + "\n");

    ChildResult writing = RunInChild([&] {
        std::ofstream out;
        OpenOrDie(noFolder, out);
    });
    EXPECT_EQ(writing.exitStatus, 1);
    EXPECT_EQ(writing.standardError, "Unable to open " + noFolder + "\n");
}

TEST(FileUtils, OpenOrDieEndsTheProcessWhenTheStreamIsAlreadyOpen)
{
    // The stream cannot take a second file: the open fails and the first file must not be read
    // or written in the second one's place.
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string first = dir.Write("first", "first\n");
    const std::string second = dir.Write("second", "kept\n");
    ChildResult reading = RunInChild([&] {
        std::ifstream in(first);
        OpenOrDie(second, in);
    });
    EXPECT_EQ(reading.exitStatus, 1);
    EXPECT_EQ(reading.standardError, "Unable to open " + second + "\n");

    ChildResult writing = RunInChild([&] {
        std::ofstream out(dir.Path("other"));
        OpenOrDie(second, out);
    });
    EXPECT_EQ(writing.exitStatus, 1);
    EXPECT_EQ(writing.standardError, "Unable to open " + second + "\n");
    // Neither child wrote to the second file.
    EXPECT_EQ(dir.Read("second"), "kept\n");
}

TEST(FileUtils, IcbtstreamFindsTheFileWithOrWithoutItsGzSuffix)
{
    struct Row
    {
        const char* name;
        const char* present; // the one file in the folder, "" for none
        const char* opened;  // the file read, "" when open gives false
        bool printsRoot;
    };
    // The rows show the search. A name that exists is opened as it is. A missing name containing
    // ".gz" is tried as its root, the part before the last ".gz", and "FileRoot=" and that root
    // are printed. Any other missing name is tried with ".gz" added, silently.
    const Row rows[] = {
        {"reads.ace", "reads.ace", "reads.ace", false},
        {"reads.ace.gz", "reads.ace.gz", "reads.ace.gz", false},
        {"reads.ace.gz", "reads.ace", "reads.ace", true},
        {"reads.ace", "reads.ace.gz", "reads.ace.gz", false},
        {"reads.ace.gz", "", "", true},
        {"reads.ace", "", "", false},
        // ".gz" counts anywhere in the name, and the root ends before the last one.
        {"x.gz.gzip", "x.gz", "x.gz", true},
        {"a.gz.b", "a", "a", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.name) + " with " + row.present);
        TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const std::string content = std::string("content of ") + row.present + "\n";
        if (*row.present != '\0')
        {
            const std::string path = dir.Path(row.present);
            // A file named with a gz suffix is written through gzstreambuf, so it is compressed,
            // as the reader expects.
            if (GetFileSuffix(path) == "gz")
            {
                gzstreambuf buf;
                ASSERT_NE(buf.open(path.c_str(), std::ios::out), nullptr);
                buf.sputn(content.data(), static_cast<std::streamsize>(content.size()));
                ASSERT_EQ(buf.close(), &buf);
            }
            else
            {
                dir.Write(row.present, content);
            }
        }
        const std::string name = dir.Path(row.name);
        icbtstream in;
        testing::internal::CaptureStdout();
        const bool found = in.open(name);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(found, *row.opened != '\0');
        // The same root the search uses; for names without ".gz", rfind gives npos and the whole
        // name is kept.
        const std::string root = name.substr(0, name.rfind(".gz"));
        EXPECT_EQ(printed, row.printsRoot ? "FileRoot=" + root + "\n" : "");
        if (found)
        {
            std::string line;
            EXPECT_TRUE(std::getline(in, line));
            EXPECT_EQ(line + "\n", content);
        }
        else
        {
            // A failed search leaves the buffer closed.
            EXPECT_EQ(in.rdbuf()->is_open(), 0);
        }
    }
}

} // namespace
