// Tests of reading and writing lists of file names.
#include "foundation/CLibraryAdditions.h"
#include "foundation/FileUtils.h"
#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ios>
#include <istream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(ReadFOF, StripsWhiteSpaceAndSkipsEmptyLines)
{
    struct Row
    {
        const char* name;
        std::string text;
        Names entries;
        bool whole = true; // false: an overlong line ended the list
    };
    const std::string longest(kReadBufSize - 1, 'n');
    const std::string bom = "\xEF\xBB\xBF";
    const Row rows[] = {
        {"spaces inside and around", " a.fa \n\nb c\nd\n", {"a.fa", "bc", "d"}},
        {"last line without newline", "x\ny", {"x", "y"}},
        {"final newline adds nothing", "x\ny\n", {"x", "y"}},
        {"blank lines of tabs and spaces", "  \t \n\t\n\tz\t\n", {"z"}},
        {"order and duplicates kept", "b\na\nb\n", {"b", "a", "b"}},
        {"empty file", "", {}},
        {"overlong line ends the list", longest + "yz\nlater\n", {longest}, false},
        // A carriage return that ends a line belongs to the line end; elsewhere it stays.
        {"CR LF lines", " a.fa \r\n\r\nb c\r\nd\r\n", {"a.fa", "bc", "d"}},
        {"CR LF lines, last one without newline", "x\r\ny\r", {"x", "y"}},
        {"a line of a lone carriage return is empty", "\r\nx\n\r", {"x"}},
        {"carriage return inside a line stays", "a\rb\r\n\rc\n", {"a\rb", "\rc"}},
        {"carriage return before a space stays", "d\r \n", {"d\r"}},
        {"only the last of two carriage returns ends the line", "d\r\r\n", {"d\r"}},
        {"carriage return before a NUL stays", std::string("d\r\0x\r\ne\n", 8), {"d\r", "e"}},
        {"longest line, then CR LF", longest + "\r\nlater\r\n", {longest, "later"}},
        {"longest line, then a carriage return at the end", longest + "\r", {longest}},
        {"longest line less one, then CR LF",
         longest.substr(1) + "\r\nz",
         {longest.substr(1), "z"}},
        {"longest line, then a carriage return and more",
         longest + "\rx\nlater\n",
         {longest},
         false},
        // A UTF-8 byte-order mark that begins the list is no part of its first line; elsewhere,
        // or a second one, it stays.
        {"byte-order mark", bom + "a.fa\nb\n", {"a.fa", "b"}},
        {"byte-order mark, then CR LF lines", bom + " x \r\ny\r\n", {"x", "y"}},
        {"byte-order mark and a lone carriage return", bom + "\r\nx", {"x"}},
        {"byte-order mark alone", bom, {}},
        {"byte-order mark only at the start", "a\n" + bom + "b\n", {"a", bom + "b"}},
        {"byte-order mark after a space stays", " " + bom + "a\n", {bom + "a"}},
        {"second byte-order mark stays", bom + bom + "a\n", {bom + "a"}},
        {"part of a byte-order mark stays", "\xEF\xBB\n\xEF", {"\xEF\xBB", "\xEF"}},
        {"longest line after a byte-order mark", bom + longest + "\nlater", {longest, "later"}},
        {"longest line after a byte-order mark, then CR LF",
         bom + longest + "\r\nlater\n",
         {longest, "later"}},
        {"longest line after a byte-order mark, then a carriage return at the end",
         bom + longest + "\r",
         {longest}},
        {"overlong line after a byte-order mark", bom + longest + "y\nlater\n", {longest}, false},
        {"longest line after a byte-order mark, then a carriage return and more",
         bom + longest + "\rx\nlater\n",
         {longest},
         false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const std::string path = dir.Write("list.fof", row.text);
        Names out;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool whole = ReadFOF(path, out);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(out, row.entries);
        // Only the overlong line is a failure, told on standard error.
        EXPECT_EQ(whole, row.whole);
        EXPECT_EQ(err, row.whole ? ""
                                 : "ERROR: reading " + path +
                                       " stopped at a line longer than 299999 characters\n");

        // The entry-by-entry form reads the same entries; quiet, it tells nothing.
        Names quiet;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(
            ForEachFOFEntry(
                path, [&](std::string& entry) { quiet.push_back(entry); }, LinesReport::Quiet),
            whole);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(quiet, row.entries);
    }
}

// Delivers its text, then fails the next read as a file stream's buffer does on a read error: it
// throws, and the stream turns that into its bad state.
class FailingAfterBuf : public std::streambuf
{
  public:
    explicit FailingAfterBuf(std::string text) : mText(std::move(text))
    {
        setg(mText.data(), mText.data(), mText.data() + mText.size());
    }

  protected:
    int_type underflow() override { throw std::ios_base::failure("read error"); }

  private:
    std::string mText;
};

TEST(ReadLines, ReadErrorAtTheLineEndIsAReadError)
{
    // The carriage return after a line of the most characters is looked at after the line has
    // been read; a read that fails there, or right after it, still fails the reading.
    const std::string longest(kReadBufSize - 1, 'n');
    struct Row
    {
        const char* name;
        std::string text;
        Names lines;
    };
    const Row rows[] = {
        {"after a short CR LF line", "a\r\n", {"a"}},
        {"after the longest line and its carriage return", longest + "\r", {}},
        {"after the longest line and its CR LF", longest + "\r\n", {longest}},
        // Behind a byte-order mark the longest line is read on past the mark's room.
        {"after a byte-order mark and the longest line", "\xEF\xBB\xBF" + longest, {}},
        {"after a byte-order mark, the longest line and its CR LF",
         "\xEF\xBB\xBF" + longest + "\r\n",
         {longest}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        FailingAfterBuf buffer(row.text);
        std::istream in(&buffer);
        Names lines;
        EXPECT_EQ(
            ReadLines(
                in, "list", [&](std::string& line) { lines.push_back(line); }, LinesReport::Quiet),
            LinesEnd::ReadFailed);
        EXPECT_TRUE(in.bad());
        EXPECT_EQ(lines, row.lines);
    }
}

TEST(ReadFOF, AppendsListAfterListInReadingOrder)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string first = dir.Write("first.fof", "a\nb\n");
    const std::string second = dir.Write("second.fof", "c");
    Names out = {"kept"};
    ReadFOF(first, out);
    ReadFOF(second.c_str(), out);
    EXPECT_EQ(out, (Names{"kept", "a", "b", "c"}));
}

TEST(ReadFOF, ListThatCannotBeOpenedIsReportedAndAddsNothing)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string missing = dir.Path("missing.fof");
    const std::string folder = dir.Path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0775), 0);
    struct Row
    {
        std::string name;
        std::string message;
    };
    const Row rows[] = {
        {missing, "ERROR: Could not open " + missing + "\n"},
        {"", "ERROR: Could not open \n"},
        {folder, "ERROR: Could not open " + folder + "\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Names out = {"kept"};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ReadFOF(row.name, out));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.message);
        EXPECT_EQ(out, Names{"kept"});

        testing::internal::CaptureStdout();
        EXPECT_FALSE(ForEachFOFEntry(
            row.name, [&](std::string& entry) { out.push_back(entry); }, LinesReport::Quiet));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(out, Names{"kept"});
    }
}

TEST(WriteFOF, WritesEachEntryAndANewline)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("out.fof");

    WriteFOF(path, {"x", "y"});
    EXPECT_EQ(dir.Read("out.fof"), "x\ny\n");

    // Truncates what was there; an empty list leaves an empty file.
    WriteFOF(path, {});
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);

    // Entries are written unchanged; a space does not survive the way back, nor does a carriage
    // return that ends an entry (it reads as part of the line end).
    WriteFOF(path, {"a b", " c\t", "d\r", "e\rf"});
    EXPECT_EQ(dir.Read("out.fof"), "a b\n c\t\nd\r\ne\rf\n");
    Names back;
    ReadFOF(path, back);
    EXPECT_EQ(back, (Names{"ab", "c", "d", "e\rf"}));
}

TEST(WriteFOF, CreatesWithMode0664LessTheUmask)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Row
    {
        mode_t umask;
        mode_t mode;
    };
    const Row rows[] = {{0, 0664}, {022, 0644}, {027, 0640}, {0777, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.umask);
        const std::string path = dir.Path("mode" + std::to_string(row.umask) + ".fof");
        const mode_t old = umask(row.umask);
        WriteFOF(path, {"x"});
        umask(old);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.mode);
    }
}

TEST(WriteFOF, FileThatCannotBeCreatedIsSilent)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("no-such-folder/out.fof");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    WriteFOF(path, {"x"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

} // namespace
