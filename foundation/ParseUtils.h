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
// lies before start, so "10-20" reads as 10, then -20. Results lie in -2147483647..2147483647.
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

// Remove every whitespace character wherever it stands / the leading run / the trailing run.
void StripWhiteSpace(std::string& s);
void StripLeadingSpaces(std::string& s);
void StripTrailingSpace(std::string& s);

// Change A-Z to a-z (or a-z to A-Z) in place; no other byte changes.
void ToLowerCase(std::string& s);
void ToUpperCase(std::string& s);

// Case-sensitive substring tests; an empty key or prefix is always found.
bool Contains(const std::string& s, const char* key);
bool Contains(const std::string& s, const std::string& key);
bool StartsWith(const std::string& s, const char* prefix);
bool StartsWith(const std::string& s, const std::string& prefix);

// True when s holds nothing but whitespace (also for the empty string).
bool ContainsOnlyWS(const std::string& s);

// Fill out (emptied first) with the fields of s between occurrences of delim. When delim does not
// occur, out stays empty. After an empty field other than the first, the rest of s (beginning with
// the second delimiter) becomes the last element: "a,,b,c" gives "a" and ",b,c". An empty delim
// gives "" and s.
void Split(const std::string& s, std::vector<std::string>& out, std::string delim);

// out = the n-th field of s (numbered from 1; empty fields count; the last runs to the end of s).
// n = 0 gives the whole of s. Returns false with an empty out when s has fewer than n fields or n
// is negative. out may be s itself.
bool CutString(const std::string& s, std::string& out, int n, char delim);
bool Cut(const std::string& s, std::string& out, int n, char delim);

// The key occurring earliest in s at or after start; on equal positions the earlier key wins.
// GetNextKeyword sets found to that key and next to the position just after it and returns true;
// when no key occurs it sets next = -1, leaves found alone and returns false.
bool GetNextKeyword(const std::vector<std::string>& keys, const std::string& s, int start,
                    int& next, std::string& found);
// FindNextOf returns the winning key's index with first and last on its occurrence; when no key
// occurs it returns 0 (not distinguishable from key 0 by itself) with first = last = -1.
int FindNextOf(const std::vector<std::string>& keys, const std::string& s, int start, int& first,
               int& last);

// Read lines with GetLine until one holds the key (or either key, or any key of the list, which
// then receives the index of the key occurring earliest in the line, 0 when none). Returns true
// with that line; false when the input ended or failed first, with line holding what the last
// read delivered. The line delivered by the read that meets the end of input is tested too.
// Uses readbuf.
bool GetNextLineContaining(std::istream& in, const char* key, std::string& line);
bool GetNextLineContaining(std::istream& in, const std::string& key, std::string& line);
bool GetNextLineContaining(std::istream& in, const char* key1, const char* key2, std::string& line);
bool GetNextLineContaining(std::istream& in, const std::vector<std::string>& keys,
                           std::string& line, int& which);

// out = the text of s after the first occurrence of key; empty when the key does not occur or ends
// s. out may be s itself.
void GetRemainderAfter(const char* key, const std::string& s, std::string& out);

// Append the integers of a line to values (not cleared). Each whitespace-delimited token is read
// as strtol reads it in base 10 (leading C isspace skipped, one sign, digits, 0 when there are
// none), saturating at 2147483647 and -2147483648. The char* form writes a NUL over the whitespace
// character that ends each token, so line no longer holds the whole text afterwards.
void GetIntsFromLine(char* line, std::vector<int>& values);
void GetIntsFromLine(const std::string& line, std::vector<int>& values);

// True for a, c, g, t, n, x in either case.
bool IsBase(char c);

// Write one line "i:c" per character of s, naming space, tab and newline as SPACE, TAB and
// NEWLINE; each line is flushed.
void ShowHidden(const std::string& s, std::ostream& out);
