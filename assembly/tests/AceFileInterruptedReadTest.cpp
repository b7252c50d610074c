// Loading an ACE file whose reads are interrupted by signals: a plain file and its gzip twin load
// every read as an undisturbed load does, and a pipe, which cannot be read again, reports the
// interruption. The loads run in a probe program with the fault library preloaded.
#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef VELMOR_ACE_LOAD_PROBE
#error "VELMOR_ACE_LOAD_PROBE must name the ace_load_probe program"
#endif
#ifndef VELMOR_FAULT_LIBRARY
#error "VELMOR_FAULT_LIBRARY must name the fault library"
#endif

namespace {

testing::AssertionResult Holds(const std::string& text, const std::string& part)
{
    if (text.find(part) != std::string::npos)
    {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "\"" << part << "\" is not in \"" << text << "\"";
}

struct ProbeRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// The faults of one load: none when ranges is empty.
struct Faults
{
    std::string file;
    std::string ranges;
    int interruptions = 1;
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the probe on name; its streams go to files of dir.
pid_t StartProbe(const TempDir& dir, const std::string& name, const Faults& faults)
{
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        settings.emplace_back(*entry);
    }
    if (!faults.ranges.empty())
    {
        settings.push_back(std::string("LD_PRELOAD=") + VELMOR_FAULT_LIBRARY);
        settings.push_back("VELMOR_FAULT_FILE=" + faults.file);
        settings.push_back("VELMOR_FAULT_RANGES=" + faults.ranges);
        settings.push_back("VELMOR_FAULT_EINTR=" + std::to_string(faults.interruptions));
        // The sanitizer runtime accepts a library loaded before it.
        settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    std::vector<char*> envp;
    for (std::string& setting : settings)
    {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);
    std::string program = VELMOR_ACE_LOAD_PROBE;
    std::string argument = name;
    char* argv[] = {program.data(), argument.data(), nullptr};
    const std::string outPath = dir.Path("probe.out");
    const std::string errPath = dir.Path("probe.err");
    const pid_t child = fork();
    if (child == 0)
    {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        {
            _exit(127);
        }
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    return child;
}

ProbeRun Finish(const TempDir& dir, pid_t child)
{
    ProbeRun run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
    {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.out = Slurp(dir.Path("probe.out"));
    run.err = Slurp(dir.Path("probe.err"));
    std::filesystem::remove(dir.Path("probe.out"));
    std::filesystem::remove(dir.Path("probe.err"));
    return run;
}

ProbeRun Probe(const TempDir& dir, const std::string& name, const Faults& faults = Faults())
{
    return Finish(dir, StartProbe(dir, name, faults));
}

// Eight contigs of 125 reads with bases from a fixed seed, so that the gzip twin is not much
// smaller than its refills: about 130 KB plain and 40 KB compressed.
std::string Assembly()
{
    uint32_t state = 12345;
    auto bases = [&](int length) {
        std::string text;
        for (int i = 0; i < length; ++i)
        {
            state = state * 1103515245u + 12345u;
            text += "ACGT"[(state >> 16) & 3];
        }
        return text;
    };
    const int contigs = 8;
    const int reads = 125;
    const int length = 400;
    std::string ace =
        "AS " + std::to_string(contigs) + " " + std::to_string(contigs * reads) + "\n";
    for (int c = 0; c < contigs; ++c)
    {
        const std::string contig = "contig" + std::to_string(c);
        ace += "\nCO " + contig + " " + std::to_string(length) + " " + std::to_string(reads) +
               " 1 U\n" + bases(length) + "\n\nBQ\n";
        for (int i = 0; i < length; ++i)
        {
            ace += std::to_string(10 + (i * 7) % 40) + (i % 50 == 49 ? "\n" : " ");
        }
        ace += "\n";
        for (int r = 0; r < reads; ++r)
        {
            ace += "AF " + contig + ".r" + std::to_string(r) + (r % 3 == 0 ? " C " : " U ") +
                   std::to_string(1 + (r * 3) % 300) + "\n";
        }
        ace += "BS 1 " + std::to_string(length) + " " + contig + ".r0\n";
        for (int r = 0; r < reads; ++r)
        {
            const std::string read = contig + ".r" + std::to_string(r);
            ace += "\nRD " + read + " 100 0 0\n" + bases(100) +
                   "\n\nQA 1 100 5 95\nDS TEMPLATE: " + contig + ".t" + std::to_string(r / 2) +
                   " DIRECTION: " + (r % 2 == 0 ? "fwd" : "rev") + "\n";
        }
    }
    return ace;
}

void WriteGzip(const std::string& path, const std::string& text)
{
    gzFile out = gzopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    ASSERT_EQ(gzclose(out), Z_OK);
}

TEST(AceFileInterruptedRead, PlainAndGzipFilesLoadEveryRead)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string text = Assembly();
    const std::string plain = dir.Write("a.ace", text);
    const std::string gzip = dir.Path("a.ace.gz");
    WriteGzip(gzip, text);
    const int64_t size[] = {static_cast<int64_t>(text.size()),
                            static_cast<int64_t>(std::filesystem::file_size(gzip))};
    ASSERT_GT(size[1], 32768);

    const ProbeRun undisturbed = Probe(dir, plain);
    ASSERT_EQ(undisturbed.status, 0);
    ASSERT_EQ(undisturbed.err, "");
    ASSERT_EQ(undisturbed.out.substr(0, 24), "contigs 8 reads 1000 bas");
    EXPECT_EQ(Probe(dir, gzip).out, undisturbed.out);

    // zlib reads 8192 bytes at a time. An interruption costs it what it had in hand, whatever
    // that is: nothing (the first read), bytes of a read cut short just before (5000), the part
    // of the last refill already copied (8192), or output decompressed in the same refill.
    struct Row
    {
        const char* name;
        int interruptions;
        std::vector<double> at; // where in the file, as a part of its size; 1 or more: a byte
    };
    const Row rows[] = {
        {"FirstRead", 1, {0}},
        {"ReadCutShortBefore", 1, {5000}},
        {"SecondBuffer", 1, {8192}},
        {"ThreeTimesInARow", 3, {0.5}},
        {"InSeveralPlaces", 2, {0.2, 0.45, 0.7, 0.95}},
    };
    for (int file = 0; file < 2; ++file)
    {
        for (const Row& row : rows)
        {
            std::string ranges;
            for (double at : row.at)
            {
                const int64_t from =
                    at >= 1 ? static_cast<int64_t>(at) : static_cast<int64_t>(at * size[file]);
                if (!ranges.empty())
                {
                    ranges += ',';
                }
                ranges += std::to_string(from) + "-" + std::to_string(from + 1);
            }
            const std::string name = file == 0 ? plain : gzip;
            SCOPED_TRACE(name + " " + row.name + " " + ranges);
            const ProbeRun run = Probe(dir, name, Faults{name, ranges, row.interruptions});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, undisturbed.out);
        }
    }
}

// zlib has no way back in a pipe to bytes it dropped, so the load ends with the read error.
TEST(AceFileInterruptedRead, PipeReportsTheInterruption)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string text = Assembly();
    const std::string fifo = dir.Path("a.ace");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = StartProbe(dir, fifo, Faults{fifo, "20000-", 1});
    ASSERT_GT(child, 0);

    // The probe opens the pipe for reading once it runs; the writer waits for it, a while.
    int writer = -1;
    for (int tries = 0; tries < 1000 && writer < 0; ++tries)
    {
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0)
        {
            const timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    ASSERT_GE(writer, 0);
    fcntl(writer, F_SETFL, 0);
    // The probe stops reading at the interruption; the rest of the text finds no reader.
    void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    while (written < text.size())
    {
        const ssize_t n = write(writer, text.data() + written, text.size() - written);
        if (n <= 0)
        {
            break;
        }
        written += static_cast<size_t>(n);
    }
    close(writer);
    signal(SIGPIPE, previous);

    const ProbeRun run = Finish(dir, child);
    EXPECT_EQ(run.status, 0);
    const std::string head = "ERROR: reading " + fifo + " failed";
    EXPECT_EQ(run.err.substr(0, head.size() + 26), head + ": Interrupted system call\n");
    EXPECT_TRUE(Holds(run.err, head + "; the assembly is incomplete.\n"));
    EXPECT_NE(run.out.substr(0, 20), "contigs 8 reads 1000");
}

} // namespace
