// Token cursors, number scanning, string editing, splitting and keyword search over lines of text.
#include "foundation/ParseUtils.h"

#include "foundation/CLibraryAdditions.h"

#include <ctype.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <ostream>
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

// What strtol skips before a number: C isspace in the C locale, a wider set than gWS.
inline bool IsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The token [p, end) read as strtol reads it in base 10, saturating at the 32-bit limits.
int32_t StrtolToken(const char* p, const char* end)
{
    while (p < end && IsCSpace(*p))
    {
        ++p;
    }
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        ++p;
    }
    constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    while (p < end && IsDigit(*p) && magnitude <= kLimit)
    {
        magnitude = magnitude * 10 + (*p - '0');
        ++p;
    }
    if (negative)
    {
        return magnitude >= kLimit ? INT32_MIN : static_cast<int32_t>(-magnitude);
    }
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

// The index of the key occurring earliest in s at or after start (the earlier key on a tie), with
// its position in pos; -1 when no key occurs.
int EarliestKey(const std::vector<std::string>& keys, const std::string& s, int start, size_t& pos)
{
    int best = -1;
    if (start < 0)
    {
        return best;
    }
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const size_t p = s.find(keys[i], static_cast<size_t>(start));
        if (p != std::string::npos && (best < 0 || p < pos))
        {
            best = static_cast<int>(i);
            pos = p;
        }
    }
    return best;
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

void StripWhiteSpace(std::string& s)
{
    s.erase(std::remove_if(s.begin(), s.end(), IsWhiteSpace), s.end());
}

void StripLeadingSpaces(std::string& s)
{
    size_t i = 0;
    while (i < s.size() && IsWhiteSpace(s[i]))
    {
        ++i;
    }
    s.erase(0, i);
}

void StripTrailingSpace(std::string& s)
{
    size_t n = s.size();
    while (n > 0 && IsWhiteSpace(s[n - 1]))
    {
        --n;
    }
    s.resize(n);
}

void ToLowerCase(std::string& s)
{
    for (char& c : s)
    {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
}

void ToUpperCase(std::string& s)
{
    for (char& c : s)
    {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
}

bool Contains(const std::string& s, const char* key)
{
    return s.find(key) != std::string::npos;
}

bool Contains(const std::string& s, const std::string& key)
{
    return s.find(key) != std::string::npos;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, strlen(prefix), prefix) == 0;
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool ContainsOnlyWS(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), IsWhiteSpace);
}

void Split(const std::string& s, std::vector<std::string>& out, std::string delim)
{
    out.clear();
    const size_t p = s.find(delim);
    if (p == std::string::npos)
    {
        return;
    }
    out.emplace_back(s, 0, p);
    size_t start = p + delim.size();
    for (;;)
    {
        const size_t q = s.find(delim, start);
        // An empty field after the first ends the splitting: the rest, beginning with the second
        // delimiter, is the last element.
        if (q == std::string::npos || q == start)
        {
            out.emplace_back(s, start);
            return;
        }
        out.emplace_back(s, start, q - start);
        start = q + delim.size();
    }
}

bool CutString(const std::string& s, std::string& out, int n, char delim)
{
    if (n < 0)
    {
        out.clear();
        return false;
    }
    if (n == 0)
    {
        out = s;
        return true;
    }
    size_t fieldStart = 0;
    for (int k = 1; k < n; ++k)
    {
        const size_t q = s.find(delim, fieldStart);
        if (q == std::string::npos)
        {
            out.clear();
            return false;
        }
        fieldStart = q + 1;
    }
    size_t fieldEnd = s.find(delim, fieldStart);
    if (fieldEnd == std::string::npos)
    {
        fieldEnd = s.size();
    }
    out.assign(s, fieldStart, fieldEnd - fieldStart);
    return true;
}

bool Cut(const std::string& s, std::string& out, int n, char delim)
{
    return CutString(s, out, n, delim);
}

bool GetNextKeyword(const std::vector<std::string>& keys, const std::string& s, int start,
                    int& next, std::string& found)
{
    size_t pos = 0;
    const int key = EarliestKey(keys, s, start, pos);
    if (key < 0)
    {
        next = -1;
        return false;
    }
    found = keys[static_cast<size_t>(key)];
    next = static_cast<int>(pos + found.size());
    return true;
}

int FindNextOf(const std::vector<std::string>& keys, const std::string& s, int start, int& first,
               int& last)
{
    size_t pos = 0;
    const int key = EarliestKey(keys, s, start, pos);
    if (key < 0)
    {
        first = -1;
        last = -1;
        return 0;
    }
    first = static_cast<int>(pos);
    last = static_cast<int>(pos + keys[static_cast<size_t>(key)].size()) - 1;
    return key;
}

bool GetNextLineContaining(std::istream& in, const char* key, std::string& line)
{
    return ForEachLine(in, line, [key](const std::string& l) { return Contains(l, key); });
}

bool GetNextLineContaining(std::istream& in, const std::string& key, std::string& line)
{
    return ForEachLine(in, line, [&key](const std::string& l) { return Contains(l, key); });
}

bool GetNextLineContaining(std::istream& in, const char* key1, const char* key2, std::string& line)
{
    return ForEachLine(in, line, [key1, key2](const std::string& l) {
        return Contains(l, key1) || Contains(l, key2);
    });
}

bool GetNextLineContaining(std::istream& in, const std::vector<std::string>& keys,
                           std::string& line, int& which)
{
    return ForEachLine(in, line, [&keys, &which](const std::string& l) {
        int first = 0;
        int last = 0;
        which = FindNextOf(keys, l, 0, first, last);
        return first >= 0;
    });
}

void GetRemainderAfter(const char* key, const std::string& s, std::string& out)
{
    const size_t p = s.find(key);
    if (p == std::string::npos)
    {
        out.clear();
        return;
    }
    out.assign(s, p + strlen(key));
}

void GetIntsFromLine(char* line, std::vector<int>& values)
{
    char* p = line;
    for (;;)
    {
        while (*p != '\0' && IsWhiteSpace(*p))
        {
            ++p;
        }
        if (*p == '\0')
        {
            return;
        }
        const char* token = p;
        while (*p != '\0' && !IsWhiteSpace(*p))
        {
            ++p;
        }
        const bool more = *p != '\0';
        *p = '\0';
        values.push_back(StrtolToken(token, p));
        if (!more)
        {
            return;
        }
        ++p;
    }
}

void GetIntsFromLine(const std::string& line, std::vector<int>& values)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    for (;;)
    {
        while (p < end && IsWhiteSpace(*p))
        {
            ++p;
        }
        if (p == end)
        {
            return;
        }
        const char* token = p;
        while (p < end && !IsWhiteSpace(*p))
        {
            ++p;
        }
        values.push_back(StrtolToken(token, p));
    }
}

bool IsBase(char c)
{
    switch (c)
    {
    case 'a':
    case 'c':
    case 'g':
    case 't':
    case 'A':
    case 'C':
    case 'G':
    case 'T':
    case 'X':
    case 'N':
    case 'x':
    case 'n':
        return true;
    default:
        return false;
    }
}

void ShowHidden(const std::string& s, std::ostream& out)
{
    for (size_t i = 0; i < s.size(); ++i)
    {
        out << i << ':';
        switch (s[i])
        {
        case ' ':
            out << "SPACE";
            break;
        case '\t':
            out << "TAB";
            break;
        case '\n':
            out << "NEWLINE";
            break;
        default:
            out << s[i];
        }
        out << std::endl;
    }
}
