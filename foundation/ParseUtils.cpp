// Token cursors, number scanning, string editing, splitting and keyword search over lines of text.
#include "ParseUtils.h"

#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

// The character sets of this file, built before main in this order and released in reverse. The
// scanners test characters directly (IsWhiteSpace, IsDigit), which agree with these sets and stay
// correct even when called from another file's static initialisation.
static const std::string gWS = " \t\n";
static const std::string gNumbers = "1234567890";
static const std::string gLetters = "abcdefghijklmnopqrstuvwxyz";
static const std::string gUCLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

// A character of gWS.
inline bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// A character of gNumbers.
inline bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

inline int Length(const std::string& s)
{
    return static_cast<int>(s.size());
}

// The first digit run at or after start: first is its first position, end one past its last.
inline bool FindDigitRun(const char* p, int len, int start, int& first, int& end)
{
    if (start < 0)
    {
        return false;
    }
    int i = start;
    while (i < len && !IsDigit(p[i]))
    {
        ++i;
    }
    if (i >= len)
    {
        return false;
    }
    int j = i + 1;
    while (j < len && IsDigit(p[j]))
    {
        ++j;
    }
    first = i;
    end = j;
    return true;
}

// The "last" position the finders report: the last character of the number, or the length of the
// string when the number ends it. Callers rely on that length (next = last + 1 = length + 1).
inline int ReportedLast(int end, int len)
{
    return end < len ? end - 1 : len;
}

// The value of a digit run, saturating at 2147483647 as the 32-bit strtol did.
inline int32_t DigitRunValue(const char* p, int first, int end)
{
    int32_t value = 0;
    for (int k = first; k < end; ++k)
    {
        const int32_t d = p[k] - '0';
        if (value > (INT32_MAX - d) / 10)
        {
            return INT32_MAX;
        }
        value = value * 10 + d;
    }
    return value;
}

} // namespace

std::string GetNextWSDelimitedString(const std::string& s, int start, int& next)
{
    const char* p = s.data();
    const int len = Length(s);
    int i = start < 0 ? len : start;
    while (i < len && IsWhiteSpace(p[i]))
    {
        ++i;
    }
    if (i >= len)
    {
        next = -1;
        return std::string();
    }
    int j = i + 1;
    while (j < len && !IsWhiteSpace(p[j]))
    {
        ++j;
    }
    // The whitespace character that ends the token is consumed; a token that ends the line leaves
    // nothing to read.
    next = j < len ? j + 1 : -1;
    return std::string(p + i, static_cast<size_t>(j - i));
}

int FindNextInteger(const std::string& s, int start, int& first, int& last)
{
    first = -1;
    last = -1;
    const int len = Length(s);
    int runFirst = 0;
    int runEnd = 0;
    if (!FindDigitRun(s.data(), len, start, runFirst, runEnd))
    {
        return -1;
    }
    first = runFirst;
    last = ReportedLast(runEnd, len);
    return 0;
}

int GetNextInteger(const std::string& s, int start, int& next)
{
    const char* p = s.data();
    const int len = Length(s);
    int first = 0;
    int end = 0;
    if (!FindDigitRun(p, len, start, first, end))
    {
        next = -1;
        return 0;
    }
    // The character after the run is not consumed: in "10-20" it is the sign of the next number.
    next = end < len ? end : len + 1;
    const int32_t value = DigitRunValue(p, first, end);
    // The '-' counts even when it lies before start.
    return first > 0 && p[first - 1] == '-' ? -value : value;
}

int GetNextLong(const std::string& s, int start, int& next)
{
    return GetNextInteger(s, start, next);
}

int FindNextDouble(const std::string& s, int start, int& first, int& last)
{
    first = -1;
    last = -1;
    const char* p = s.data();
    const int len = Length(s);
    int runFirst = 0;
    int end = 0;
    if (!FindDigitRun(p, len, start, runFirst, end))
    {
        return -1;
    }
    if (end + 1 < len && p[end] == '.' && IsDigit(p[end + 1]))
    {
        end += 2;
        while (end < len && IsDigit(p[end]))
        {
            ++end;
        }
    }
    // An exponent letter takes in everything up to the end of the next digit run, however far.
    if (end < len && (p[end] == 'e' || p[end] == 'E'))
    {
        int expFirst = 0;
        int expEnd = 0;
        if (FindDigitRun(p, len, end + 1, expFirst, expEnd))
        {
            end = expEnd;
        }
    }
    first = runFirst;
    last = ReportedLast(end, len);
    return 0;
}

double GetNextDouble(const std::string& s, int start, int& next)
{
    int first = 0;
    int last = 0;
    if (FindNextDouble(s, start, first, last) < 0)
    {
        next = -1;
        return 0.0;
    }
    next = last + 1;
    const int len = Length(s);
    const int textEnd = last < len ? last + 1 : len;
    if (first > 0 && s[first - 1] == '-')
    {
        --first;
    }
    // The text is cut out before conversion, so nothing past the number is read; what of it the
    // conversion does not take ("1.5ex 7") is consumed all the same.
    const size_t textLength = static_cast<size_t>(textEnd - first);
    char shortText[64];
    if (textLength < sizeof shortText)
    {
        s.copy(shortText, textLength, static_cast<size_t>(first));
        shortText[textLength] = '\0';
        return strtod(shortText, nullptr);
    }
    const std::string text(s, static_cast<size_t>(first), textLength);
    return strtod(text.c_str(), nullptr);
}

int GetAllIntegers(const std::string& s, std::vector<int>& out)
{
    int pos = 0;
    while (pos != -1)
    {
        const int value = GetNextInteger(s, pos, pos);
        if (pos >= 0)
        {
            out.push_back(value);
        }
    }
    return static_cast<int>(out.size());
}

int GetAllDoubles(const std::string& s, std::vector<double>& out)
{
    int pos = 0;
    while (pos != -1)
    {
        const double value = GetNextDouble(s, pos, pos);
        if (pos >= 0)
        {
            out.push_back(value);
        }
    }
    return static_cast<int>(out.size());
}

int NextInt(const std::string& s, int& pos)
{
    return GetNextInteger(s, pos, pos);
}

int NextLong(const std::string& s, int& pos)
{
    return GetNextLong(s, pos, pos);
}

double NextDouble(const std::string& s, int& pos)
{
    return GetNextDouble(s, pos, pos);
}

float NextFloat(const std::string& s, int& pos)
{
    return static_cast<float>(GetNextDouble(s, pos, pos));
}

std::string NextString(const std::string& s, int& pos)
{
    return GetNextWSDelimitedString(s, pos, pos);
}

std::string SplitNext(const std::string& s, int& pos)
{
    return GetNextWSDelimitedString(s, pos, pos);
}

bool ContainsOnlyDigits(const std::string& s, int start, int end)
{
    const int len = Length(s);
    int p = start < 0 || start > len ? len : start;
    while (p < len && IsDigit(s[p]))
    {
        ++p;
    }
    return p > end;
}
