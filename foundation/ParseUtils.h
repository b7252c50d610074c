// Token cursors, number scanning, string editing, splitting and keyword search over lines of text.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Whitespace for every function here is exactly space, tab and newline; a carriage return, a form
// feed and every other byte are ordinary characters. A digit is one of 0-9; '+' never joins a
// number.
//
// Positions are 0-based; -1 means none. A negative start, or one at or beyond the end of the
// string, finds nothing. The "long" forms are 32-bit, like the int forms.

// The next whitespace-delimited token at or after start. next receives the position just after
// the whitespace character that ends the token, or -1 when the token runs to the end of s or no
// token is there (the result is then empty).
std::string GetNextWSDelimitedString(const std::string& s, int start, int& next);

// The next digit run at or after start, as a number. next receives the position just after the
// run, or the length of s plus one when the run ends s; -1 and the result 0 when there is no run.
// A value above 2147483647 gives 2147483647. A '-' directly before the run negates it, even when it
// lies before start, so "10-20" reads as 10, then -20.
int GetNextInteger(const std::string& s, int start, int& next);
int GetNextLong(const std::string& s, int start, int& next);

// The next number at or after start: a digit run, an optional fraction ('.' and a digit run) and,
// when an 'e' or 'E' follows, everything up to the end of the next digit run after it, wherever
// that is. The value is the longest decimal floating-point prefix of that text (with a '-'
// directly before it); the whole text is consumed. next as for GetNextInteger; 0.0 when none.
double GetNextDouble(const std::string& s, int start, int& next);

// The digit run finders behind the two scanners. They return 0 and set first to the number's first
// position and last to its last one, or to the length of s when the number ends s; they return -1
// with first = last = -1 when no digit lies at or after start.
int FindNextInteger(const std::string& s, int start, int& first, int& last);
int FindNextDouble(const std::string& s, int start, int& first, int& last);

// Append every number of s to out (which is not cleared); return out's size afterwards.
int GetAllIntegers(const std::string& s, std::vector<int>& out);
int GetAllDoubles(const std::string& s, std::vector<double>& out);

// Cursor forms: each reads its start from pos and stores the next position back into pos.
int NextInt(const std::string& s, int& pos);
int NextLong(const std::string& s, int& pos);
double NextDouble(const std::string& s, int& pos);
float NextFloat(const std::string& s, int& pos);
std::string NextString(const std::string& s, int& pos);
std::string SplitNext(const std::string& s, int& pos);

// True when every character from start through end is a digit and end lies before the end of s
// (also when start > end).
bool ContainsOnlyDigits(const std::string& s, int start, int end);
