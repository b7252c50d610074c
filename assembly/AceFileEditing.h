// Helpers shared by the contig editing and splitting sources (AceFileEdit.cpp, AceFileSplit.cpp).
#pragma once

#include "assembly/AceFile.h"

#include <string>
#include <vector>

// The 0-based column of the rightmost read character, the greatest (read length + start - 2)
// over the reads, from 0 up. Reads without a start are left out. Each sum is taken as the 32-bit
// value it wraps to, so a read ending past the int range does not move the column.
int LastReadColumn(const Contig& contig);

// Erases, from each of the seven per-read lists, every entry i below the read count whose
// drop[i] is set, keeping the order of the rest. A list without an entry i has nothing erased
// there, so lists that are shorter (an empty mQALines) or longer than the reads stay aligned
// with the reads as one-by-one erasure would leave them.
void CompactReads(Contig& contig, const std::vector<char>& drop);

// Removes the named reads in list order with exactly the result and the messages of one
// RemoveRead per name, appending each name to removed when it is given. Until one removal has
// rebuilt the name maps the reads go through RemoveRead itself; after that a run of distinct
// names is erased in one compaction followed by one rebuild, so k removals from n reads cost
// O(n + k) per run rather than O(n) per read.
void RemoveReadsInTurn(Contig& contig, const std::vector<std::string>& names,
                       std::vector<std::string>* removed);

// HasGoodMateInContig for many reads of one contig: the answer for a read name from one pass
// over the template cache as it stands at construction (first record of each template name),
// without scanning the cache per read.
class GoodMates
{
  public:
    explicit GoodMates(Contig& contig);
    bool Has(const std::string& readName) const;

  private:
    const Contig& mContig;
    StringSet mGood; // template names whose first record in the cache is a good pair
};
