// Contig checks on coverage profiles: low-coverage tails, crashes, low runs, problem-contig lists.
#pragma once

#include "foundation/HashContainers.h"

#include <string>
#include <vector>

// A profile holds one value per consensus column (read coverage, template coverage, template
// span, BAC-read coverage ...). The scans judge a column by the mean of a window of trimWindow
// entries against trimHeight: the forward window at i covers i .. i + trimWindow - 1, the backward
// window at p covers p - trimWindow + 1 .. p, and entries outside the profile count as 0 (the
// mean is still the sum over trimWindow). Column results are 0-based; -1 is no column.
extern int trimWindow;
extern float trimHeight;

// left = the first column whose forward window mean is at least trimHeight, right = the last
// column (scanning from the end) whose backward window mean is at least trimHeight; -1 for none.
void FindTail(const std::vector<int>& profile, int& left, int& right);

// The two halves of FindTail alone; when no window qualifies the output keeps its value.
void FindLeftTail(const std::vector<int>& profile, int& left);
void FindRightTail(const std::vector<int>& profile, int& right);

// start = the first column whose forward window mean is below trimHeight, end = the first column
// from start on whose mean is above it. A start within the first 20 columns is no crash (start
// and end -1); a recovery within the last 20 columns, or none, gives end -1.
void FindCrash(const std::vector<int>& profile, int& start, int& end);

// FindCrash within from .. to: start is sought in from + 20 .. to - 21, end in start .. to - 1 and
// a mean equal to trimHeight already counts as a recovery. The 20-column rules at both ends are
// those of FindCrash, measured on the whole profile. Columns beyond the profile count as 0.
void FindCrash2(int from, int to, const std::vector<int>& profile, int& start, int& end);

// True when an entry in first .. last is at most threshold; column = the first such, else -1.
// first below 0 is 0 and first beyond the profile is 0 too; last below 0 or beyond the profile is
// the last column.
bool FeatureBetween(const std::vector<int>& profile, int threshold, int first, int last,
                    int& column);

// Moves left down and right up over the entries at most threshold, ending on the nearest columns
// outside that run (-1 or the profile's size at the ends). A column whose entry is above
// threshold stays; a column outside the profile is not walked from.
void ExpandFeature(const std::vector<int>& profile, int threshold, int& left, int& right);

// Adds to names the contig names of the problem-contig list fileName, announcing each on standard
// output: a line containing "Rep_node:" names the text after its first ':' up to the first '_',
// without whitespace; a line whose text after the ':' holds two or more '_' is skipped. Reads
// through readbuf. A file that cannot be opened adds nothing.
void GetProblemContigs(const std::string& fileName, StringSet& names);
