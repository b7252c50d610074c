// Tests of the gzip stream buffer and input stream.
#include "foundation/gzstream.h"

#include "foundation/CLibraryAdditions.h"
#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Plain and gzip fixtures in a per-test folder.
class GzStreamTest : public testing::Test
{
  protected:
    // Stops the test before any fixture is written if the temporary folder could not be made.
    void SetUp() override { ASSERT_TRUE(mTemp.Ok()); }

    std::string Path(const std::string& name) const { return mTemp.Path(name); }

    std::string WritePlain(const std::string& name, const std::string& content) const
    {
        return mTemp.Write(name, content);
    }

    // Compressed with zlib directly, independent of the stream under test.
    std::string WriteGzip(const std::string& name, const std::string& content) const
    {
        std::string path = Path(name);
        // "wb" opens for writing with zlib's default compression level.
        gzFile file = gzopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        // Empty content makes no gzwrite call, so the file holds only what gzclose writes.
        if (!content.empty())
        {
            EXPECT_EQ(gzwrite(file, content.data(), static_cast<unsigned>(content.size())),
                      static_cast<int>(content.size()));
        }
        // The file is complete only once gzclose has returned.
        EXPECT_EQ(gzclose(file), Z_OK);
        return path;
    }

    TempDir mTemp;
};

std::string ReadAll(std::istream& in)
{
    // Reads through the stream buffer until the end of input, which sets eofbit on the stream.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte value, twice, in lines of varying length.
std::string AllBytes()
{
    std::string text;
    for (int round = 0; round < 2; ++round)
    {
        for (int c = 0; c < 256; ++c)
        {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// The lines a reader of the system processes under the line-loop rule.
std::vector<std::string> Lines(std::istream& in)
{
    std::vector<std::string> lines;
    // Each line ForEachLine passes is copied in order; the rows below show that an empty input
    // gives one empty line and a final newline adds an empty last line.
    ForEachLine(in, [&](std::string& line) { lines.push_back(line); });
    return lines;
}

int OpenDescriptors()
{
    int count = 0;
    // Each entry of /proc/self/fd is one open descriptor, plus "." and ".." and the one opendir
    // holds; these cancel out, since only differences between two counts are compared.
    DIR* dir = opendir("/proc/self/fd");
    while (readdir(dir) != nullptr)
    {
        ++count;
    }
    closedir(dir);
    return count;
}

} // namespace

TEST_F(GzStreamTest, GzipFileAndPlainTwinDeliverTheSameBytes)
{
    // Empty, one byte, every byte value, exactly one refill of 299 characters, and a text spanning
    // many refills.
    const std::string contents[] = {
        "",
        "x",
        AllBytes(),
        std::string(299, 'a'),
        std::string(300, 'b') + "\n" + std::string(5000, 'c'),
    };
    int index = 0;
    for (const std::string& content : contents)
    {
        SCOPED_TRACE(index);
        std::string name = std::to_string(index++) + ".txt";
        // Each content is read from a plain file and from its gzip twin, and both must deliver the
        // same bytes.
        for (const std::string& path :
             {WritePlain(name, content), WriteGzip(name + ".gz", content)})
        {
            SCOPED_TRACE(path);
            igzstream in;
            in.open(path.c_str(), std::ios::in);
            ASSERT_TRUE(in.good());
            EXPECT_EQ(ReadAll(in), content);
            // After the last character, a further get yields EOF and leaves eofbit set.
            EXPECT_EQ(in.get(), EOF);
            EXPECT_TRUE(in.eof());
        }
    }
}

TEST_F(GzStreamTest, GzipFileAndPlainTwinGiveTheSameLines)
{
    struct Row
    {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    const std::string wide(1000, 'w');
    // '\r' stays in its line, a 1000-character line spans several refills, and in the last row the
    // newline is character 300, the first one of the second refill.
    const Row rows[] = {
        {"byte 0xFF, a line wider than the buffer, no final newline",
         "a\xff\n" + wide + "\r\n\nlast",
         {"a\xff", wide + "\r", "", "last"}},
        {"final newline gives an empty last line", "x\ny\n", {"x", "y", ""}},
        {"empty file gives one empty line", "", {""}},
        {"line ending at a refill boundary",
         std::string(299, 'e') + "\n" + "z",
         {std::string(299, 'e'), "z"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The same two file names are rewritten for each row.
        for (const std::string& path :
             {WritePlain("twin", row.content), WriteGzip("twin.gz", row.content)})
        {
            SCOPED_TRACE(path);
            igzstream in;
            in.open(path.c_str(), std::ios::in);
            EXPECT_EQ(Lines(in), row.lines);
        }
    }
}

TEST_F(GzStreamTest, EachRefillReadsUpTo299Characters)
{
    struct Row
    {
        int size;
        int refills[3];
    };
    // Each entry is what one refill must hold, and 0 means the next refill must find the end of
    // input: 700 characters give 299 + 299 + 102.
    const Row rows[] = {{299, {299, 0, 0}}, {300, {299, 1, 0}}, {700, {299, 299, 102}}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.size);
        std::string path = WriteGzip("r.gz", std::string(static_cast<size_t>(row.size), 'q'));
        igzstream in;
        in.open(path.c_str(), std::ios::in);
        // The buffer is driven directly, so in_avail shows the size of each refill.
        std::streambuf* buf = in.rdbuf();
        for (int refill : row.refills)
        {
            if (refill == 0)
            {
                EXPECT_EQ(buf->sgetc(), EOF);
                break;
            }
            // sgetc on an emptied get area triggers the refill without consuming a character.
            ASSERT_EQ(buf->sgetc(), 'q');
            EXPECT_EQ(buf->in_avail(), refill);
            // Consumes exactly one refill, so the next sgetc has to refill again.
            for (int i = 0; i < refill; ++i)
            {
                buf->sbumpc();
            }
        }
    }
}

TEST_F(GzStreamTest, UpToFourCharactersCanBePutBackAcrossRefills)
{
    // Refills of 299 and 2 characters, then the end of input. The last refill keeps two
    // characters of each earlier one, moved within the buffer onto an overlapping place.
    std::string content;
    // The letters cycle through the alphabet, so each put-back character can be told apart from
    // its neighbours.
    for (int i = 0; i < 301; ++i)
    {
        content += static_cast<char>('A' + i % 26);
    }
    std::string path = WriteGzip("p.gz", content);
    struct Row
    {
        int consumed;
        int next;
        int canPutBack;
    };
    // After 300 characters the second refill holds 4 kept characters and the one just read.
    const Row rows[] = {{300, content[300], 5}, {301, EOF, 4}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.consumed);
        igzstream in;
        in.open(path.c_str(), std::ios::in);
        std::streambuf* buf = in.rdbuf();
        for (int i = 0; i < row.consumed; ++i)
        {
            ASSERT_EQ(buf->sbumpc(), content[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(buf->sgetc(), row.next);
        // Each sungetc steps back one place and must return the character consumed there, walking
        // backwards across the refill boundary.
        for (int back = 1; back <= row.canPutBack; ++back)
        {
            ASSERT_EQ(buf->sungetc(), content[static_cast<size_t>(row.consumed - back)]) << back;
        }
        // One step past the limit is refused.
        EXPECT_EQ(buf->sungetc(), EOF);
    }
}

TEST_F(GzStreamTest, RefusedModesOpenNothing)
{
    struct Row
    {
        const char* name;
        int mode;
    };
    // At-end, appending, read-write and a mode with neither direction are all refused.
    const Row rows[] = {
        {"in ate", std::ios::in | std::ios::ate},
        {"out app", std::ios::out | std::ios::app},
        {"in out", std::ios::in | std::ios::out},
        {"neither in nor out", std::ios::binary},
    };
    std::string path = Path("never");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        gzstreambuf buf;
        // The refused open returns nullptr and creates no file.
        EXPECT_EQ(buf.open(path.c_str(), row.mode), nullptr);
        EXPECT_EQ(buf.is_open(), 0);
        EXPECT_FALSE(std::filesystem::exists(path));

        igzstream in;
        in.open(path.c_str(), row.mode);
        // At the stream level the same refusal sets badbit.
        EXPECT_TRUE(in.bad());
    }
}

TEST_F(GzStreamTest, MissingFileMakesTheStreamBad)
{
    igzstream in;
    in.open(Path("missing").c_str(), std::ios::in);
    EXPECT_TRUE(in.bad());
    EXPECT_EQ(in.rdbuf()->is_open(), 0);
    std::string line = "stale";
    // GetLine reports failure and empties the line it was given.
    EXPECT_FALSE(GetLine(in, line));
    EXPECT_EQ(line, "");

    // The constructor that takes a name fails the same way.
    igzstream direct(Path("missing.gz").c_str());
    EXPECT_TRUE(direct.bad());
    // Even a bad stream yields the single empty line that ForEachLine gives for no input.
    EXPECT_EQ(Lines(direct), std::vector<std::string>{""});
}

TEST_F(GzStreamTest, SecondOpenIsRefusedAndTheFirstFileStaysOpen)
{
    std::string first = WriteGzip("first.gz", "first\n");
    std::string second = WritePlain("second", "second\n");
    igzstream in;
    in.open(first.c_str(), std::ios::in);
    // A second open on the buffer returns nullptr without touching the stream's state.
    EXPECT_EQ(in.rdbuf()->open(second.c_str(), std::ios::in), nullptr);
    EXPECT_TRUE(in.good());
    // Through the stream the same refusal sets badbit, yet the first file stays open and, once the
    // state is cleared, is read from its start.
    in.open(second.c_str(), std::ios::in);
    EXPECT_TRUE(in.bad());
    EXPECT_EQ(in.rdbuf()->is_open(), 1);
    in.clear();
    EXPECT_EQ(ReadAll(in), "first\n");
}

TEST_F(GzStreamTest, ClosedBufferOpensAgainOnAnotherFile)
{
    std::string first = WriteGzip("first.gz", "first file\n");
    std::string second = WritePlain("second", "second\n");
    igzstream in;
    in.open(first.c_str(), std::ios::in);
    // Reading one character makes the first refill from the first file.
    EXPECT_EQ(in.get(), 'f');
    in.close();
    // Closing leaves the stream's state good.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.rdbuf()->is_open(), 0);
    in.open(second.c_str(), std::ios::in);
    EXPECT_TRUE(in.good());
    // Nothing of the first file is left in the buffer.
    EXPECT_EQ(ReadAll(in), "second\n");
}

TEST_F(GzStreamTest, FailedOpenKeepsBadbitAfterALaterSuccess)
{
    std::string path = WritePlain("there", "x");
    igzstream in;
    in.open(Path("absent").c_str(), std::ios::in);
    // The badbit from the failed open remains, because a later successful open does not clear the
    // stream state.
    in.open(path.c_str(), std::ios::in);
    EXPECT_EQ(in.rdbuf()->is_open(), 1);
    EXPECT_TRUE(in.bad());
}

TEST_F(GzStreamTest, CloseOfANeverOpenedStreamChangesNothing)
{
    igzstream in;
    in.close();
    EXPECT_TRUE(in.good());
    gzstreambuf buf;
    // Closing a buffer that was never opened reports failure with nullptr.
    EXPECT_EQ(buf.close(), nullptr);
    EXPECT_EQ(buf.sgetc(), EOF);
}

TEST_F(GzStreamTest, DestroyingAnOpenStreamClosesItsFile)
{
    std::string path = WriteGzip("d.gz", "data\n");
    // Counted before opening, so the difference shows the one descriptor the stream holds.
    int before = OpenDescriptors();
    {
        igzstream in;
        in.open(path.c_str(), std::ios::in);
        // Reading makes the stream open and fill from the file before the count is taken.
        EXPECT_EQ(in.get(), 'd');
        EXPECT_EQ(OpenDescriptors(), before + 1);
    }
    // The stream was destroyed at the end of the block above, closing its file.
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(GzStreamTest, WritePathCompressesWhatItIsGiven)
{
    std::string content = AllBytes() + std::string(1000, 'w');
    std::string path = Path("out.gz");
    // With a zero umask the file's mode bits are exactly those the buffer requests; the old mask
    // is restored afterwards.
    mode_t oldMask = umask(0);
    {
        gzstreambuf buf;
        ASSERT_NE(buf.open(path.c_str(), std::ios::out), nullptr);
        std::ostream out(&buf);
        out << content;
        // flush hands all the text to the buffer, and close then finishes the gzip file.
        out.flush();
        EXPECT_TRUE(out.good());
        // Reading from a writing buffer gives nothing.
        EXPECT_EQ(buf.sgetc(), EOF);
        EXPECT_EQ(buf.close(), &buf);
    }
    umask(oldMask);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0664u);

    gzFile file = gzopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // One spare byte lets gzread show that the file holds no more than the content.
    std::string back(content.size() + 1, '\0');
    EXPECT_EQ(gzread(file, back.data(), static_cast<unsigned>(back.size())),
              static_cast<int>(content.size()));
    gzclose(file);
    back.resize(content.size());
    EXPECT_EQ(back, content);
}

TEST_F(GzStreamTest, FailedWritesLeaveTheBufferIntact)
{
    // Every write to /dev/full fails with no space left on the device.
    if (access("/dev/full", W_OK) != 0)
    {
        GTEST_SKIP() << "no /dev/full";
    }
    // Incompressible bytes, so that zlib soon writes to the device and fails.
    std::string chunk(4096, '\0');
    // The pseudo-random bytes barely compress, so compressed output reaches the device early.
    uint32_t state = 12345;
    for (char& c : chunk)
    {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    gzstreambuf buf;
    ASSERT_NE(buf.open("/dev/full", std::ios::out), nullptr);
    std::ostream out(&buf);
    // Writes at most about 4 MB, stopping at the first failure.
    for (int i = 0; i < 1000 && out.good(); ++i)
    {
        out << chunk;
    }
    // By now the write failure has reached the stream as badbit.
    ASSERT_TRUE(out.bad());
    // Every later character is refused in turn; none is stored beyond the buffer.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(buf.sputc('x'), EOF);
    }
    EXPECT_EQ(buf.is_open(), 1);
    // sputn accepts none of the ten characters.
    EXPECT_EQ(buf.sputn(chunk.data(), 10), 0);
    EXPECT_EQ(buf.pubsync(), -1);
    // After failed writes, close reports failure yet still leaves the buffer closed.
    EXPECT_EQ(buf.close(), nullptr);
    EXPECT_EQ(buf.is_open(), 0);
}

TEST_F(GzStreamTest, ReadingBufferRefusesOutput)
{
    std::string path = WritePlain("in", "abc");
    gzstreambuf buf;
    ASSERT_NE(buf.open(path.c_str(), std::ios::in), nullptr);
    // A buffer opened for reading accepts no character; sync on it succeeds without disturbing the
    // read position.
    EXPECT_EQ(buf.sputc('z'), EOF);
    EXPECT_EQ(buf.pubsync(), 0);
    EXPECT_EQ(buf.sgetc(), 'a');
}

TEST_F(GzStreamTest, ReadErrorsMakeTheStreamBadWithOneLineOnStandardError)
{
    std::string text;
    // 20000 lines of varied numbers keep the compressed file above 20000 bytes, so halving it or
    // changing bytes 5000..5007 falls inside compressed data.
    for (int i = 0; i < 20000; ++i)
    {
        text += std::to_string(i * 7919 % 100003) + " line\n";
    }
    const std::string good = WriteGzip("good.gz", text);
    // The compressed bytes, read back so broken copies can be built from them.
    std::string bytes = mTemp.Read("good.gz");
    ASSERT_GT(bytes.size(), 20000u);
    const std::string truncated = WritePlain("truncated.gz", bytes.substr(0, bytes.size() / 2));
    for (size_t i = 5000; i < 5008; ++i)
    {
        bytes[i] = '\xff';
    }
    const std::string corrupt = WritePlain("corrupt.gz", bytes);
    // A directory opens without error; its failure appears only when reading.
    const std::string directory = Path("dir");
    ASSERT_TRUE(std::filesystem::create_directory(directory));

    struct Row
    {
        std::string path;
        const char* message; // nullptr: no error; "": any message of zlib's
    };
    const Row rows[] = {
        {good, nullptr},
        {truncated, "unexpected end of file"},
        {corrupt, ""},
        {directory, "Is a directory"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        igzstream in;
        in.open(row.path.c_str(), std::ios::in);
        // Each open succeeds; any fault shows up only while reading.
        ASSERT_TRUE(in.good());
        testing::internal::CaptureStderr();
        std::string delivered;
        for (const std::string& line : Lines(in))
        {
            // Lines drops the newlines, so one is added after each line; the good file's final
            // newline therefore gives text plus one extra newline.
            delivered += line + "\n";
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (row.message == nullptr)
        {
            EXPECT_FALSE(in.bad());
            EXPECT_EQ(err, "");
            EXPECT_EQ(delivered, text + "\n");
            continue;
        }
        EXPECT_TRUE(in.bad());
        // read_failed tells a read error apart from a plain end of input.
        EXPECT_TRUE(in.rdbuf()->read_failed());
        const std::string head = "ERROR: reading " + row.path + " failed: ";
        ASSERT_EQ(err.substr(0, head.size()), head);
        // The message is a single line with text after the head.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        EXPECT_GT(err.size(), head.size() + 1);
        if (*row.message != '\0')
        {
            EXPECT_EQ(err, head + row.message + "\n");
        }
        // What was decompressed before the fault is delivered, and nothing more.
        EXPECT_LT(delivered.size(), text.size());
        // The last delivered newline was added after a line that may have been partial, so it is
        // left out of the comparison.
        EXPECT_EQ(text.compare(0, delivered.size() - 1, delivered, 0, delivered.size() - 1), 0);
        // A read after the fault gives end of input without a second message.
        testing::internal::CaptureStderr();
        EXPECT_EQ(in.get(), EOF);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// gzclose fails on a file whose last member was cut short by its end once zlib has met that end,
// even when the reader stopped before the characters that precede it; the buffer's close follows.
TEST_F(GzStreamTest, CloseFailsAsGzcloseDoesAfterAMemberCutShort)
{
    const std::string text(1000, 't');
    WriteGzip("m.gz", text);
    const std::string member = mTemp.Read("m.gz");
    std::string badCheck = member;
    // The eighth byte from the end is the first byte of the gzip trailer's CRC-32, so flipping one
    // bit breaks the check.
    badCheck[member.size() - 8] ^= 1;
    struct Row
    {
        const char* name;
        std::string bytes;
        bool closes;
    };
    // gzread decides the closes column: after reading only 299 characters, gzclose succeeds for
    // the bad check but fails for a trailer or header cut short.
    const Row rows[] = {
        {"whole member", member, true},
        {"trailer cut short", member.substr(0, member.size() - 4), false},
        {"header cut short", member.substr(0, 5), false},
        {"bad check", badCheck, true},
        {"plain text", text, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string path = WritePlain("f", row.bytes);
        gzFile reference = gzopen(path.c_str(), "rb");
        ASSERT_NE(reference, nullptr);
        char block[299];
        // One read of 299 characters, the size of the buffer's first refill.
        gzread(reference, block, sizeof block);
        EXPECT_EQ(gzclose(reference) == Z_OK, row.closes);

        gzstreambuf buf;
        ASSERT_NE(buf.open(path.c_str(), std::ios::in), nullptr);
        testing::internal::CaptureStderr();
        // One refill, matching the single gzread above; any error line it prints is captured and
        // discarded.
        buf.sgetc();
        testing::internal::GetCapturedStderr();
        // close must succeed exactly when gzclose did.
        EXPECT_EQ(buf.close() == &buf, row.closes);
    }
}

// Files pieced together from gzip members (empty, short, longer than zlib's buffers, stored or
// compressed), plain bytes, zeros and lone magic bytes, some cut short or with a byte changed:
// the stream delivers what gzread delivers, 299 characters a call, and tells its fault alike.
TEST_F(GzStreamTest, SeededRandomFilesReadAsGzreadReadsThem)
{
    uint32_t state = 0;
    // Linear congruential generator shared by the lambdas below; setting state to a seed
    // reproduces that seed's file.
    const auto next = [&](uint32_t below) {
        state = state * 1103515245u + 12345u;
        // Drops the low eight bits, which repeat with short periods in this generator.
        return (state >> 8) % below;
    };
    const auto text = [&](uint32_t size, bool compressible) {
        std::string bytes;
        for (uint32_t i = 0; i < size; ++i)
        {
            bytes += compressible ? "ACGT\n"[next(5)] : static_cast<char>(next(256));
        }
        return bytes;
    };
    const auto gzip = [&](const std::string& bytes) {
        z_stream stream = {};
        // Level 0 to 9; level 0 makes stored blocks.
        deflateInit2(&stream, static_cast<int>(next(10)), Z_DEFLATED, MAX_WBITS + 16, 8,
                     Z_DEFAULT_STRATEGY);
        std::string member(deflateBound(&stream, bytes.size()) + 32, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        stream.next_out = reinterpret_cast<Bytef*>(member.data());
        stream.avail_out = static_cast<uInt>(member.size());
        // Z_FINISH with room for deflateBound's estimate completes the member in one call.
        deflate(&stream, Z_FINISH);
        member.resize(stream.total_out);
        deflateEnd(&stream);
        return member;
    };
    // Each seed restarts the generator, so a failing seed can be rerun on its own.
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        state = seed;
        std::string bytes;
        // One to four pieces per file.
        for (uint32_t piece = 0, pieces = 1 + next(4); piece < pieces; ++piece)
        {
            // Cases 3 to 7 all fall through to the default, so five draws in eight add a gzip
            // member.
            switch (next(8))
            {
            case 0:
                bytes += text(next(30), false);
                break;
            case 1:
                bytes += std::string(next(20000), '\0');
                break;
            case 2:
                bytes += next(2) == 0 ? "\x1f" : "\x1f\x8b";
                break;
            default:
                // One member in four is empty; the others hold up to 49999 characters, and two in
                // three of those are compressible bases and newlines.
                bytes += gzip(text(next(4) == 0 ? 0 : next(50000), next(3) != 0));
            }
        }
        // A third of the files are cut to a random length below their current size.
        if (!bytes.empty() && next(3) == 0)
        {
            bytes.resize(next(static_cast<uint32_t>(bytes.size())));
        }
        if (!bytes.empty() && next(3) == 0)
        {
            // XOR with a value from 1 to 255, so the chosen byte always changes.
            bytes[next(static_cast<uint32_t>(bytes.size()))] ^= static_cast<char>(1 + next(255));
        }
        const std::string path = WritePlain("random", bytes);

        gzFile reference = gzopen(path.c_str(), "rb");
        ASSERT_NE(reference, nullptr);
        std::string expected;
        char block[299];
        int got = 0;
        // gzread takes 299 bytes a call, as the buffer does on each refill.
        while ((got = gzread(reference, block, sizeof block)) > 0)
        {
            expected.append(block, static_cast<size_t>(got));
        }
        int error = Z_OK;
        const std::string message = gzerror(reference, &error);
        // A fault shows as a negative count or as an error that gzerror still reports after the
        // loop.
        const bool failed = got < 0 || error != Z_OK;
        const bool closes = gzclose(reference) == Z_OK;

        gzstreambuf buf;
        ASSERT_NE(buf.open(path.c_str(), std::ios::in), nullptr);
        std::istream in(&buf);
        testing::internal::CaptureStderr();
        // ReadAll stops at the end of input, which is also where a fault ends the reading.
        const std::string delivered = ReadAll(in);
        const std::string err = testing::internal::GetCapturedStderr();
        // EXPECT_TRUE avoids printing both strings in full; only the sizes go into the message.
        EXPECT_TRUE(delivered == expected) << delivered.size() << " for " << expected.size();
        EXPECT_EQ(buf.read_failed(), failed);
        // zlib's message begins with the name it was given, as the stream's line does.
        EXPECT_EQ(err, failed ? "ERROR: reading " + path +
                                    " failed: " + message.substr(path.size() + 2) + "\n"
                              : "");
        // close must succeed exactly when gzclose did.
        EXPECT_EQ(buf.close() == &buf, closes);
    }
}
