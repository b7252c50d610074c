// The command-line option parser.
#include "foundation/GetOption.h"

GetOption::GetOption(int argc, char** argv, const char* options)
    : mParseOK(true), mOptionString(std::string(options) + "h?"), mOptionCursor(0), mArgCursor(0)
{
    std::vector<std::string> freeArgs;
    for (int i = 1; i < argc; ++i)
    {
        const char* element = argv[i];
        if (element[0] != '-')
        {
            freeArgs.push_back(element);
            continue;
        }
        // The letter is compared with every character of the option string, ':' included, so
        // "-:" is the letter ':'. A lone "-" has no letter and matches nothing.
        const size_t match =
            element[1] == '\0' ? std::string::npos : mOptionString.find(element[1]);
        if (match == std::string::npos)
        {
            mParseOK = false;
            continue;
        }
        mOptionLetters.push_back(mOptionString[match]);
        const bool takesValue = match + 1 < mOptionString.size() && mOptionString[match + 1] == ':';
        if (!takesValue)
        {
            // Further characters are ignored: "-hx" is the option h.
            continue;
        }
        if (element[2] != '\0' || i + 1 >= argc || argv[i + 1][0] == '-')
        {
            // The letter stays recorded. An element beginning with '-' is not taken as the value
            // and is examined as an option in its own turn.
            mParseOK = false;
            continue;
        }
        mArguments.push_back(argv[i + 1]);
        ++i;
    }
    mArguments.insert(mArguments.end(), freeArgs.begin(), freeArgs.end());
}

char GetOption::NextOption()
{
    if (!mParseOK)
    {
        mOptionCursor = static_cast<int>(mOptionLetters.size());
        mParseOK = true;
        return '?';
    }
    if (mOptionCursor >= static_cast<int>(mOptionLetters.size()))
    {
        return '0';
    }
    return mOptionLetters[mOptionCursor++];
}

std::string GetOption::NextArg()
{
    if (!mParseOK)
    {
        mArgCursor = static_cast<int>(mArguments.size());
        mParseOK = true;
        return "?";
    }
    if (mArgCursor >= static_cast<int>(mArguments.size()))
    {
        return "";
    }
    return mArguments[mArgCursor++];
}

std::string GetOption::GetFreeArg()
{
    return NextArg();
}
