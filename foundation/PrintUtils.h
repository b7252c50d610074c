// Today's date stamp and space-padded printing for fixed-width text tables.
#pragma once

#include <ostream>
#include <string>

// Today's local date as "%04d%02d%02d" (year, month 1-12, day of the month).
std::string GetDateStamp();

// Each writes its text padded with spaces to width (numbers right-aligned, the string
// left-aligned), or unpadded when the text is as long as width or longer. None writes a
// newline or flushes.
void PrintSpacePaddedNum(std::ostream& out, int width, int value);     // "%d"
void PrintSpacePaddedFloat(std::ostream& out, int width, float value); // "%3.3f"
void PrintSpacePaddedString(std::ostream& out, int width, std::string text);
