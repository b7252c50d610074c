// Loading an ACE file whose reads are interrupted by signals, sparsely or densely: a plain file,
// its gzip twin and a pipe load every read as an undisturbed load does, in about the time of one.
// A read that fails is told as the end of an incomplete assembly. The loads run in a probe
// program with the fault library preloaded.
#include "foundation/CLibraryAdditions.h"
#include "foundation/tests/ProbeProcess.h"
#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef VELMOR_ACE_LOAD_PROBE
#error "VELMOR_ACE_LOAD_PROBE must name the ace_load_probe program"
#endif
#ifndef VELMOR_FAULT_LIBRARY
#error "VELMOR_FAULT_LIBRARY must name the fault library"
#endif

namespace {

// A load that has not ended by then is taken for one that never ends.
constexpr int kSeconds = 60;

// Loads name (a pipe filled from source, when source is given) under faults.
ProbeRun Probe(const TempDir& dir, const std::string& name,
               const ProbeFaults& faults = ProbeFaults(), const std::string& source = "")
{
    std::vector<std::string> arguments = {name};
    if (!source.empty())
    {
        arguments.push_back(source);
    }
    return RunProbe(dir, VELMOR_ACE_LOAD_PROBE, arguments, faults, VELMOR_FAULT_LIBRARY, kSeconds);
}

// Loads name through ReadAll (a plain file stream for a plain file) under faults.
ProbeRun ProbeReadAll(const TempDir& dir, const std::string& name, const ProbeFaults& faults)
{
    return RunProbe(dir, VELMOR_ACE_LOAD_PROBE, {"--readall", name}, faults, VELMOR_FAULT_LIBRARY,
                    kSeconds);
}

// Contigs of 400 bases with reads of 100, bases from a fixed seed. Eight contigs of 125 reads
// make about 130 KB plain and 40 KB compressed, so that the gzip twin is not much smaller than
// zlib's refills.
std::string Assembly(int contigs = 8, int reads = 125)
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

// The assembly as a.ace and its gzip twin a.ace.gz in dir.
void WriteTwins(TempDir& dir, const std::string& text, std::string& plain, std::string& gzip)
{
    plain = dir.Write("a.ace", text);
    gzip = dir.Path("a.ace.gz");
    WriteGzip(gzip, text);
}

TEST(AceFileInterruptedRead, PlainAndGzipFilesLoadEveryRead)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string text = Assembly();
    std::string plain;
    std::string gzip;
    ASSERT_NO_FATAL_FAILURE(WriteTwins(dir, text, plain, gzip));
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
            const ProbeRun run = Probe(dir, name, ProbeFaults{name, ranges, row.interruptions, ""});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, undisturbed.out);
        }
    }
}

// Every other read interrupted, or every read once before its retry: each interruption used to
// send the reader back to the start of the file, where the next one caught it again, and a load
// of a plain file of 43 KB never ended. Each costs one more read(2) now.
TEST(AceFileInterruptedRead, DenseInterruptionsLoadEveryRead)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string text = Assembly(2, 100);
    ASSERT_GT(text.size(), 40000u);
    ASSERT_LT(text.size(), 48000u);
    std::string plain;
    std::string gzip;
    ASSERT_NO_FATAL_FAILURE(WriteTwins(dir, text, plain, gzip));
    const ProbeRun undisturbed = Probe(dir, plain);
    ASSERT_EQ(undisturbed.status, 0);
    ASSERT_EQ(undisturbed.out.substr(0, 27), "contigs 2 reads 200 bases 8");

    const char* const patterns[] = {"ri", "ir", "iiiiiiiiis"};
    for (const std::string& name : {plain, gzip})
    {
        for (const char* pattern : patterns)
        {
            SCOPED_TRACE(name + " " + pattern);
            const ProbeRun run = Probe(dir, name, ProbeFaults{name, "0-", 0, pattern});
            EXPECT_EQ(run.status, 0) << "-1: still loading after " << kSeconds << " s";
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(run.out == undisturbed.out);
        }
    }
}

// A pipe cannot be read again, so a reader that dropped what it had in hand lost the rest of the
// load; interrupted reads of a pipe lose nothing now, plain or compressed.
TEST(AceFileInterruptedRead, PipesLoadEveryRead)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string text = Assembly();
    std::string plain;
    std::string gzip;
    ASSERT_NO_FATAL_FAILURE(WriteTwins(dir, text, plain, gzip));
    const std::string fifo = dir.Path("pipe.ace");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ProbeRun undisturbed = Probe(dir, plain);
    ASSERT_EQ(undisturbed.status, 0);
    ASSERT_EQ(undisturbed.out.substr(0, 24), "contigs 8 reads 1000 bas");

    struct Row
    {
        const char* name;
        ProbeFaults faults;
    };
    const Row rows[] = {
        {"Undisturbed", ProbeFaults()},
        {"OnceAt20000", ProbeFaults{fifo, "20000-20001", 1, ""}},
        {"EveryOtherRead", ProbeFaults{fifo, "0-", 0, "ri"}},
        {"ShortReadsBetweenInterruptions", ProbeFaults{fifo, "0-", 0, "isrrrrrrrr"}},
    };
    for (const std::string& source : {plain, gzip})
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(source + " " + row.name);
            const ProbeRun run = Probe(dir, fifo, row.faults, source);
            EXPECT_EQ(run.status, 0) << "-1: still loading after " << kSeconds << " s";
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(run.out == undisturbed.out);
        }
    }
}

// A read error between the carriage return and the newline of a line of the most characters a
// line holds: the reading stops there, with the line read whole, and the load tells that the
// assembly is incomplete, through a plain file stream (ReadAll) and through igzstream (Read)
// alike. The stream's buffer used to be read directly there: the plain file stream's failure
// escaped the reader and ended the program, and igzstream's was cleared from the stream state,
// so that the load looked whole.
TEST(AceFileInterruptedRead, ReadErrorAfterTheLongestLineIsTold)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const size_t longest = kReadBufSize - 1;
    // igzstream gives up what it had in hand when a read fails: the newline stands where both its
    // reads of the file (8192 bytes, then 16384 at a time) and its refills (299 characters) begin,
    // so that the carriage return is delivered before the read that fails.
    const size_t newlineAt = 299 * 8192;
    const std::string as = "AS 1 1\n";
    const std::string co = "CO c " + std::to_string(longest) + " 1 1 U\n";
    // Blank lines of spaces up to the CO line.
    std::string pad(newlineAt - (as.size() + co.size() + longest + 1), ' ');
    for (size_t at = 999; at < pad.size(); at += 1000)
    {
        pad[at] = '\n';
    }
    pad.back() = '\n';
    const std::string text = as + pad + co + std::string(longest, 'A') +
                             "\r\n\nBQ\n20\n\nAF r U 1\nBS 1 1 r\n\nRD r 1 0 0\nA\n\nDS x\n";
    ASSERT_EQ(text.substr(newlineAt - 1, 2), "\r\n");
    const std::string ace = dir.Write("a.ace", text);
    dir.Write("a.qual", "");
    const ProbeFaults faults{ace, std::to_string(newlineAt) + "-", 0, ""};
    const std::string incomplete =
        "ERROR: reading " + ace + " failed; the assembly is incomplete.\n";
    struct Row
    {
        const char* name;
        ProbeRun run;
    };
    const Row rows[] = {
        {"PlainFileStream", ProbeReadAll(dir, ace, faults)},
        {"Igzstream", Probe(dir, ace, faults)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.run.status, 0);
        const std::string& err = row.run.err;
        EXPECT_NE(err.find(incomplete), std::string::npos) << err.substr(0, 2000);
        // The consensus is the long line whole, and nothing after it was read.
        EXPECT_EQ(err.find("PaddedBases"), std::string::npos) << err.substr(0, 2000);
        EXPECT_NE(err.find("WARNING: contig c has no BQ section\n"), std::string::npos);
        EXPECT_TRUE(row.run.out.compare(0, 18, "contigs 1 reads 0 ") == 0)
            << row.run.out.substr(0, 100);
    }
}

} // namespace
