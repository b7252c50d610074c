// Lists of file names, and small utilities about files by name.
#pragma once

#include <string>
#include <vector>

// Appends the entries of the list of file names name to out (out is never cleared): every space,
// tab and newline is removed from each line wherever it stands (a carriage return stays) and the
// lines left empty are skipped; order and duplicates are kept. The lines are read under the
// line-loop rule through readbuf. A list that cannot be opened is reported on standard output as
// "ERROR: Could not open " and name, and adds nothing.
void ReadFOF(const std::string& name, std::vector<std::string>& out);
void ReadFOF(const char* name, std::vector<std::string>& out);

// Writes entries to the file name, each unchanged and followed by a newline, creating it with
// mode 0664 less the umask or truncating it. Reports nothing: when the file cannot be created,
// nothing is written.
void WriteFOF(const std::string& name, const std::vector<std::string>& entries);
