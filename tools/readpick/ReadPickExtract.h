// Index loading and per-bin extraction of velmor-readpick.
#pragma once

#include "Name2IdxMap.h"

#include <stdint.h>

#include <string>
#include <vector>

// One line of an "_idx" index: the 1-based positions of a record's first and last byte.
// Positions are 64-bit so that inputs beyond 2 GiB extract correctly.
struct IndexInfo
{
    int64_t mStart;
    int64_t mEnd;
};

// The index table: one IndexInfo per index line, in file order.
using IndexTable = std::vector<IndexInfo, HugePageAllocator<IndexInfo>>;

// One record of a bin found in the current input file.
struct ReadInfo
{
    int64_t mStart;
    int64_t mEnd;
};

// One bin while it is being extracted from one input file. Its names are looked up as they are
// read, never held.
struct Bin
{
    std::string mName;                // the bin file's name as listed
    std::vector<ReadInfo> mReadInfos; // the records found in the current input file
};

// Holds one piece of a record while it is copied.
extern char buffer[200000];

// Orders records by ascending start (signed).
bool readInfoCmp(const ReadInfo& a, const ReadInfo& b);

// How the loading of an index ended.
enum class IndexLoad
{
    Loaded,
    NotOpened,    // it could not be opened (a directory included): nothing was loaded
    ReadFailed,   // a read failed: the lines before the one it cut short were loaded
    LineTooLong,  // a line longer than the line limit ended the reading after its first part
    TooManyLines, // more records than 32-bit positions reach: nothing was loaded
};

// The most records an index may have: their positions must fit the name map's 32-bit values.
constexpr size_t kMaxIndexEntries = INT32_MAX;

// Which lines of an index are kept.
enum class IndexKeep
{
    Every,  // every line that has a name enters the table, and its name the map
    Wanted, // only lines whose name the map already holds (see Name2IdxMap::Want): one entry per
            // such name, the name's last line; the map gains no names
};

// Reads the index indexName into table and nameMap, one entry per line that has a name (or per
// wanted name, see IndexKeep), under the line-loop rule. Every line that has a name counts
// towards maxEntries. Read errors, overlong lines and more than maxEntries records are reported
// on standard error; an index that cannot be opened is the caller's to report. Allocation
// failures are thrown as std::bad_alloc.
IndexLoad LoadIndex(const std::string& indexName, IndexTable& table, Name2IdxMap& nameMap,
                    size_t maxEntries = kMaxIndexEntries, IndexKeep keep = IndexKeep::Every);

// The second stage of the program: for each input file, loads its index and appends every bin's
// records to the bin's output file, printing the progress lines on standard output. An input that
// is a file already read in this run (the same device and inode, under any name) is skipped, with
// the line "<name> was already read in this run; skipped"; a file is read once its index has been
// loaded, whole or in part, and a name that cannot be looked at (stat) is never skipped. Returns
// the exit status: 0, or 1 when anything could not be opened, read or written whole (an index, a
// bin file, an input, an output), an output was an input, or a record was skipped.
int ExtractBins(const std::vector<std::string>& inputs);
