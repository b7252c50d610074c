// Today's date stamp and space-padded printing for fixed-width text tables.
#include "PrintUtils.h"

#include <stdio.h>
#include <time.h>

namespace {

// A count of zero or less writes nothing, so text at least as wide as width goes out unpadded.
void PutSpaces(std::ostream& out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        out.put(' ');
    }
}

void PrintRightAligned(std::ostream& out, int width, const char* text, int length)
{
    PutSpaces(out, width - length);
    out.write(text, length);
}

} // namespace

std::string GetDateStamp()
{
    time_t now = time(nullptr);
    struct tm local;
    // localtime_r fills the caller's struct instead of the shared static buffer that localtime
    // returns.
    localtime_r(&now, &local);
    char stamp[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    snprintf(stamp, sizeof stamp, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday);
    return stamp;
}

void PrintSpacePaddedNum(std::ostream& out, int width, int value)
{
    char text[16];
    // Any int needs at most 11 characters plus the NUL, so length is always the whole text.
    int length = snprintf(text, sizeof text, "%d", value);
    PrintRightAligned(out, width, text, length);
}

void PrintSpacePaddedFloat(std::ostream& out, int width, float value)
{
    // FLT_MAX with three decimals takes 43 characters.
    char text[64];
    // Three decimals, e.g. 2.5 prints "2.500".
    int length = snprintf(text, sizeof text, "%3.3f", static_cast<double>(value));
    PrintRightAligned(out, width, text, length);
}

void PrintSpacePaddedString(std::ostream& out, int width, std::string text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Text first, then spaces, so the string ends up left-aligned.
    PutSpaces(out, width - static_cast<int>(text.size()));
}
