// Tests of the command-line option parser.
#include "foundation/GetOption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An argument vector that GetOption can take; element 0 is the program name.
class Argv
{
  public:
    // Puts "prog" first and ends the pointer list with nullptr, as a real argv ends. The pointers
    // are taken after the insert, which is the last change to mStrings.
    explicit Argv(std::vector<std::string> args) : mStrings(std::move(args))
    {
        mStrings.insert(mStrings.begin(), "prog");
        for (std::string& s : mStrings)
        {
            mPointers.push_back(s.data());
        }
        mPointers.push_back(nullptr);
    }
    // Includes the program name but not the closing nullptr.
    int Count() const { return static_cast<int>(mStrings.size()); }
    char** Data() { return mPointers.data(); }

  private:
    std::vector<std::string> mStrings;
    std::vector<char*> mPointers;
};

// Every letter NextOption hands out, up to and including the closing '0'.
std::string DrainLetters(GetOption& options)
{
    std::string letters;
    for (int i = 0; i < 100; ++i)
    {
        letters += options.NextOption();
        if (letters.back() == '0')
        {
            break;
        }
    }
    return letters;
}

// NextOption hands out the letters in order, then '0'. Any parse error replaces all the letters
// with a single '?'. NextArg hands out values in option order, then the free arguments. Values
// read before the error are kept.
TEST(GetOption, SortsLettersValuesAndFreeArguments)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> args;
        std::string letters;
        // What NextArg hands out after the letters: values, then free arguments.
        std::vector<std::string> arguments;
    };
    const Row rows[] = {
        {"values and free arguments",
         {"-i", "list", "-o", "out", "b1", "b2"},
         "io0",
         {"list", "out", "b1", "b2"}},
        {"free arguments anywhere, values first",
         {"b1", "-i", "list", "b2"},
         "i0",
         {"list", "b1", "b2"}},
        {"nothing", {}, "0", {}},
        {"a letter twice", {"-i", "a", "-i", "b"}, "ii0", {"a", "b"}},
        {"h and ? always recognised, without values",
         {"-h", "x", "-?", "-I", "y"},
         "h?I0",
         {"y", "x"}},
        {"':' is a letter of the option string", {"-:", "x"}, ":0", {"x"}},
        {"further characters of a valueless option ignored", {"-hx"}, "h0", {}},
        {"an empty value", {"-o", "", "b1"}, "o0", {"", "b1"}},
        {"an empty free argument", {"", "-b", "bins"}, "b0", {"bins", ""}},
        {"value against its letter", {"-ilist", "b1"}, "?0", {"b1"}},
        {"value missing at the end", {"-o", "out", "-i"}, "?0", {"out"}},
        {"value beginning with '-'", {"-i", "-o", "out"}, "?0", {"out"}},
        {"letter not in the option string", {"-x", "b1"}, "?0", {"b1"}},
        {"zero is not a letter", {"-0"}, "?0", {}},
        {"a lone '-'", {"-", "b1"}, "?0", {"b1"}},
        {"'--'", {"--", "b1"}, "?0", {"b1"}},
        {"error after good options", {"-i", "list", "-y"}, "?0", {"list"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Argv argv(row.args);
        // A ':' after a letter means the letter takes a value.
        GetOption options(argv.Count(), argv.Data(), "i:o:b:I:h");
        EXPECT_EQ(DrainLetters(options), row.letters);
        std::vector<std::string> arguments;
        for (size_t i = 0; i < row.arguments.size(); ++i)
        {
            arguments.push_back(options.NextArg());
        }
        EXPECT_EQ(arguments, row.arguments);
        // NextArg has already handed out the free arguments, and GetFreeArg draws on the same
        // supply, so both are empty.
        EXPECT_EQ(options.GetFreeArg(), "");
        EXPECT_EQ(options.NextArg(), "");
    }
}

TEST(GetOption, CallingOrderHandsEachValueToItsLetter)
{
    Argv argv({"b1", "-o", "out", "-i", "list", "b2"});
    GetOption options(argv.Count(), argv.Data(), "i:o:b:I:h");
    EXPECT_EQ(options.NextOption(), 'o');
    EXPECT_EQ(options.NextArg(), "out");
    EXPECT_EQ(options.NextOption(), 'i');
    EXPECT_EQ(options.NextArg(), "list");
    EXPECT_EQ(options.NextOption(), '0');
    // After the last letter, every further call keeps returning '0'.
    EXPECT_EQ(options.NextOption(), '0');
    EXPECT_EQ(options.GetFreeArg(), "b1");
    EXPECT_EQ(options.GetFreeArg(), "b2");
    EXPECT_EQ(options.GetFreeArg(), "");
}

// Whichever call comes first reports the error as "?" or '?'. The three blocks show what each of
// the other calls then returns.
TEST(GetOption, FirstCallAfterParseErrorReportsItAndTheOthersGoOn)
{
    // "-h" right after "-i" is not taken as its value but is an option of its own.
    Argv argv({"-i", "-h", "b1"});
    {
        GetOption options(argv.Count(), argv.Data(), "i:o:b:I:h");
        EXPECT_EQ(options.NextArg(), "?");
        EXPECT_EQ(options.NextArg(), "");
        EXPECT_EQ(options.GetFreeArg(), "");
        EXPECT_EQ(DrainLetters(options), "ih0");
    }
    {
        GetOption options(argv.Count(), argv.Data(), "i:o:b:I:h");
        EXPECT_EQ(options.GetFreeArg(), "?");
        EXPECT_EQ(DrainLetters(options), "ih0");
    }
    {
        GetOption options(argv.Count(), argv.Data(), "i:o:b:I:h");
        EXPECT_EQ(DrainLetters(options), "?0");
        EXPECT_EQ(options.GetFreeArg(), "b1");
        EXPECT_EQ(options.GetFreeArg(), "");
    }
}

TEST(GetOption, ReadsNothingBeyondArgc)
{
    // The value after "-i" lies past the count given, so "-i" is the last element.
    Argv argv({"-i", "list"});
    // A count one less than the size hides "list", so "-i" has no value.
    GetOption options(argv.Count() - 1, argv.Data(), "i:o:b:I:h");
    EXPECT_EQ(options.NextArg(), "?");
    EXPECT_EQ(DrainLetters(options), "i0");

    // A count of 0 reads no element at all, not even the program name.
    GetOption none(0, argv.Data(), "i:");
    EXPECT_EQ(DrainLetters(none), "0");
    EXPECT_EQ(none.GetFreeArg(), "");
}

TEST(GetOption, OtherOptionStrings)
{
    Argv argv({"-a", "-b", "v", "-c", "w"});
    // Only b takes a value, so "w" after the valueless "-c" is a free argument.
    GetOption options(argv.Count(), argv.Data(), "ab:c");
    EXPECT_EQ(DrainLetters(options), "abc0");
    EXPECT_EQ(options.NextArg(), "v");
    EXPECT_EQ(options.GetFreeArg(), "w");
    EXPECT_EQ(options.GetFreeArg(), "");

    // With an empty option string only -h and -? are letters.
    Argv helpOnly({"-?", "-h"});
    // With an empty option string, only -h and -? are letters.
    GetOption bare(helpOnly.Count(), helpOnly.Data(), "");
    EXPECT_EQ(DrainLetters(bare), "?h0");
}

} // namespace
