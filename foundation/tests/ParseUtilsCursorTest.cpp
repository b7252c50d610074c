// Tests of the token cursors and number scanners: walks over whole lines, the sign and saturation
// rules, the finders' reported positions and the collectors.
#include "foundation/ParseUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Every (token, next) pair a caller walking s from start sees, up to and including the -1.
std::vector<std::pair<std::string, int>> WalkTokens(const std::string& s, int start)
{
    // Each step pairs the token a call returned with the position it left behind, so a row checks
    // both the text and where the cursor moved; the last pair carries the -1 that ends a walk.
    std::vector<std::pair<std::string, int>> steps;
    int pos = start;
    // A do loop makes at least one call, so a start at or past the end still yields its single
    // ("", -1) step; the cap of 20 steps ends a walk whose cursor never reaches -1 instead of
    // hanging the test.
    do
    {
        // NextString moves pos past the token and one delimiter, for example 0 to 2 on "a b", or
        // sets it to -1 when the token ends the line.
        std::string token = NextString(s, pos);
        steps.emplace_back(token, pos);
    } while (pos != -1 && steps.size() < 20);
    return steps;
}

// The int in each pair is the cursor position after the call that produced the value.
template <typename T> using Steps = std::vector<std::pair<T, int>>;

// next is called as next(s, pos) and its result converted to T, so one walker drives NextInt,
// NextLong and NextDouble against the same kind of table.
template <typename T, typename F> Steps<T> WalkNumbers(const std::string& s, int start, F next)
{
    Steps<T> steps;
    int pos = start;
    do
    {
        const T value = next(s, pos);
        steps.emplace_back(value, pos);
    } while (pos != -1 && steps.size() < 20);
    return steps;
}

TEST(ParseUtilsCursor, WhitespaceTokenWalks)
{
    struct Row
    {
        const char* name;
        std::string s;
        int start;
        Steps<std::string> expected;
    };
    // Only space, tab and newline separate tokens here, since the rows keep \r and \f inside
    // tokens. A following position is one past the delimiter, so "a b " reports 2 then 4, and only
    // a token that ends the line reports -1.
    const Row rows[] = {
        {"trailing space consumed", "a b ", 0, {{"a", 2}, {"b", 4}, {"", -1}}},
        {"last token ends the line", "a b", 0, {{"a", 2}, {"b", -1}}},
        {"runs of whitespace skipped", "\t\n a  b", 0, {{"a", 5}, {"b", -1}}},
        {"spaces only", "   ", 0, {{"", -1}}},
        {"empty line", "", 0, {{"", -1}}},
        {"carriage return is content", "x y\r", 0, {{"x", 2}, {"y\r", -1}}},
        {"form feed is content", "a\fb c", 0, {{"a\fb", 4}, {"c", -1}}},
        {"start inside a token", "abc de", 1, {{"bc", 4}, {"de", -1}}},
        {"start at the length", "ab", 2, {{"", -1}}},
        {"start beyond the length", "ab", 3, {{"", -1}}},
        {"negative start", "ab", -1, {{"", -1}}},
        {"index line", "read_7 0 57", 0, {{"read_7", 7}, {"0", 9}, {"57", -1}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WalkTokens(row.s, row.start), row.expected);
        // Seeding next with 99 makes a call that never writes it fail the check below.
        int next = 99;
        // GetNextWSDelimitedString and SplitNext must agree with the first step of the walk, so
        // all three cursors share one tokenising rule.
        EXPECT_EQ(GetNextWSDelimitedString(row.s, row.start, next), row.expected[0].first);
        EXPECT_EQ(next, row.expected[0].second);
        int pos = row.start;
        EXPECT_EQ(SplitNext(row.s, pos), row.expected[0].first);
        EXPECT_EQ(pos, row.expected[0].second);
    }
}

TEST(ParseUtilsCursor, IntegerWalks)
{
    struct Row
    {
        const char* name;
        std::string s;
        int start;
        Steps<int> expected;
    };
    // A minus directly before the digit run negates it, even before start or inside a word; "- 5"
    // and "+5" give 5. The next position is the index just after the run, or length + 1 when the
    // run ends the string: "10-20" gives 10 at 2, then -20 at 6. Values saturate at 2147483647 and
    // -2147483647, so "-2147483648" also gives -2147483647, and leading zeros do not count toward
    // overflow.
    const Row rows[] = {
        {"minus inside a word", "x-12y", 0, {{-12, 4}, {0, -1}}},
        {"minus before the start counts", "-5", 1, {{-5, 3}, {0, -1}}},
        {"hyphen range reads as a negative", "10-20", 0, {{10, 2}, {-20, 6}, {0, -1}}},
        {"decimal point splits", "3.75", 0, {{3, 1}, {75, 5}, {0, -1}}},
        {"following space not consumed", "12 ", 0, {{12, 2}, {0, -1}}},
        {"several numbers", "a1 b22  333", 0, {{1, 2}, {22, 6}, {333, 12}, {0, -1}}},
        {"largest value", "2147483647", 0, {{2147483647, 11}, {0, -1}}},
        {"one above saturates", "2147483648", 0, {{2147483647, 11}, {0, -1}}},
        {"eleven nines saturate", "99999999999", 0, {{2147483647, 12}, {0, -1}}},
        {"negative eleven nines", "-99999999999", 0, {{-2147483647, 13}, {0, -1}}},
        {"negative floor is one above INT_MIN", "-2147483648", 0, {{-2147483647, 12}, {0, -1}}},
        {"leading zeros do not saturate", "0000000000000042", 0, {{42, 17}, {0, -1}}},
        {"minus then space", "- 5", 0, {{5, 4}, {0, -1}}},
        {"plus is no sign", "+5", 0, {{5, 3}, {0, -1}}},
        {"only the nearest minus", "--5", 0, {{-5, 4}, {0, -1}}},
        {"no digits", "abc", 0, {{0, -1}}},
        {"empty line", "", 0, {{0, -1}}},
        {"start just past a final number", "12", 3, {{0, -1}}},
        {"negative start", "12", -1, {{0, -1}}},
        {"index line numbers", "read_7 1024 2048", 6, {{1024, 11}, {2048, 17}, {0, -1}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WalkNumbers<int>(row.s, row.start, NextInt), row.expected);
        // NextLong is held to the same int-range results, so it too gives 2147483647 for
        // "99999999999".
        EXPECT_EQ(WalkNumbers<int>(row.s, row.start, NextLong), row.expected);
        int next = 99;
        EXPECT_EQ(GetNextInteger(row.s, row.start, next), row.expected[0].first);
        EXPECT_EQ(next, row.expected[0].second);
    }
}

TEST(ParseUtilsCursor, FindNextIntegerReportsLengthAtTheEnd)
{
    struct Row
    {
        const char* name;
        std::string s;
        int start;
        int result, first, last;
    };
    // first and last are the digit run's inclusive indices, except that last reports the length
    // when the run ends the string: "ab12" gives 2 and 4, but "ab12 " gives 2 and 3. On failure
    // the result and both positions are -1.
    const Row rows[] = {
        {"run ends the string", "ab12", 0, 0, 2, 4},
        {"run followed by a space", "ab12 ", 0, 0, 2, 3},
        {"minus is not part of the run", "x-3y", 0, 0, 2, 2},
        {"start inside a run", "123", 1, 0, 1, 3},
        {"no digit", "abc", 0, -1, -1, -1},
        {"start beyond the length", "12", 2, -1, -1, -1},
        {"negative start", "12", -5, -1, -1, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Both are seeded so the failing rows prove -1 is written, not left over.
        int first = 77;
        int last = 77;
        EXPECT_EQ(FindNextInteger(row.s, row.start, first, last), row.result);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(last, row.last);
    }
}

TEST(ParseUtilsCursor, DoubleWalks)
{
    struct Row
    {
        const char* name;
        std::string s;
        Steps<double> expected;
    };
    // The minus counts, a leading point does not (".5" and "-.5" give 5), and a point with no
    // digit after it ends the number at the point. An e or E pulls the next digit run into the
    // number's text even across letters or spaces, yet the value stops at the valid prefix: "1.5ex
    // 7" gives 1.5 and consumes the 7, reaching 8. With no digits after the letter, "12.5e" stops
    // at 4.
    const Row rows[] = {
        {"negative with fraction", "-12.5 x", {{-12.5, 5}, {0.0, -1}}},
        {"exponent with sign", "1e-3", {{0.001, 5}, {0.0, -1}}},
        {"capital exponent", "1E2 4", {{100.0, 3}, {4.0, 6}, {0.0, -1}}},
        {"second point ends the number", "2.5.7", {{2.5, 3}, {7.0, 6}, {0.0, -1}}},
        {"leading point separates", ".5", {{5.0, 3}, {0.0, -1}}},
        {"leading point separates the minus", "-.5", {{5.0, 4}, {0.0, -1}}},
        {"point without digit", "3. 5", {{3.0, 1}, {5.0, 5}, {0.0, -1}}},
        {"exponent swallows a later number", "1.5ex 7", {{1.5, 8}, {0.0, -1}}},
        {"exponent across a space", "2e 5 6", {{2.0, 4}, {6.0, 7}, {0.0, -1}}},
        {"exponent letter without digits after", "12.5e", {{12.5, 4}, {0.0, -1}}},
        {"no hexadecimal", "0x10", {{0.0, 1}, {10.0, 5}, {0.0, -1}}},
        {"hyphen range", "1.5-2.5", {{1.5, 3}, {-2.5, 8}, {0.0, -1}}},
        {"no digits", "e.x", {{0.0, -1}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WalkNumbers<double>(row.s, 0, NextDouble), row.expected);
    }
}

TEST(ParseUtilsCursor, FindNextDoubleSpansTheNumberText)
{
    struct Row
    {
        const char* name;
        std::string s;
        int start;
        int result, first, last;
    };
    // The span excludes the minus and uses the same end rule as the integer finder: "-12.5 x"
    // gives 1 and 4, and "x 3.25" gives 2 and 6, the length. A point with no digit after it is
    // left out of the span, so "3. 5" spans 0 to 0.
    const Row rows[] = {
        {"minus stays outside", "-12.5 x", 0, 0, 1, 4},
        {"fraction ends the string", "x 3.25", 0, 0, 2, 6},
        {"exponent run far away", "1.5ex 7", 0, 0, 0, 7},
        {"point without digit", "3. 5", 0, 0, 0, 0},
        {"no digit", "-.e", 0, -1, -1, -1},
        {"negative start", "1.5", -1, -1, -1, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        int first = 77;
        int last = 77;
        EXPECT_EQ(FindNextDouble(row.s, row.start, first, last), row.result);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(last, row.last);
    }
}

TEST(ParseUtilsCursor, LongNumberTextIsConvertedWhole)
{
    // The exponent rule may stretch a number's text far beyond a short scratch buffer.
    const std::string s = "1.25e" + std::string(100, ' ') + "7";
    int next = 0;
    EXPECT_EQ(GetNextDouble(s, 0, next), 1.25);
    EXPECT_EQ(next, static_cast<int>(s.size()) + 1);
    // With 80 zeros ahead, 3.5 comes out only if the whole 83-character text is converted.
    const std::string digits = std::string(80, '0') + "3.5";
    EXPECT_EQ(GetNextDouble(digits, 0, next), 3.5);
    EXPECT_EQ(next, static_cast<int>(digits.size()) + 1);
}

TEST(ParseUtilsCursor, NextFloatNarrowsTheDouble)
{
    int pos = 0;
    // 0.1 as a double differs from 0.1f, so the equality holds only if the parsed double is
    // narrowed to float.
    EXPECT_EQ(NextFloat("0.1 2", pos), 0.1f);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(NextFloat("0.1 2", pos), 2.0f);
    // At the end of "0.1 2", pos becomes length + 1, which is 6.
    EXPECT_EQ(pos, 6);
}

TEST(ParseUtilsCursor, CollectorsAppendEveryNumber)
{
    std::vector<int> ints = {9};
    // The collectors append after existing entries and return the new size: {9} plus 1, -2 and 3
    // gives 4.
    EXPECT_EQ(GetAllIntegers("a1 b-2 3", ints), 4);
    EXPECT_EQ(ints, (std::vector<int>{9, 1, -2, 3}));
    // A line with no number appends nothing, and the count stays at the current size.
    EXPECT_EQ(GetAllIntegers("no digits", ints), 4);
    EXPECT_EQ(ints.size(), 4u);

    std::vector<double> doubles = {0.5};
    EXPECT_EQ(GetAllDoubles("x 1.5 -2 3e1", doubles), 4);
    EXPECT_EQ(doubles, (std::vector<double>{0.5, 1.5, -2.0, 30.0}));
    // The exponent rule takes the 20 into the 10's text.
    doubles.clear();
    // The 20 is consumed by the 10's exponent rule, so only 10 and 30 are added.
    EXPECT_EQ(GetAllDoubles("10e 20 30", doubles), 2);
    EXPECT_EQ(doubles, (std::vector<double>{10.0, 30.0}));
    EXPECT_EQ(GetAllDoubles("", doubles), 2);
}

TEST(ParseUtilsCursor, ContainsOnlyDigits)
{
    struct Row
    {
        std::string s;
        int start, end;
        bool expected;
    };
    // end is inclusive and must lie inside the string: "12" with end 2 is false. When end is
    // valid, a start after end or below zero still gives true, as in "a12" 1 0 and "12" -1 1.
    const Row rows[] = {
        {"12a", 0, 1, true}, {"12", 0, 1, true},  {"1a2", 0, 2, false}, {"12", 0, 2, false},
        {"a12", 1, 0, true}, {"a12", 1, 2, true}, {"a12", 0, 2, false}, {"", 0, 0, false},
        {"12", 5, 1, true},  {"12", 5, 4, false}, {"12", -1, 1, true},  {"1\r", 0, 1, false},
        {"9", 0, 0, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.s + " " + std::to_string(row.start) + " " + std::to_string(row.end));
        EXPECT_EQ(ContainsOnlyDigits(row.s, row.start, row.end), row.expected);
    }
}

} // namespace
