// Line input through the shared line buffer, the line-loop rule, and number/string conversions.
#pragma once

#include <cstdlib>
#include <istream>
#include <string>
#include <type_traits>
#include <utility>

// The C library's atoi wraps values beyond 32 bits on this platform; every caller must use
// atoi(std::string), which clamps. Marking the C one deprecated turns a call with a string
// literal or a char pointer (which would pick it silently) into a warning, an error under -Werror.
// Only the project's own targets define VELMOR_DEPRECATE_C_ATOI: a program that includes the
// library's headers keeps the C atoi as its C library declares it. clang takes no attribute on a
// function that glibc's optimised headers have already defined inline, so it is left to g++.
#if defined(VELMOR_DEPRECATE_C_ATOI) && !defined(__clang__)
extern "C" [[deprecated("pass a std::string: the C atoi does not clamp to 32 bits")]] int
atoi(const char*) noexcept;
#endif

// The one line buffer of every line reader. After each read it holds the line just read, without
// its newline, followed by a NUL. It holds only the last line: copy out what must outlive the
// next read.
constexpr int kReadBufSize = 300000;
extern char readbuf[kReadBufSize];

// Reads one line of in into readbuf (at most kReadBufSize - 1 characters; the newline is consumed
// and not stored; a carriage return stays) without copying it out. A line longer than the buffer
// delivers its first kReadBufSize - 1 characters, leaves the rest unread and fails the stream.
// On a stream that has already failed or met the end of input it delivers the empty line.
// Returns false when the read failed or found nothing at the end of input; true otherwise, also
// for a last line that the end of input ends without a newline.
bool ReadIntoLineBuffer(std::istream& in);

// ReadIntoLineBuffer, then line = readbuf up to its first NUL. Same result.
bool GetLine(std::istream& in, std::string& line);

// The stop test of the line-loop rule: true when the last read of in met the end of input or
// failed. The line that read delivered is still processed before stopping.
inline bool LineReadEnded(const std::istream& in)
{
    return in.eof() || in.fail();
}

// Reads in line by line under the line-loop rule: every line delivered is passed to process,
// including the last line without a newline, the empty remainder after a final newline, the one
// empty line of an empty file or of a stream that failed to open, and the first
// kReadBufSize - 1 characters of an overlong line (which ends the reading). The loop stops after
// the first read that met the end of input or failed. process(std::string&) may return void, or
// bool: true stops the loop after that line, and ForEachLine then returns true. It returns false
// when the stream stopped it. line holds the last line delivered.
template <typename Process> bool ForEachLine(std::istream& in, std::string& line, Process&& process)
{
    for (;;)
    {
        GetLine(in, line);
        const bool ended = LineReadEnded(in);
        if constexpr (std::is_same_v<std::invoke_result_t<Process&, std::string&>, bool>)
        {
            if (process(line))
            {
                return true;
            }
        }
        else
        {
            process(line);
        }
        if (ended)
        {
            return false;
        }
    }
}

template <typename Process> bool ForEachLine(std::istream& in, Process&& process)
{
    std::string line;
    return ForEachLine(in, line, std::forward<Process>(process));
}

// v formatted with "%d".
std::string itoa(int v);
std::string itostring(int v);

// Appends v in decimal (the text of "%d") to out, without a scratch buffer or an allocation
// beyond out's growth.
void AppendInt(std::string& out, int v);

// v, widened to double, formatted with "%f".
std::string ftoa(float v);
std::string ftostring(float v);

// v, widened to double, formatted with the caller's format, which takes exactly one
// floating-point argument. The text stops at 65535 characters; an empty format gives "".
std::string ftoa(float v, const std::string& format);

// strtol(s, base 10) clamped to 32 bits: leading whitespace (C isspace) skipped, one optional
// sign, digits up to the first non-digit; beyond the range 2147483647 or -2147483648; no digits 0.
int atoi(const std::string& s);

// out = the arguments formatted with format, as snprintf into a buffer of size characters does:
// text that would need more than size - 1 characters is cut there; size <= 0 gives "".
void sprintf(int size, std::string& out, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
