// Tests of the padded printing and today's date stamp.
#include "foundation/PrintUtils.h"

#include <gtest/gtest.h>

#include <time.h>

#include <sstream>

// Numbers and floats are padded with spaces on the left and strings on the right. A width equal to
// or below the text's length, zero or negative adds nothing and never cuts the text.
TEST(PrintUtils, PadsToTheWidthOrPrintsWhole)
{
    struct Row
    {
        const char* name;
        int kind; // 0 number, 1 float, 2 string
        int width;
        // One double carries both the number and the float inputs and the call casts it.
        // -2147483648.0 converts exactly to the smallest 32-bit int.
        double value;
        const char* text;
        const char* expected;
    };
    // Floats show three decimals in every row. 16777216.0 is exact as a float, and its 12
    // characters fill width 12, so no space is added.
    const Row rows[] = {
        {"num padded left", 0, 5, -42, "", "  -42"},
        {"num exact width", 0, 3, -42, "", "-42"},
        {"num wider than width", 0, 2, -42, "", "-42"},
        {"num negative width", 0, -4, 7, "", "7"},
        {"num 32-bit minimum", 0, 12, -2147483648.0, "", " -2147483648"},
        {"float padded left", 1, 8, 1.5, "", "   1.500"},
        {"float zero width", 1, 0, 1.5, "", "1.500"},
        {"float rounds to three places", 1, 7, -0.0005, "", " -0.001"},
        {"float widened before formatting", 1, 0, 0.1, "", "0.100"},
        {"float large", 1, 12, 16777216.0, "", "16777216.000"},
        {"string padded right", 2, 6, 0, "abc", "abc   "},
        {"empty string", 2, 3, 0, "", "   "},
        {"string longer than width", 2, 2, 0, "abcd", "abcd"},
        {"string negative width", 2, -1, 0, "ab", "ab"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::ostringstream out;
        switch (row.kind)
        {
        case 0:
            PrintSpacePaddedNum(out, row.width, static_cast<int>(row.value));
            break;
        case 1:
            PrintSpacePaddedFloat(out, row.width, static_cast<float>(row.value));
            break;
        default:
            PrintSpacePaddedString(out, row.width, row.text);
            break;
        }
        EXPECT_EQ(out.str(), row.expected);
    }
}

TEST(PrintUtils, StringKeepsEmbeddedBytes)
{
    std::ostringstream out;
    // The string is built with an explicit length of 3 so the zero byte stays in it. The expected
    // 5 bytes show that the zero byte is written and counts toward the width.
    PrintSpacePaddedString(out, 5, std::string("a\0b", 3));
    EXPECT_EQ(out.str(), std::string("a\0b  ", 5));
}

TEST(PrintUtils, DateStampIsTodaysLocalDate)
{
    // Formats a time as the local date in eight digits, year then month then day, which is the
    // form the stamp is compared with.
    auto stampOf = [](time_t t) {
        struct tm local;
        localtime_r(&t, &local);
        char text[16];
        strftime(text, sizeof text, "%Y%m%d", &local);
        return std::string(text);
    };
    time_t before = time(nullptr);
    std::string stamp = GetDateStamp();
    time_t after = time(nullptr);
    EXPECT_EQ(stamp.size(), 8u);
    // Midnight may pass between the reads.
    EXPECT_TRUE(stamp == stampOf(before) || stamp == stampOf(after)) << stamp;
}
