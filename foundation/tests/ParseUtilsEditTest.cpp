// Tests of string editing, splitting, field cutting, keyword search, keyword line reading and the
// integer line reader.
#include "foundation/ParseUtils.h"

#include <gtest/gtest.h>

#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TEST(ParseUtilsEdit, StrippingAndCaseChanges)
{
    struct Row
    {
        const char* name;
        void (*edit)(std::string&);
        std::string in, expected;
    };
    // Space, tab and newline count as whitespace, but \r and \f are kept, so "ab\n\r" keeps its
    // newline behind the \r. The case changes touch only ASCII letters; the neighbours @, [, ` and
    // { and the high bytes stay the same.
    const Row rows[] = {
        {"leading: tab and spaces", StripLeadingSpaces, "\t  ab", "ab"},
        {"leading: whitespace only", StripLeadingSpaces, "   ", ""},
        {"leading: keeps inner and trailing", StripLeadingSpaces, "\na b ", "a b "},
        {"leading: carriage return is content", StripLeadingSpaces, "\r ab", "\r ab"},
        {"trailing: carriage return ends it", StripTrailingSpace, "ab\n\r", "ab\n\r"},
        {"trailing: run removed", StripTrailingSpace, " ab \t\n", " ab"},
        {"trailing: whitespace only", StripTrailingSpace, " \n", ""},
        {"trailing: empty", StripTrailingSpace, "", ""},
        {"everywhere: tab and space", StripWhiteSpace, "a\tb ", "ab"},
        {"everywhere: keeps carriage return", StripWhiteSpace, " a\r\nb c\f", "a\rbc\f"},
        {"everywhere: whitespace only", StripWhiteSpace, "\t \n", ""},
        {"lower: only A-Z change", ToLowerCase, "AbZ-9@[\xC4", "abz-9@[\xC4"},
        {"upper: only a-z change", ToUpperCase, "azAZ`{\xE4", "AZAZ`{\xE4"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each editor changes its argument in place, so the row's input is copied first.
        std::string s = row.in;
        row.edit(s);
        EXPECT_EQ(s, row.expected);
    }
}

TEST(ParseUtilsEdit, SubstringTests)
{
    const std::string abc = "abc";
    EXPECT_TRUE(Contains(abc, "bc"));
    EXPECT_TRUE(Contains(abc, std::string("bc")));
    // An empty needle matches "abc" for Contains and for StartsWith.
    EXPECT_TRUE(Contains(abc, ""));
    EXPECT_FALSE(Contains(abc, "C"));
    EXPECT_FALSE(Contains(abc, std::string("abcd")));
    EXPECT_FALSE(Contains(std::string(), "a"));

    EXPECT_TRUE(StartsWith(abc, "ab"));
    EXPECT_TRUE(StartsWith(abc, std::string("abc")));
    EXPECT_TRUE(StartsWith(abc, ""));
    EXPECT_FALSE(StartsWith(abc, "abcd"));
    EXPECT_FALSE(StartsWith(abc, std::string("bc")));
    EXPECT_FALSE(StartsWith("xab", "ab"));

    EXPECT_TRUE(ContainsOnlyWS(""));
    EXPECT_TRUE(ContainsOnlyWS("\t\n "));
    // \r is not whitespace for ContainsOnlyWS, matching the stripping rules.
    EXPECT_FALSE(ContainsOnlyWS("\r"));
    EXPECT_FALSE(ContainsOnlyWS(" a "));
}

TEST(ParseUtilsEdit, SplitStopsAfterAnEmptyField)
{
    struct Row
    {
        std::string s, delim;
        Strings expected;
    };
    // out's old content is replaced. Splitting goes on at each delimiter until it meets an empty
    // field after another field, and the rest is kept whole as the last element: "a,,b,c" gives
    // "a" and ",b,c". A leading empty field does not stop it (",a" gives "" and "a"). Text without
    // the delimiter, even empty text, gives no fields, and an empty delimiter gives "" then the
    // whole string.
    const Row rows[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,b,", ",", {"a", "b", ""}},
        {",a", ",", {"", "a"}},
        {",", ",", {"", ""}},
        {"a,,b,c", ",", {"a", ",b,c"}},
        {",,a", ",", {"", ",a"}},
        {"abc", ",", {}},
        {"", ",", {}},
        {"a::b::c", "::", {"a", "b", "c"}},
        {"a:::b", "::", {"a", ":b"}},
        {"ab", "", {"", "ab"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("\"" + row.s + "\" at \"" + row.delim + "\"");
        Strings out = {"left", "over"};
        Split(row.s, out, row.delim);
        EXPECT_EQ(out, row.expected);
    }
}

TEST(ParseUtilsEdit, CutStringTakesTheNthField)
{
    struct Row
    {
        std::string s;
        int n;
        bool ok;
        std::string expected;
    };
    // Fields are numbered from 1, and 0 returns the whole string. A field past the last, or a
    // negative n, returns false with out emptied; empty text has only field 1, which is empty.
    const Row rows[] = {
        {"a:b:c", 1, true, "a"}, {"a:b:c", 2, true, "b"},     {"a:b:c", 3, true, "c"},
        {"a:b:c", 4, false, ""}, {"a:b:c", 0, true, "a:b:c"}, {"a:b:c", -1, false, ""},
        {"abc", 1, true, "abc"}, {"abc", 2, false, ""},       {"a::c", 2, true, ""},
        {"a:b:", 3, true, ""},   {":a", 1, true, ""},         {"", 1, true, ""},
        {"", 2, false, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("\"" + row.s + "\" n=" + std::to_string(row.n));
        std::string out = "stale";
        EXPECT_EQ(CutString(row.s, out, row.n, ':'), row.ok);
        EXPECT_EQ(out, row.expected);
        out = "stale";
        EXPECT_EQ(Cut(row.s, out, row.n, ':'), row.ok);
        EXPECT_EQ(out, row.expected);
    }
}

TEST(ParseUtilsEdit, OutputMayBeTheInput)
{
    std::string path = "runs/r1/reads.fa";
    // The cut result may be written into the string being cut.
    EXPECT_TRUE(CutString(path, path, 2, '/'));
    EXPECT_EQ(path, "r1");
    std::string ds = "DS: CHROMAT_FILE: r1.scf";
    GetRemainderAfter("CHROMAT_FILE: ", ds, ds);
    EXPECT_EQ(ds, "r1.scf");
}

TEST(ParseUtilsEdit, KeywordSearchTakesTheEarliestThenTheEarlierKey)
{
    struct Row
    {
        const char* name;
        Strings keys;
        std::string s;
        int start;
        bool found;
        std::string foundKey;
        int next, index, first, last;
    };
    // The match at the earliest position wins, and at a tie the key earlier in the list wins,
    // whatever its index. next is one past the match, which equals the length at the line's end.
    // On a miss the found key is left as it was, next, first and last become -1, and the index is
    // 0, so first is what tells a miss apart from key 0.
    const Row rows[] = {
        {"earliest position wins", {"CO", "BQ"}, "xx BQ CO", 0, true, "BQ", 5, 1, 3, 4},
        {"tie to the earlier key", {"AB", "A"}, "xxAB", 0, true, "AB", 4, 0, 2, 3},
        {"tie to the earlier key, not index 0", {"B", "A", "AB"}, "xxAB", 0, true, "A", 3, 1, 2, 2},
        {"search from start", {"CO"}, "CO x CO", 1, true, "CO", 7, 0, 5, 6},
        {"key at the end", {"AF", "RD"}, "x RD", 0, true, "RD", 4, 1, 2, 3},
        {"case-sensitive", {"co"}, "CO", 0, false, "unchanged", -1, 0, -1, -1},
        {"no key occurs", {"CO", "BQ"}, "xyz", 0, false, "unchanged", -1, 0, -1, -1},
        {"occurrence before start", {"CO"}, "CO", 1, false, "unchanged", -1, 0, -1, -1},
        {"negative start", {"CO"}, "CO", -1, false, "unchanged", -1, 0, -1, -1},
        {"no keys", {}, "CO", 0, false, "unchanged", -1, 0, -1, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        int next = 99;
        std::string found = "unchanged";
        EXPECT_EQ(GetNextKeyword(row.keys, row.s, row.start, next, found), row.found);
        EXPECT_EQ(found, row.foundKey);
        EXPECT_EQ(next, row.next);
        int first = 99;
        int last = 99;
        EXPECT_EQ(FindNextOf(row.keys, row.s, row.start, first, last), row.index);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(last, row.last);
    }
}

TEST(ParseUtilsEdit, GetNextLineContainingReadsOnFromTheStream)
{
    std::istringstream in("AS 2 5\nxCO 1y\nBQ\nCO 2\n");
    std::string line;
    // The stream keeps its position between calls, so the second search starts after "xCO 1y".
    EXPECT_TRUE(GetNextLineContaining(in, "CO", line));
    EXPECT_EQ(line, "xCO 1y");
    EXPECT_TRUE(GetNextLineContaining(in, std::string("CO"), line));
    EXPECT_EQ(line, "CO 2");
    // Only the empty remainder after the final newline is left.
    EXPECT_FALSE(GetNextLineContaining(in, "CO", line));
    EXPECT_EQ(line, "");
}

TEST(ParseUtilsEdit, GetNextLineContainingTestsEveryDeliveredLine)
{
    struct Row
    {
        const char* name;
        std::string text;
        bool found;
        std::string line;
    };
    // On a miss, line holds the last line read, so "a\nb" leaves "b" and "a\nb\n" leaves an empty
    // line. \r stays part of the line.
    const Row rows[] = {
        {"last line without newline", "a\nb KEY", true, "b KEY"},
        {"no match, final newline", "a\nb\n", false, ""},
        {"no match, no final newline", "a\nb", false, "b"},
        {"empty input", "", false, ""},
        {"carriage return kept", "x\r\nKEY\r\n", true, "KEY\r"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::istringstream in(row.text);
        std::string line = "stale";
        EXPECT_EQ(GetNextLineContaining(in, "KEY", line), row.found);
        EXPECT_EQ(line, row.line);
    }
}

TEST(ParseUtilsEdit, GetNextLineContainingStopsAtAnUnreadableStreamOrOverlongLine)
{
    std::ifstream never;
    std::string line = "stale";
    // A stream that was never opened gives false and clears line.
    EXPECT_FALSE(GetNextLineContaining(never, "KEY", line));
    EXPECT_EQ(line, "");

    // An overlong line ends the reading: the key on the next line is never reached.
    std::istringstream overlong(std::string(300000, 'x') + "\nKEY\n");
    EXPECT_FALSE(GetNextLineContaining(overlong, "KEY", line));
    // The overlong line comes back as its first 299999 characters, and the search then ends.
    EXPECT_EQ(line, std::string(299999, 'x'));
}

TEST(ParseUtilsEdit, GetNextLineContainingTwoKeysAndKeyLists)
{
    std::istringstream two("x\nBQ 1\nCO 2\n");
    std::string line;
    // The two-key form matches a line that holds either key, so BQ's line comes first.
    EXPECT_TRUE(GetNextLineContaining(two, "CO", "BQ", line));
    EXPECT_EQ(line, "BQ 1");
    EXPECT_TRUE(GetNextLineContaining(two, "CO", "BQ", line));
    EXPECT_EQ(line, "CO 2");

    const Strings keys = {"CO", "BQ", "AF"};
    std::istringstream list("x\nAF y BQ\nz\n");
    int which = 99;
    EXPECT_TRUE(GetNextLineContaining(list, keys, line, which));
    EXPECT_EQ(line, "AF y BQ");
    // which is 2, AF's index, though BQ at index 1 also appears later in the same line.
    EXPECT_EQ(which, 2);
    EXPECT_FALSE(GetNextLineContaining(list, keys, line, which));
    // When no line matches, which is reset to 0.
    EXPECT_EQ(which, 0);
}

TEST(ParseUtilsEdit, GetRemainderAfterTheFirstOccurrence)
{
    struct Row
    {
        const char* key;
        std::string s, expected;
    };
    // The text after the first occurrence is kept; a missing key, or one at the very end, gives
    // "", and an empty key gives the whole string.
    const Row rows[] = {
        {"DS:", "DS:abc", "abc"}, {"XX", "DS:abc", ""}, {"abc", "DS:abc", ""},
        {"S", "ASBS c", "BS c"},  {"", "ab", "ab"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.key) + " in " + row.s);
        std::string out = "stale";
        GetRemainderAfter(row.key, row.s, out);
        EXPECT_EQ(out, row.expected);
    }
}

TEST(ParseUtilsEdit, GetIntsFromLineReadsTokensAsStrtol)
{
    struct Row
    {
        const char* name;
        std::string line;
        std::vector<int> values;
    };
    // Only space, tab and newline split tokens, and each token is read like base-10 strtol:
    // leading C whitespace such as \r, \v or \f is skipped, reading stops at the first non-digit,
    // and a token with no digits gives 0. Unlike NextInt, the negative limit here is -2147483648.
    const Row rows[] = {
        {"plain", "10 20 30", {10, 20, 30}},
        {"trailing whitespace adds nothing", "10 20 30  ", {10, 20, 30}},
        {"tabs and newline", "\t1\t2\n", {1, 2}},
        {"empty line", "", {}},
        {"spaces only", "   ", {}},
        {"non-number token gives 0", "7 x -3", {7, 0, -3}},
        {"digits then letters", "12abc", {12}},
        {"signs", "+5 -0 - +", {5, 0, 0, 0}},
        {"base 10 only", "0x1A 007", {0, 7}},
        {"minus inside a token ends it", "5-3", {5}},
        {"saturation", "99999999999 -99999999999", {2147483647, -2147483647 - 1}},
        {"limits",
         "2147483647 2147483648 -2147483648 -2147483649",
         {2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1}},
        {"leading zeros", "000000000000000000001", {1}},
        {"carriage return ending a token", "10 20\r", {10, 20}},
        {"lone carriage return token", "10 20 \r", {10, 20, 0}},
        {"C isspace skipped inside a token", "\r5 \v6 \f-7", {5, 6, -7}},
        {"whitespace does not join a token", "\r 5", {0, 5}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Results are appended, so a leading -1 checks that existing entries survive.
        std::vector<int> expected = {-1};
        expected.insert(expected.end(), row.values.begin(), row.values.end());

        std::vector<int> values = {-1};
        GetIntsFromLine(row.line, values);
        EXPECT_EQ(values, expected);

        // The char* overload writes into its argument, so it gets a NUL-terminated copy.
        std::vector<char> buffer(row.line.begin(), row.line.end());
        buffer.push_back('\0');
        values = {-1};
        GetIntsFromLine(buffer.data(), values);
        EXPECT_EQ(values, expected);
    }
}

TEST(ParseUtilsEdit, GetIntsFromLineCutsTheCallersBuffer)
{
    char buffer[] = "10 20  30\n";
    std::vector<int> values;
    GetIntsFromLine(buffer, values);
    EXPECT_EQ(values, (std::vector<int>{10, 20, 30}));
    // Only the whitespace character that ends each token becomes a NUL.
    const char expected[] = "10\0"
                            "20\0"
                            " 30\0";
    EXPECT_EQ(memcmp(buffer, expected, sizeof buffer), 0);
}

TEST(ParseUtilsEdit, IsBaseAcceptsExactlyTheBaseLetters)
{
    const std::string bases = "acgtACGTXNxn";
    // Every char value, including the negative ones, is checked, so nothing beyond the twelve
    // listed letters counts as a base.
    for (int c = -128; c < 128; ++c)
    {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(IsBase(ch), bases.find(ch) != std::string::npos) << "character " << c;
    }
}

TEST(ParseUtilsEdit, ShowHiddenNamesInvisibleCharacters)
{
    std::ostringstream out;
    ShowHidden("a \t\n\r", out);
    // Each character goes on its own line as index:char, with space, tab and newline named and \r
    // written raw.
    EXPECT_EQ(out.str(), "0:a\n1:SPACE\n2:TAB\n3:NEWLINE\n4:\r\n");
    std::ostringstream none;
    ShowHidden("", none);
    EXPECT_EQ(none.str(), "");
}

} // namespace
