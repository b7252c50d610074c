// igzstream against zlib's gzread on the same bytes, under every pattern of interruptions the
// fault library makes: plain text, gzip members one after another (empty ones too), trailing
// garbage and zeros, broken and truncated members, short and long, from files and from pipes.
// Interrupted, the stream delivers what gzread delivers undisturbed (299 characters a call, as
// the stream refills), ends in the same state and tells the same fault in the same words. The
// stream reads in a probe program, under the faults; so does gzread where a failing device fails
// both alike.
#include "foundation/tests/ProbeProcess.h"
#include "foundation/tests/TempDir.h"
#include "foundation/tests/helpers/GzreadTranscript.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <sys/stat.h>
#include <zlib.h>

#include <ostream>
#include <string>
#include <vector>

#ifndef VELMOR_GZ_READ_PROBE
#error "VELMOR_GZ_READ_PROBE must name the gz_read_probe program"
#endif
#ifndef VELMOR_FAULT_LIBRARY
#error "VELMOR_FAULT_LIBRARY must name the fault library"
#endif

namespace {

// One gzip member holding text, as gzwrite writes it.
std::string Gzip(const std::string& text)
{
    z_stream stream = {};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string member(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(member.data());
    stream.avail_out = static_cast<uInt>(member.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    member.resize(stream.total_out);
    deflateEnd(&stream);
    return member;
}

// Lines of bases and spaces from a fixed seed.
std::string Text(size_t size, uint32_t seed)
{
    std::string text;
    while (text.size() < size)
    {
        seed = seed * 1103515245u + 12345u;
        text += "ACGT \n"[(seed >> 16) % 6];
    }
    return text;
}

std::string With(std::string bytes, size_t at, char c)
{
    bytes[at] = c;
    return bytes;
}

struct Case
{
    const char* name;
    std::string bytes;
};

// The long text fills several of zlib's 16384-character output blocks and its compressed form
// several 8192-byte input blocks, so that faults fall inside and between them.
std::vector<Case> Cases()
{
    const std::string shortText = Text(1000, 1);
    const std::string longText = Text(60000, 2);
    const std::string member = Gzip(shortText);
    const std::string longMember = Gzip(longText);
    const size_t half = longMember.size() / 2;
    std::string corrupt = longMember;
    corrupt.replace(half, 8, 8, '\xff');
    return {
        {"EmptyFile", ""},
        {"OneCharacter", "x"},
        {"LoneMagicByte", "\x1f"},
        {"MagicBytesAlone", "\x1f\x8b"},
        {"PlainShort", shortText},
        {"PlainLong", longText},
        {"PlainThenAMember", shortText + member},
        {"OneMember", member},
        {"LongMember", longMember},
        {"ThreeMembers", member + longMember + member},
        {"EmptyMember", Gzip("")},
        {"EmptyMembersAround", Gzip("") + member + Gzip("") + Gzip("")},
        {"TrailingGarbage", member + "garbage\n"},
        {"TrailingZeros", longMember + std::string(10000, '\0')},
        {"TrailingMagicByte", member + "\x1f"},
        {"TrailingMagicBytes", member + "\x1f\x8b"},
        {"BadSecondMethod", member + With(longMember, 2, 7)},
        {"BadSecondFlags", longMember + With(member, 3, '\xe0')},
        {"TruncatedMember", longMember.substr(0, half)},
        {"TruncatedHeader", member.substr(0, 5)},
        {"TruncatedTrailer", member.substr(0, member.size() - 4)},
        {"TruncatedSecondMember", member + longMember.substr(0, half)},
        {"BadCheck", With(longMember, longMember.size() - 8, '\0')},
        {"BadLength", With(longMember, longMember.size() - 1, '\x7f')},
        {"CorruptData", corrupt},
    };
}

struct Pattern
{
    const char* name;
    std::string ranges;
    int interruptions;
    std::string pattern;
    // True when gzread reads under the faults too: a failing device, which fails both alike.
    bool failsBoth;
};

const Pattern kPatterns[] = {
    {"Undisturbed", "", 1, "", false},
    {"EveryOtherRead", "0-", 1, "ri", false},
    {"EveryReadOnceThenItsRetry", "0-", 1, "ir", false},
    {"OneReadInEight", "0-", 1, "rrrrrrri", false},
    {"ThreeInARow", "0-", 1, "iiir", false},
    {"OneByteReadsBetweenInterruptions", "0-", 1, "is", false},
    {"ThreeAtEachBlockEdge", "0-1,8191-8193,16383-16385", 3, "", false},
    {"BadSector", "10000-10001", 0, "", true},
};

void PrintTo(const Pattern& pattern, std::ostream* out)
{
    *out << pattern.name;
}

class GzStreamInterrupted : public testing::TestWithParam<Pattern>
{
  protected:
    void SetUp() override { ASSERT_TRUE(mDir.Ok()); }

    // Reads name (with source, a pipe filled from source) through the stream under the
    // pattern's faults, and through gzread, and compares the two runs whole.
    void Compare(const std::string& name, const std::string& source)
    {
        const Pattern& pattern = GetParam();
        const ProbeFaults faults{name, pattern.ranges, pattern.interruptions, pattern.pattern};
        std::vector<std::string> arguments = {name};
        if (!source.empty())
        {
            arguments.push_back(source);
        }
        // gzread undisturbed reads the bytes where the pipe takes them from.
        ProbeRun expected;
        if (pattern.failsBoth)
        {
            std::vector<std::string> reference = arguments;
            reference.insert(reference.begin(), "--gzread");
            expected = RunProbe(mDir, VELMOR_GZ_READ_PROBE, reference, faults, VELMOR_FAULT_LIBRARY,
                                kSeconds);
            ASSERT_EQ(expected.status, 0);
        }
        else
        {
            const GzreadTranscript transcript =
                ReadWithGzread((source.empty() ? name : source).c_str(), name);
            expected.out = transcript.out;
            expected.err = transcript.err;
        }
        const ProbeRun run =
            RunProbe(mDir, VELMOR_GZ_READ_PROBE, arguments, faults, VELMOR_FAULT_LIBRARY, kSeconds);
        EXPECT_EQ(run.status, 0) << "-1: still reading after " << kSeconds << " s";
        EXPECT_EQ(run.out.size(), expected.out.size());
        EXPECT_TRUE(run.out == expected.out);
        EXPECT_EQ(run.err, expected.err);
    }

    static constexpr int kSeconds = 30;
    TempDir mDir;
};

TEST_P(GzStreamInterrupted, FilesReadAsGzreadReadsThemUndisturbed)
{
    for (const Case& row : Cases())
    {
        SCOPED_TRACE(row.name);
        Compare(mDir.Write(row.name, row.bytes), "");
    }
}

TEST_P(GzStreamInterrupted, PipesReadAsGzreadReadsThemUndisturbed)
{
    const std::string fifo = mDir.Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const Case& row : Cases())
    {
        SCOPED_TRACE(row.name);
        Compare(fifo, mDir.Write(row.name, row.bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, GzStreamInterrupted, testing::ValuesIn(kPatterns),
                         [](const testing::TestParamInfo<Pattern>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
