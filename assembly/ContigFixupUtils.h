// Checkpoints of suspect places in contigs, their pairing and split rules, and contig fix-ups.
#pragma once

#include "assembly/AceFile.h"
#include "foundation/HashContainers.h"

#include <string>
#include <vector>

// One checkpoint: a range of 0-based consensus columns of a contig at which it may have to be
// split, on the "left" or "right" side of a suspect place, or "merged" when made by pairing a
// left and a right checkpoint. A left checkpoint is measured by mStart, a right one by mEnd. The
// members named Aux are carried along for the caller; nothing here reads or sets them. A new
// checkpoint has every number 0, both flags false and every text empty.
class ContigCheck
{
  public:
    std::string mContigName;
    std::string mSide;
    int mStart = 0;
    int mEnd = 0;
    int mAuxValue1 = 0;
    int mAuxValue2 = 0;
    std::string mAuxText1;
    int mAuxValue3 = 0;
    int mAuxValue4 = 0;
    std::string mAuxText2;
    int mLength = 0; // columns of a merged checkpoint, mEnd - mStart + 1
    bool mIsMerged = false;
    int mAuxValue5 = 0;
    bool mIsConsumed = false; // set while pairing: the checkpoint has found its partner
};

// A list of checkpoints in the caller's order.
class ContigChecks
{
  public:
    std::vector<ContigCheck> mChecks;

    // The index of the checkpoint that pairs with checkpoint index, or -1: the nearest
    // checkpoint of the other side ("left" with "right") of the same contig that is not
    // consumed, at a distance below maxDistance. A left checkpoint c is |c.mStart - d.mEnd| from
    // a right one d; among equal distances the earlier checkpoint wins. A consumed checkpoint
    // (or an index outside the list) pairs with none.
    int FindClosestMate(int index, int maxDistance) const;

    // Pairs the checkpoints in list order and replaces the list by the merged checkpoints (each
    // spanning both partners' measured columns) followed by the unpaired ones in their order.
    // Writes one "Merging Checkpoints: " line per pair to standard output.
    void MergePairs(int maxDistance);
};

// Judges every checkpoint of checks whose mContigName is the contig's name by its template
// coverage, template span and BAC-read coverage (which refills the contig's template cache),
// writes one line per checkpoint with the rule that decided it to standard output and appends
// the chosen split range, if any, to starts and ends (which it never clears).
void IdentifySplits(Contig& contig, ContigChecks& checks, std::vector<int>& starts,
                    std::vector<int>& ends);

// Removes every contig whose name equals one of names (adjacent contigs of one name included),
// reporting each removal on standard output. The assembly's read-name index is stale afterwards
// until BuildReadHash.
void RemoveContigs(AceFile& assembly, const std::vector<std::string>& names);

// Removes the reads of the contig's low-coverage tails, as FindTail finds them in profile, and
// appends their names to removedReads; a contig without such a well-covered stretch inside its
// consensus has its name inserted into marked instead.
void TrimTails(Contig& contig, std::vector<std::string>& removedReads, StringSet& marked,
               const std::vector<int>& profile);

// A placeholder for splitting an assembly at coverage crashes: it changes nothing.
void SplitCrashes(AceFile& assembly, int minimum, std::vector<std::string>& names,
                  StringSet& marked);
