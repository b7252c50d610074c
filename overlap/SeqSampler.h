// Cutting sequences into windows, tiles and samples, and making their sense variants.
#pragma once

#include "foundation/Sequence.h"

#include <vector>

// Works on the caller's sequences and collections only; holds no data. Random choices come from
// the library's generator (random()), which the sampler never seeds. A piece [start, end] is
// taken with Sequence::GetSubSequence: clamped characters, the description followed by
// "[start,end]" and the name; a new piece whose clamped range is empty has no characters and an
// empty name and description.
class SeqSampler
{
  public:
    // Resizes out to the number of windows of k characters (L - k + 1; none when k > L or k < 1):
    // elements past it go, missing ones are appended empty, the others stay. Each window that
    // holds only bases (see OnlyBases) becomes exactly the characters of its element; the
    // element's name, description and maps stay. A window holding N or X leaves its element as
    // it was (empty when just appended, stale when reused).
    void FastFragmentSeq(int k, const Sequence& s, SequenceVector& out);

    // Appends tiles [0, F-1], then each next tile starting V characters before the previous one
    // ended, while a whole tile fits. The first tile is always appended (holding the whole
    // sequence when it is shorter than F). Nothing happens when V >= F. The recording form also
    // appends each tile's start and end, unclamped.
    void FragmentSeq(int fragmentSize, int overlap, const Sequence& s, SequenceVector& out);
    void FragmentSeq(int fragmentSize, int overlap, const Sequence& s, SequenceVector& out,
                     std::vector<int>& starts, std::vector<int>& ends);

    // Appends tiles with random overlaps: the first is [0, F]; after each tile the overlap ov is
    // drawn (Gaussian(M, 0.3 M), truncated; at least 100, then at most F / 2) and the next tile
    // is [end - ov - 1, end - ov + F - 2], while it ends inside the sequence. For each tile writes
    // "fStart=<s> fEnd=<e> seqSize=<L>" (flushed, no newline), then "overlap = <ov>\n" on
    // standard output, and records start, end and ov. Takes two random() values per tile. Does
    // nothing (no output, no draw) when M > F or when F < 5, where a tile could not move on.
    void RndFragmentSeq(int fragmentSize, int meanOverlap, const Sequence& s, SequenceVector& out,
                        std::vector<int>& starts, std::vector<int>& ends,
                        std::vector<int>& overlaps);

    // Appends, for each element present at the call, its reverse complement named with "(-)".
    void AddReverseComplements(SequenceVector& seqs);
    // Appends, for each element present at the call, its reverse complement "(-)", its reverse
    // "(r)" and its complement "(c)": 4n elements in the end.
    void AddAllSenses(SequenceVector& seqs);

    // Replace dst's elements by the variants of src's elements: reverse "(r)", reverse
    // complement "(-)", complement "(c)". A variant is a full copy (description and maps too)
    // with transformed characters and the suffix added to its name. src may be dst.
    void CreateReverse(const SequenceVector& src, SequenceVector& dst);
    void CreateReverseComplement(const SequenceVector& src, SequenceVector& dst);
    void CreateComplement(const SequenceVector& src, SequenceVector& dst);

    // Appends S samples of Z characters at i * (L / S) with SequenceVector::AddSubSequence (the
    // description keeps the bounds as asked for). Nothing when S <= 0.
    void SampleSeq(int numSamples, int sampleSize, const Sequence& s, SequenceVector& out);

    // Puts into result the piece of Z characters starting at a position drawn uniformly from
    // 0 to L - Z (one random() value). When the source is shorter than Z, writes three lines
    // ("maxStart < 0!!!!!", "Source.size()=", "sSize=" with their values) to standard output and
    // ends the process with status 1. An empty result (Z <= 0) is reported in four lines
    // ("1start=", "1end=", "maxStart=", "Source.size=") and the call returns. result may be src.
    void GetRandomSample(int sampleSize, const Sequence& src, Sequence& result);

    // True when no character of the window start .. start + length - 1, upper-cased, is 'N' or
    // 'X'; true for a length of 0 or less. Positions outside the sequence are not looked at.
    bool OnlyBases(const Sequence& s, int start, int length) const;
};
