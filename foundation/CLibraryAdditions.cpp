// Line input through the shared line buffer and number/string conversions.
#include "foundation/CLibraryAdditions.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <memory>

char readbuf[kReadBufSize];

namespace {

// The conversions format into this and return the text up to its NUL.
constexpr int kScratchSize = 65536;
char gScratch[kScratchSize];

} // namespace

bool ReadIntoLineBuffer(std::istream& in)
{
    // istream::getline is exactly the bounded read wanted: it stores a NUL even when the stream
    // had already failed, stops after size - 1 characters and then fails only when the next
    // character is neither a newline (consumed) nor the end of input.
    in.getline(readbuf, kReadBufSize);
    return !in.fail();
}

bool GetLine(std::istream& in, std::string& line)
{
    const bool ok = ReadIntoLineBuffer(in);
    // Up to the first NUL: a NUL inside a line cuts the delivered text there.
    line.assign(readbuf);
    return ok;
}

std::string itoa(int v)
{
    snprintf(gScratch, kScratchSize, "%d", v);
    return gScratch;
}

void AppendInt(std::string& out, int v)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), v);
    out.append(digits, result.ptr);
}

std::string itostring(int v)
{
    return itoa(v);
}

std::string ftoa(float v)
{
    snprintf(gScratch, kScratchSize, "%f", static_cast<double>(v));
    return gScratch;
}

std::string ftostring(float v)
{
    return ftoa(v);
}

std::string ftoa(float v, const std::string& format)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The caller's format takes one floating-point argument; snprintf keeps the text inside the
    // scratch area whatever its length.
    snprintf(gScratch, kScratchSize, format.c_str(), static_cast<double>(v));
#pragma GCC diagnostic pop
    return gScratch;
}

int atoi(const std::string& s)
{
    // strtol's long is 64 bits here; the 32-bit range is what callers get.
    const long value = strtol(s.c_str(), nullptr, 10);
    if (value > INT32_MAX)
    {
        return INT32_MAX;
    }
    if (value < INT32_MIN)
    {
        return INT32_MIN;
    }
    return static_cast<int>(value);
}

void sprintf(int size, std::string& out, const char* format, ...)
{
    if (size <= 0)
    {
        out.clear();
        return;
    }
    const std::unique_ptr<char[]> scratch(new char[size]);
    va_list args;
    va_start(args, format);
    vsnprintf(scratch.get(), static_cast<size_t>(size), format, args);
    va_end(args);
    out.assign(scratch.get());
}
