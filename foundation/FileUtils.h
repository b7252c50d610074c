// Lists of file names, and small utilities about files by name.
#pragma once

#include "foundation/CLibraryAdditions.h"
#include "foundation/gzstream.h"

#include <errno.h>

#include <fstream>
#include <string>
#include <vector>

// Appends the entries of the list of file names name to out (out is never cleared): every space,
// tab and newline is removed from each line wherever it stands and the lines left empty are
// skipped; order and duplicates are kept. The lines are read with GetListLine under the line-loop
// rule through readbuf, so a carriage return that ends a line is part of its line end and a list
// with CR LF line ends gives the entries of its LF twin; a carriage return elsewhere in a line
// stays in the entry. A UTF-8 byte-order mark that begins the list is no part of its first entry
// (see GetFirstListLine). A list that cannot be opened (a directory included) is reported
// on standard output as "ERROR: Could not open " and name, and adds nothing. A read error and a
// line longer than the line buffer are reported on standard error (see ReadLines); the entries
// read before them stay in out. True when the whole list was read.
bool ReadFOF(const std::string& name, std::vector<std::string>& out);
bool ReadFOF(const char* name, std::vector<std::string>& out);

// Whether a reader tells its failures (on the streams ReadFOF uses) or only stops at them.
enum class LinesReport
{
    Tell,
    Quiet
};

// How the reading of a text file ended.
enum class LinesEnd
{
    Whole,      // the end of the file was reached
    ReadFailed, // a read failed; the line it cut short was not passed on
    LineTooLong // a line longer than the line buffer ended the reading after its first part
};

// Reads one line of a list into readbuf as ReadIntoLineBuffer does, except that a carriage return
// just before the newline, or at the end of a last line without one, belongs to the line end and
// is not delivered. A carriage return elsewhere stays in the line. A line of the most characters a
// line holds is read whole also when a carriage return stands between it and its newline (or the
// end of input). Same result and stream state as ReadIntoLineBuffer for the line without its
// carriage return.
bool ReadListLine(std::istream& in);

// ReadListLine, then line = readbuf up to its first NUL. Same result.
bool GetListLine(std::istream& in, std::string& line);

// GetListLine for the first line of a list: a UTF-8 byte-order mark (the bytes EF BB BF) at the
// line's start is not delivered, and the line may hold the most characters a line holds after
// it. Elsewhere, and in any later line, these bytes stay.
bool GetFirstListLine(std::istream& in, std::string& line);

// Opens name for reading line by line; false when it cannot be opened, also when it is a
// directory.
bool OpenForLines(const std::string& name, std::ifstream& in);

// Writes "ERROR: Could not open " and name on standard output.
void ReportCouldNotOpen(const std::string& name);

// Writes "ERROR: reading ", name, " failed: " and the system's reason for error on standard error.
void ReportReadFailure(const std::string& name, int error);

// Writes "ERROR: reading ", name, " stopped at a line longer than 299999 characters" on standard
// error.
void ReportLineTooLong(const std::string& name);

// Reads the opened list name line by line under the line-loop rule, as ForEachLine does, except
// that the lines are read with GetListLine (a carriage return that ends a line is no part of it),
// the first one that in gives with GetFirstListLine (a byte-order mark that begins the list is no
// part of it either), and that a read error is not the end of the file: the line it cut short is
// not passed on, and the error is reported with ReportReadFailure. A line longer than the line
// buffer ends the reading after its first part has been passed on, as it does for ForEachLine, and
// is reported with ReportLineTooLong. With LinesReport::Quiet nothing is reported; the reading ends
// alike.
template <typename Process>
LinesEnd ReadLines(std::istream& in, const std::string& name, Process&& process,
                   LinesReport report = LinesReport::Tell)
{
    std::string line;
    for (bool first = true;; first = false)
    {
        errno = 0;
        if (first)
        {
            GetFirstListLine(in, line);
        }
        else
        {
            GetListLine(in, line);
        }
        const int error = errno;
        if (in.bad())
        {
            if (report == LinesReport::Tell)
            {
                ReportReadFailure(name, error);
            }
            return LinesEnd::ReadFailed;
        }
        const bool ended = LineReadEnded(in);
        process(line);
        if (ended)
        {
            // A read that fails without meeting the end of input stopped at an overlong line.
            if (!in.eof())
            {
                if (report == LinesReport::Tell)
                {
                    ReportLineTooLong(name);
                }
                return LinesEnd::LineTooLong;
            }
            return LinesEnd::Whole;
        }
    }
}

// Removes every space, tab and newline from entry, wherever it stands.
void RemoveListWhiteSpace(std::string& entry);

// Passes the entries of the list of file names name to take(std::string& entry), one at a time in
// file order, exactly as ReadFOF reads them (ReadFOF appends them to its vector): the same lines,
// the same entries, the same messages. With LinesReport::Quiet nothing is reported, also not a
// list that cannot be opened. An entry stays valid only during its call. True when the whole list
// was read.
template <typename Take>
bool ForEachFOFEntry(const std::string& name, Take&& take, LinesReport report = LinesReport::Tell)
{
    std::ifstream in;
    if (!OpenForLines(name, in))
    {
        if (report == LinesReport::Tell)
        {
            ReportCouldNotOpen(name);
        }
        return false;
    }
    const LinesEnd end = ReadLines(
        in, name,
        [&](std::string& line) {
            RemoveListWhiteSpace(line);
            if (!line.empty())
            {
                take(line);
            }
        },
        report);
    return end == LinesEnd::Whole;
}

// Writes entries to the file name, each unchanged and followed by a newline, creating it with
// mode 0664 less the umask or truncating it. Reports nothing: when the file cannot be created,
// nothing is written.
void WriteFOF(const std::string& name, const std::vector<std::string>& entries);

// Small utilities about files by name. Sizes are 32-bit: a file of 2147483648 bytes or more has
// no readable status here. Dates are those of the file's last status change (st_ctime), in the
// local calendar.

// The file's size in bytes; -1 when its status cannot be read.
int FileSize(const std::string& name);

// True when the date of the file's last status change is later than year-month-day (month 1-12),
// compared field by field; false for the same date, an earlier one or an unreadable status.
bool FileIsNewerThan(const std::string& name, int year, int month, int day);

// The date of the file's last status change as "%04d%02d%02d"; "00000000" when its status cannot
// be read. (GetDateStamp() for today is in PrintUtils.)
std::string GetDateStamp(const std::string& name);

// prefix followed by a random decimal number. Creates and looks at no file. Reseeds the
// process-wide generator from the clock first, so calls in the same second (or 10000 seconds
// apart) give the same name, and every other user of random() starts over.
std::string CreateTemporaryFileName(const std::string& prefix);
std::string CreateTemporaryFileName(const char* prefix);

// True when the file can be opened for reading (a readable directory counts); it is closed again.
bool FileExists(const std::string& name);

// The first prefix + n + suffix, n = 0, 1, 2, ..., that FileExists does not find. Creates
// nothing; an existing file that cannot be read counts as free.
std::string UniquifyName(const std::string& prefix, const std::string& suffix);

// Opens name for reading into in, or for writing into out (created with mode 0664 less the umask,
// or truncated). When that fails, writes "Unable to open " and name to standard error and ends
// the process with status 1.
void OpenOrDie(const std::string& name, std::ifstream& in);
void OpenOrDie(const std::string& name, std::ofstream& out);

// The text after the last '.' of the whole name (directory part included); "" without a '.'.
std::string GetFileSuffix(const std::string& name);

// An input stream over a possibly gzip-compressed file, found with or without its ".gz".
class icbtstream : public gzstreambase, public std::istream
{
  public:
    icbtstream() : std::istream(&mStreamBuf) {}

    // Opens name when it exists. Otherwise, when name contains ".gz" anywhere, prints "FileRoot="
    // and the name up to its last ".gz" on standard output and opens that root if it exists;
    // otherwise opens name + ".gz" if that exists. True when a file was found; a failure of the
    // open itself shows in the stream state.
    bool open(const std::string& name);
};
