// Command line, usage text and input list of velmor-readpick.
#pragma once

#include <string>
#include <vector>

// Option globals: empty until SetupOptions fills them.
extern std::string OptFASTAFileList;           // -i: file listing the FASTA files
extern std::string OptOutRoot;                 // -o: prefix of every output name
extern std::string OptBinFOF;                  // -b: list of bin files
extern std::string OptSingleFASTAName;         // -I: the one FASTA file
extern std::vector<std::string> OptBinFileVec; // entries of the -b list, then the free arguments

// Parses the command line into the option globals, then reads the -b list (also when -b was not
// given, which prints ReadFOF's message for the empty name) and appends the free arguments up to
// the first empty one. A rejected option (-h included) or a malformed command line prints the
// error line and the usage text on standard output and ends the process with status 1. Returns
// false when a -b list was named and could not be read whole.
bool SetupOptions(int argc, char** argv);

// Writes the usage text to standard output.
void PrintHelp();

// Looks for the quality file of the FASTA file path by its naming rules. qualName receives the
// last name tried; the result tells whether that name can be opened for reading. A candidate
// equal to path itself is never taken.
bool QualityFileFound(const std::string& path, std::string& qualName);

// True when the file can be opened for reading, and is not a directory; it is closed again at once.
bool FileExists2(const std::string& name);

// Builds the input list: the -I file alone, or every non-empty line of the -i list followed by
// its quality file when one is found. A line is taken as read, spaces and tabs included, except
// that a carriage return that ends it is part of its line end and a UTF-8 byte-order mark that
// begins the list is no part of its first line (see ReadLines). Prints "Single
// name" or the "Found qual file " lines, then the list size. A -i list that cannot be opened (a
// directory included) ends the process with status 1. listWhole is set false when a read error or
// an overlong line ended the list early (reported on standard error); the lines read whole before
// it are used.
std::vector<std::string> BuildInputList(bool& listWhole);
