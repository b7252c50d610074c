// Command line, usage text and input list of velmor-readpick.
#include "ReadPickOptions.h"

#include "foundation/CLibraryAdditions.h"
#include "foundation/FileUtils.h"
#include "foundation/GetOption.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>

// Set by -i; BuildInputList reads this list only when no -I name was given.
std::string OptFASTAFileList;
std::string OptOutRoot;
std::string OptBinFOF;
// Set by -I; when not empty, BuildInputList uses it as the only input and the -i list is never
// opened.
std::string OptSingleFASTAName;
// Filled by ReadFOF from the -b list first, then extended with the free arguments, so list entries
// come before command-line bins.
std::vector<std::string> OptBinFileVec;

namespace {

// The usage text, line by line; every line is printed with a newline after it.
const char* const gUsageLines[] = {
    "",
    "",
    "velmor-readpick",
    " ",
    "velmor-readpick -i fastafileslist  <-o rootpath> <-s fasta prefix>  <-q quality prefix> bin1 "
    "bin2 ...",
    "",
    "",
    "    -I       Allows just one fasta input file to be specified. ",
    "    -b       FOF listing the bin file names.  Union with command line bin1, bin2, etc. to "
    "get ",
    "",
    "",
    "   ",
    "Extracts reads specified in bin file (or set of binfiles) from a set of indexed ",
    "FASTA files.  Takes a list of the FASTA files indexed (NOT the index names, the ",
    "original FASTA file names) and a list of bin file names. It tries to decipher",
    "the corresponding quality file name and looks to see if that file exists and if ",
    "it does adds it to the list of files to be extracted.  Some of the transformations",
    "it will try include:",
    "",
    "     read1.fa         -> read1.qual",
    "     read1.fasta      -> read1.qual",
    "     read1.fa.orig    -> read1.fa.qual  (where orig can be anything).",
    "     read1.fasta.orig -> read1.fa.qual  ",
    "     fasta.read1.wgs  -> qual.read1.wgs",
    "     fa.read1.wgs     -> qual.read1.wgs ",
    "     read1            -> read1.qual",
    "",
    "",
    "",
    "",
    "",
    "The outfile name for each bin is binfilename_out.fa and binfilename_out.fa.qual. ",
    "If no rootpaht is given the output will be in the current directory. ",
    "",
    "",
    "NOTE: These output file are written in an append mode!",
    " ",
    "                    ",
    "",
    "",
    "Version History",
    "------------------",
    "1.04            Added single FASTA name input and Bin file FOF input. ",
    "1.02            Added some heuristics to find .qual files associated with several kinds of ",
    "                naming schemes (e.g. fasta.xxxx or xxxx.fa or xxx.fa.orig).  ",
    "",
    "",
    "",
    "   ",
};

// The match is exact and case-sensitive, so "FA" or "fasta1" are not FASTA words.
bool IsFastaWord(const std::string& word)
{
    return word == "fasta" || word == "fa";
}

} // namespace

void PrintHelp()
{
    for (const char* line : gUsageLines)
    {
        fputs(line, stdout);
        fputc('\n', stdout);
    }
}

bool SetupOptions(int argc, char** argv)
{
    GetOption options(argc, argv, "i:o:b:I:h");
    // NextOption returns the character '0' when no options remain. Any letter without a case
    // below, -h included, prints the error line and the usage text and exits with status 1.
    for (char letter = options.NextOption(); letter != '0'; letter = options.NextOption())
    {
        switch (letter)
        {
        case 'i':
            OptFASTAFileList = options.NextArg();
            break;
        case 'o':
            OptOutRoot = options.NextArg();
            break;
        case 'b':
            OptBinFOF = options.NextArg();
            break;
        case 'I':
            OptSingleFASTAName = options.NextArg();
            break;
        default:
            printf("Error with option '%c'\n", letter);
            PrintHelp();
            fflush(stdout);
            exit(1);
        }
    }
    // Read also without -b: the list then cannot be opened, which is reported and harmless.
    const bool binListWhole = ReadFOF(OptBinFOF, OptBinFileVec) || OptBinFOF.empty();
    // Free arguments are taken until GetFreeArg returns an empty string, so an empty argument ends
    // the bin list.
    for (std::string bin = options.GetFreeArg(); !bin.empty(); bin = options.GetFreeArg())
    {
        OptBinFileVec.push_back(bin);
    }
    // This is false only when -b named a list and ReadFOF reported that it was not read whole.
    return binListWhole;
}

// A name counts as existing only if OpenForLines can open it, so a file that exists but cannot be
// opened is treated as absent.
bool FileExists2(const std::string& name)
{
    std::ifstream in;
    return OpenForLines(name, in);
}

bool QualityFileFound(const std::string& path, std::string& qualName)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

    const size_t firstDot = base.find('.');
    const size_t lastDot = base.rfind('.');
    std::string candidate;
    bool chosen = false;
    // With no dot, substr(0, npos) is the whole base, so a bare "fa" becomes "qual".
    // "fasta.read1.wgs" has firstDot 5 and becomes "qual.read1.wgs".
    if (IsFastaWord(base.substr(0, firstDot)))
    {
        candidate = dir + "qual" + (firstDot == std::string::npos ? "" : base.substr(firstDot));
        chosen = true;
    }
    else if (lastDot != std::string::npos)
    {
        const std::string ext = base.substr(lastDot + 1);
        // With lastDot at 0, lastDot - 1 would wrap to npos and rfind would return that same dot.
        // For "read1.fa.orig", lastDot is 8 and midDot is 5, so the middle word is "fa" and the
        // candidate is "read1.fa.qual".
        const size_t midDot = lastDot == 0 ? std::string::npos : base.rfind('.', lastDot - 1);
        const bool midIsFasta = midDot != std::string::npos &&
                                IsFastaWord(base.substr(midDot + 1, lastDot - midDot - 1));
        if (IsFastaWord(ext) || midIsFasta)
        {
            candidate = dir + base.substr(0, lastDot + 1) + "qual";
            chosen = true;
        }
    }
    // A list line naming x.fa.qual would otherwise choose itself and be extracted twice.
    if (chosen && candidate != path && FileExists2(candidate))
    {
        qualName = candidate;
        return true;
    }
    // This fallback is used when no candidate was chosen, the candidate equals the path, or the
    // candidate cannot be opened. For example, "read1" becomes "read1.qual". qualName is set even
    // when false is returned.
    qualName = path + ".qual";
    return FileExists2(qualName);
}

std::vector<std::string> BuildInputList(bool& listWhole)
{
    // The single-name path always leaves this true. A list that cannot be opened ends the program
    // with status 1 instead.
    listWhole = true;
    std::vector<std::string> inputs;
    if (!OptSingleFASTAName.empty())
    {
        fputs("Single name\n", stdout);
        inputs.push_back(OptSingleFASTAName);
    }
    else
    {
        std::ifstream list;
        if (!OpenForLines(OptFASTAFileList, list))
        {
            printf("%s didn't open\n", OptFASTAFileList.c_str());
            fflush(stdout);
            exit(1);
        }
        std::string qualName;
        // Each FASTA name is pushed before its quality file, so every pair stays adjacent.
        // qualName is reused and overwritten for every line.
        const LinesEnd end = ReadLines(list, OptFASTAFileList, [&](std::string& line) {
            if (line.empty())
            {
                return;
            }
            inputs.push_back(line);
            if (QualityFileFound(line, qualName))
            {
                printf("Found qual file %s\n", qualName.c_str());
                inputs.push_back(qualName);
            }
        });
        // Lines read before an early end stay in the list, and the caller learns of the early end
        // only through listWhole.
        listWhole = end == LinesEnd::Whole;
    }
    // The count includes the quality files that were added.
    printf("FASTA List size=%zu\n", inputs.size());
    return inputs;
}
