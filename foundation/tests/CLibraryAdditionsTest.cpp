// Tests of line input, the line-loop rule and the number/string conversions.
#include "foundation/CLibraryAdditions.h"

#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A stream buffer that hands out its text a few bytes per refill, as a decompressing buffer does,
// so that lines and the buffer limit straddle refills.
class ChunkedBuf : public std::streambuf
{
  public:
    // Keeps its own copy of the text; chunk is the largest number of bytes any one refill exposes.
    ChunkedBuf(std::string text, size_t chunk) : mText(std::move(text)), mChunk(chunk) {}

  protected:
    // Each refill makes the next unread stretch of mText the whole get area. For example, 700
    // bytes with a chunk of 299 come out as refills of 299, 299 and 102 bytes, then eof.
    int_type underflow() override
    {
        // Once every byte has been handed out, the reader sees end of input.
        if (mPos >= mText.size())
        {
            return traits_type::eof();
        }
        const size_t n = std::min(mChunk, mText.size() - mPos);
        char* begin = mText.data() + mPos;
        // The read position starts at the first new byte, so nothing is skipped or handed out
        // twice.
        setg(begin, begin, begin + n);
        mPos += n;
        // underflow must return the next character without consuming it; the stream advances past
        // it itself.
        return traits_type::to_int_type(*begin);
    }

  private:
    std::string mText;
    size_t mChunk;
    // Offset of the first byte not yet placed in a get area.
    size_t mPos = 0;
};

// The kinds of stream a line reader meets: a file, a string, and a small-buffered stream buffer.
enum class Source
{
    File,
    String,
    Chunked
};

// Opens text as a stream of the given kind; dir holds the file for Source::File.
std::unique_ptr<std::istream> OpenText(Source source, const std::string& text, const TempDir& dir,
                                       std::unique_ptr<ChunkedBuf>& buf)
{
    // The returned std::istream does not own a Chunked source's buffer. The caller's buf must
    // outlive the stream.
    switch (source)
    {
    case Source::File:
        // Binary mode, so carriage returns and NULs reach the reader exactly as written.
        return std::make_unique<std::ifstream>(dir.Write("lines.txt", text), std::ios::binary);
    case Source::String:
        return std::make_unique<std::istringstream>(text);
    case Source::Chunked:
        // A small chunk makes the longest lines span many refills.
        buf = std::make_unique<ChunkedBuf>(text, 299);
        return std::make_unique<std::istream>(buf.get());
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

// Collects, in order, every line ForEachLine passes to a callback that cannot stop the loop.
std::vector<std::string> LinesProcessed(std::istream& in)
{
    std::vector<std::string> lines;
    ForEachLine(in, [&](const std::string& line) { lines.push_back(line); });
    return lines;
}

// The longest line read whole. One character more makes a line overlong, as the rows below show.
const std::string kLongest(kReadBufSize - 1, 'x');

// The rows show the rule. Each read's line is processed, even the empty line of a read that fails,
// and the loop stops after the first read that leaves the stream at eof or failed. So "a\nb\n"
// gives a trailing "", and "a\nb" does not.
TEST(LineLoopRule, ProcessesEveryDeliveredLineThenStops)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::vector<std::string> processed;
    };
    const Row rows[] = {
        {"final newline", "a\nb\n", {"a", "b", ""}},
        {"no final newline", "a\nb", {"a", "b"}},
        {"empty file", "", {""}},
        {"only a newline", "\n", {"", ""}},
        {"empty lines kept", "\n\nz", {"", "", "z"}},
        {"carriage return stays", "a\r\nb\r\n", {"a\r", "b\r", ""}},
        {"a NUL cuts the line, the rest is consumed", std::string("ab\0cd\nz", 7), {"ab", "z"}},
        {"longest line read whole", kLongest + "\nz\n", {kLongest, "z", ""}},
        {"longest line at the end of input", kLongest, {kLongest}},
        {"longest line, then only a newline", kLongest + "\n", {kLongest, ""}},
        {"overlong line ends the reading", kLongest + "yz\nmore\n", {kLongest}},
    };
    // Every row runs against all three kinds of stream, so the rule cannot depend on how the bytes
    // arrive.
    for (const Source source : {Source::File, Source::String, Source::Chunked})
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + ", source " +
                         std::to_string(static_cast<int>(source)));
            // A fresh folder per row, so the File source never sees an earlier row's file.
            TempDir dir;
            ASSERT_TRUE(dir.Ok());
            // Declared before the stream so it is destroyed after it; locals are destroyed in
            // reverse order, and the stream points at this buffer.
            std::unique_ptr<ChunkedBuf> buf;
            const auto in = OpenText(source, row.text, dir, buf);
            EXPECT_EQ(LinesProcessed(*in), row.processed);
        }
    }
}

TEST(LineLoopRule, StreamThatFailedToOpenGivesOneEmptyLine)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::ifstream in(dir.Path("missing.txt"));
    // Stale text proves the failed read empties readbuf rather than leaving it as it was.
    strcpy(readbuf, "stale");
    EXPECT_EQ(LinesProcessed(in), std::vector<std::string>{""});
    EXPECT_STREQ(readbuf, "");
}

TEST(LineLoopRule, ProcessCanStopEarlyAndKeepsTheLine)
{
    std::istringstream in("a\nb\nc\n");
    std::string line;
    int calls = 0;
    EXPECT_TRUE(ForEachLine(in, line, [&](const std::string& l) {
        ++calls;
        // True only for "b", so the loop makes exactly two calls and returns true.
        return l == "b";
    }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(line, "b");
    // Nothing beyond the stopping line was read.
    ASSERT_TRUE(GetLine(in, line));
    EXPECT_EQ(line, "c");

    // With no final newline there is no trailing empty line. The callback never stops the loop, so
    // the result is false and line holds the last line, "b".
    std::istringstream none("a\nb");
    EXPECT_FALSE(ForEachLine(none, line, [](const std::string&) { return false; }));
    EXPECT_EQ(line, "b");
}

// Each call's line, result and the stream state it leaves.
struct Read
{
    // The text GetLine must leave in both its argument and readbuf.
    std::string line;
    // GetLine's return value.
    bool result;
    // The stream's eof and fail flags after the read.
    bool eof;
    bool fail;
};

void ExpectReads(std::istream& in, const std::vector<Read>& reads)
{
    for (size_t i = 0; i < reads.size(); ++i)
    {
        SCOPED_TRACE("read " + std::to_string(i));
        // A non-empty start shows that even a failing read overwrites the line, with "".
        std::string line = "stale";
        EXPECT_EQ(GetLine(in, line), reads[i].result);
        EXPECT_EQ(line, reads[i].line);
        EXPECT_EQ(std::string(readbuf), reads[i].line);
        EXPECT_EQ(in.eof(), reads[i].eof);
        EXPECT_EQ(in.fail(), reads[i].fail);
    }
}

TEST(GetLine, ResultAndStreamStatePerRead)
{
    std::istringstream noNewline("abc");
    // A last line without a newline is returned true with eof already set; only the next read
    // fails.
    ExpectReads(noNewline, {{"abc", true, true, false}, {"", false, true, true}});

    std::istringstream finalNewline("abc\n");
    // After the final newline each further read keeps failing with an empty line.
    ExpectReads(finalNewline,
                {{"abc", true, false, false}, {"", false, true, true}, {"", false, true, true}});

    std::istringstream longest(kLongest + "\n");
    ExpectReads(longest, {{kLongest, true, false, false}, {"", false, true, true}});
}

TEST(GetLine, OverlongLineLeavesTheRestUnread)
{
    // kLongest plus "yz" is one character past the line that still fits.
    std::istringstream in(kLongest + "yz\nnext\n");
    std::string line;
    // The overlong line comes back cut to kLongest, with fail set but not eof.
    EXPECT_FALSE(GetLine(in, line));
    EXPECT_EQ(line, kLongest);
    EXPECT_TRUE(in.fail());
    EXPECT_FALSE(in.eof());
    // The stream stays failed until its user clears it; the 300000th character is still there.
    EXPECT_FALSE(GetLine(in, line));
    EXPECT_EQ(line, "");
    // Clearing the flags lets reading go on from where the cut left off, so the tail "yz" arrives
    // as a line of its own.
    in.clear();
    ASSERT_TRUE(GetLine(in, line));
    EXPECT_EQ(line, "yz");
}

TEST(GetLine, BufferReadLeavesTheLineInReadbuf)
{
    std::istringstream in("first line\nsecond");
    // ReadIntoLineBuffer leaves its line in readbuf only. LineReadEnded is true once the last
    // line, having no newline, reached eof.
    ASSERT_TRUE(ReadIntoLineBuffer(in));
    EXPECT_STREQ(readbuf, "first line");
    EXPECT_TRUE(ReadIntoLineBuffer(in));
    EXPECT_STREQ(readbuf, "second");
    EXPECT_TRUE(LineReadEnded(in));
}

TEST(Conversions, IntegersAndFloatsFormatAsPrintf)
{
    // The integer forms return strings that match printf's output, INT32_MIN included.
    EXPECT_EQ(itoa(-7), "-7");
    EXPECT_EQ(itoa(0), "0");
    EXPECT_EQ(itoa(INT32_MAX), "2147483647");
    EXPECT_EQ(itoa(INT32_MIN), "-2147483648");
    EXPECT_EQ(itostring(-7), "-7");
    std::string appended = "x";
    for (int v : {-7, 0, INT32_MAX, INT32_MIN})
    {
        // AppendInt adds to existing text, so the leading "x" survives.
        AppendInt(appended, v);
        appended += ' ';
    }
    EXPECT_EQ(appended, "x-7 0 2147483647 -2147483648 ");

    // Without a format the result has six decimals, as "%f" gives.
    EXPECT_EQ(ftoa(0.1f), "0.100000");
    EXPECT_EQ(ftostring(0.1f), "0.100000");
    EXPECT_EQ(ftoa(-2.5f), "-2.500000");
    // The argument is a float: 16777217 is not representable and rounds to 16777216.
    EXPECT_EQ(ftoa(16777217.0f), "16777216.000000");
    // Ten decimals expose float precision: 1/3 as a float is 0.3333333433..., not 0.3333333333.
    EXPECT_EQ(ftoa(1.0f / 3.0f, "%.10f"), "0.3333333433");
    EXPECT_EQ(ftoa(1.5f, "x=%g!"), "x=1.5!");
    // An empty format yields an empty string, whatever the value.
    EXPECT_EQ(ftoa(1.0f, ""), "");
}

TEST(Conversions, FormatLongerThanScratchAreaIsCut)
{
    // "%-70000f" left-justifies "1.000000" (8 characters) in 70000. The result is cut to 65535
    // characters, so the last non-space stays at index 7.
    const std::string text = ftoa(1.0f, "%-70000f");
    EXPECT_EQ(text.size(), 65535u);
    EXPECT_EQ(text.substr(0, 9), "1.000000 ");
    EXPECT_EQ(text.find_last_not_of(' '), 7u);
}

TEST(Conversions, AtoiFollowsStrtolClampedTo32Bits)
{
    struct Row
    {
        const char* text;
        int value;
    };
    const Row rows[] = {
        {"  42abc", 42},
        {"abc", 0},
        {"", 0},
        {"+17", 17},
        {"-17", -17},
        {"- 5", 0},
        {"12 34", 12},
        {"0x1A", 0},
        {"007", 7},
        {"\t\r\n\v\f 5", 5},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999", 2147483647},
        {"999999999999999999999999", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999", INT32_MIN},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(atoi(std::string(row.text)), row.value);
    }
}

TEST(Conversions, SprintfReplacesOutAndStaysInsideSize)
{
    struct Row
    {
        const char* name;
        int size;
        std::string expected;
    };
    // Formats "%s-%d" with "abcdef" and 12, whose whole text is 9 characters.
    const Row rows[] = {
        {"fits", 16, "abcdef-12"},        {"exactly fits with its NUL", 10, "abcdef-12"},
        {"one short", 9, "abcdef-1"},     {"cut", 4, "abc"},
        {"room for the NUL only", 1, ""}, {"no room", 0, ""},
        {"negative size", -3, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string out = "previous content";
        // Like snprintf with size bytes, at most size - 1 characters are kept and out is replaced,
        // not appended to. A size of 1, 0 or less gives "".
        sprintf(row.size, out, "%s-%d", "abcdef", 12);
        EXPECT_EQ(out, row.expected);
    }

    std::string out = "old";
    sprintf(16, out, "%d", 12);
    EXPECT_EQ(out, "12");
    // A %c of 0 writes a NUL, and out keeps only the text before it, "a".
    sprintf(16, out, "a%cb", 0);
    EXPECT_EQ(out, "a");
}

} // namespace
