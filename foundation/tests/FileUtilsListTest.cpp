// Tests of reading and writing lists of file names.
#include "foundation/CLibraryAdditions.h"
#include "foundation/FileUtils.h"
#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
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
    };
    const std::string longest(kReadBufSize - 1, 'n');
    const Row rows[] = {
        {"spaces inside and around, carriage return kept",
         " a.fa \n\nb c\nd\r\n",
         {"a.fa", "bc", "d\r"}},
        {"last line without newline", "x\ny", {"x", "y"}},
        {"final newline adds nothing", "x\ny\n", {"x", "y"}},
        {"blank lines of tabs and spaces", "  \t \n\t\n\tz\t\n", {"z"}},
        {"order and duplicates kept", "b\na\nb\n", {"b", "a", "b"}},
        {"a lone carriage return is an entry", "\r\n", {"\r"}},
        {"empty file", "", {}},
        {"overlong line ends the list", longest + "yz\nlater\n", {longest}},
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
        const bool overlong = row.text.size() > kReadBufSize;
        EXPECT_EQ(whole, !overlong);
        EXPECT_EQ(err, overlong ? "ERROR: reading " + path +
                                      " stopped at a line longer than 299999 characters\n"
                                : "");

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

    // Entries are written unchanged, and a space does not survive the way back.
    WriteFOF(path, {"a b", " c\t", "d\r"});
    EXPECT_EQ(dir.Read("out.fof"), "a b\n c\t\nd\r\n");
    Names back;
    ReadFOF(path, back);
    EXPECT_EQ(back, (Names{"ab", "c", "d\r"}));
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
