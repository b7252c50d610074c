// The command-line option parser: single-letter options, some taking a value, and free arguments.
#pragma once

#include <string>
#include <vector>

// Parses argv[1] to argv[argc - 1] at construction against an option string in the
// letter-and-colon form ("i:o:b:I:h"; a letter followed by ':' takes a value in the next
// element). 'h' and '?' are always recognised, without a value. No clustering, no long options,
// no "--". The option string must not hold '0', which NextOption returns at the end.
//
// Calling order: NextOption until it returns '0'; after each value-taking letter NextArg once for
// its value; then GetFreeArg until it returns "". A malformed element anywhere (an unknown letter,
// a lone "-", a value written against its letter, a missing value, a value beginning with '-')
// makes the first of the three calls report it ('?' or "?") and skip to its end; the others then
// go on normally. Nothing is printed.
class GetOption
{
  public:
    GetOption(int argc, char** argv, const char* options);

    // The next option letter in command-line order; '?' once after a parse error; '0' at the end.
    char NextOption();

    // The next option value (values in command-line order, then the free arguments in
    // command-line order); "?" once after a parse error; "" at the end.
    std::string NextArg();

    // The same as NextArg, on the same cursor.
    std::string GetFreeArg();

  private:
    bool mParseOK;
    std::vector<char> mOptionLetters;
    std::vector<std::string> mArguments;
    std::string mOptionString;
    int mOptionCursor;
    int mArgCursor;
};
