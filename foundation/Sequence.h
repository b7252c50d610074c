// DNA sequences with padded/depadded coordinate maps, quality records and their collections.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// A row of characters (bases, the pads '*' and '-', or anything the caller put there) with a
// name and a description. Positions are 0-based padded indexes into mBases; a depadded position
// counts the non-pad characters from 1. The two maps are caches: editing never updates them, and
// the conversions answer from them (possibly stale) until the caller rebuilds them.
class Sequence
{
  public:
    // Rebuilds mPadded2Depadded: entry i = number of non-pad characters at positions 0..i.
    void ComputePadded2Depadded();
    // Rebuilds mDepadded2Padded (non-pads + 1 entries, entry 0 is 0, entry d = padded position of
    // the d-th non-pad); rebuilds mPadded2Depadded first when its length is wrong.
    void ComputeDepadded2Padded();
    // Padded to depadded position; rebuilds its map whenever the map's length differs from the
    // number of characters. Extends one-to-one before the start (p + 1) and past the end.
    int Padded2Depadded(int padded);
    // Depadded to padded position; builds its map only when the map is empty, so it answers from
    // a stale map after edits. Extends one-to-one before the start (d - 1) and past the end.
    int Depadded2Padded(int depadded);

    // Replaces the bases by the text's characters.
    void InitFromCString(const char* text);
    void InitFromCString(char* text);
    // Strips every space, tab and newline from the caller's text itself, then appends the rest
    // to the bases (which are not cleared first).
    void InitFromString(std::string& text);
    // Appends every character of the text, whitespace and pads included.
    void ConcatenateCString(const char* text);
    void ConcatenateString(const std::string& text);
    // Appends every character that is not a space, tab or newline.
    void ConcatenateNonWhiteSpace(const std::string& text);
    // Grows the bases by the text's length: strict bases keep their offset, every other
    // character becomes the value 0.
    void ConcatenateStringSafe(const std::string& text);
    // Appends the other's bases.
    void Concatenate(const Sequence& other);
    // out's bases = positions start..end (inclusive, clamped to the sequence); out's description
    // = this description + "[start,end]" with the clamped bounds, out's name = this name. When
    // end < 0 or the clamped range is empty, out only loses its bases. out's maps stay; out may
    // be this sequence itself.
    void GetSubSequence(Sequence& out, int start, int end) const;
    // Appends the bases to out (out is not cleared).
    void CopyToString(std::string& out) const;
    // Writes the bases and a NUL; the buffer must hold at least length + 1 characters.
    void CopyToCString(char* buffer) const;

    void Reverse();
    // Each character through ComplementBase, without reversal.
    void Complement();
    // Reverse, then Complement: pads and other characters move with the reversal unchanged.
    void ReverseComplement();
    // A<->T, C<->G, a<->t, c<->g; any other character unchanged.
    static char ComplementBase(char c);

    // Every character through tolower / toupper.
    void ToLowerCase();
    void ToUpperCase();
    // Every character that is not a strict base (pads and N included) becomes 'n'.
    void Nify();
    // Positions 0..left (when left >= 0) and right..end (when right >= 0) become 'X'.
    void Trim(int left, int right);

    // Strict bases: A, C, G, T, a, c, g, t.
    static bool IsBase(char c);
    // Strict bases and N, X, n, x.
    static bool IsBaseNX(char c);
    // True when every character is a strict base (true when empty).
    bool ContainsOnlyBasesSafe() const;
    // The same over positions start..start + count - 1; the range is cut to the sequence.
    bool ContainsOnlyBasesSafe(int start, int count) const;
    // True when some character of positions start..start + count - 1 is not a strict base.
    bool ContainsNonBaseSafe(int start, int count) const;
    // True when no character has a bit of the mask 0x28 set: A, C, G, T pass (and so do B, D, E,
    // F, P-W), lower case, N, X, pads and digits fail. True for an empty range.
    bool OnlyUpperCaseBases() const;
    bool OnlyUpperCaseBases(int start, int count) const;

    // length = characters (pads included), gc = 'c' and 'g', cpg = "cg" pairs at adjacent padded
    // positions. Lower-cases the sequence in place; it stays so.
    void ComputeGCStats(int& length, int& gc, int& cpg);

    // Position of the first occurrence of [first, last) in the bases, -1 when none; an empty
    // pattern is found at 0.
    int Find(const char* first, const char* last) const;
    int Find(const Sequence& other) const;
    // Case-insensitive search for the tag, then for its reverse complement. Returns the position
    // of the hit's last character and sets reversed; -1 (reversed untouched) on a miss. Leaves
    // this sequence lower-cased.
    int FindEndOf(Sequence tag, bool& reversed);
    // Searches for tag positions from..to-1. Forward hit: position = just after the hit,
    // reversed = false. Otherwise searches the same window of the reverse complement: position
    // = its start or -1, reversed = true. Returns early (reversed = false, nothing else touched)
    // unless 0 <= from <= to <= tag length. Otherwise leaves tag and sequence lower-cased.
    void FindEndOfTag(Sequence& tag, int from, int to, int& position, bool& reversed);

    // Name, " ", description, newline with a flush, then the bases and "\n".
    void Print(std::ostream& out) const;
    // The bases and "\n".
    void PrintSeq(std::ostream& out) const;

    std::vector<char> mBases;
    std::vector<int> mDepadded2Padded;
    std::vector<int> mPadded2Depadded;
    std::string mDescription;
    std::string mName;
};

// One Phred quality value per position of a read or consensus. A value is good at 20 or more.
class SequenceQuality
{
  public:
    // Appends the other's values.
    void Concatenate(const SequenceQuality& other);
    // Reverses the values; name and description stay.
    void Reverse();
    // Values at 0..left (when left >= 0) and right..end (when right >= 0) become 0.
    void Trim(int left, int right);
    // Number of good values.
    int CountPhred20() const;
    // First index at or after start with a good value; the last index (-1 when empty) when
    // there is none or start is outside the values.
    int FindPhred20(int start) const;
    // Greatest index at or below start with a good value; 0 when there is none or start < 0.
    int RFindPhred20(int start) const;
    int RFindPhred20() const;
    // ">name description\n", then the values, each followed by a space, with a newline after
    // every index that is a positive multiple of 50 and after the last value. Not flushed.
    void Print(std::ostream& out) const;
    void Print() const;

    std::vector<int> mValues;
    std::string mDescription;
    std::string mName;
};

// Descending order of sizes: true when a > b.
inline bool lt_myint(int a, int b)
{
    return a > b;
}

class SequenceVector
{
  public:
    // Appends a sequence without bases described "Empty".
    void GrowVec();
    // Appends a copy of s's bases, description and name (not its maps).
    void AddSequence(const Sequence& s);
    // Appends s's positions start..end (clamped); the description is s's followed by
    // "[start,end]" with the bounds as given, the name s's, even when the range is empty.
    void AddSubSequence(const Sequence& s, int start, int end);
    // Sum of the lengths (pads included); 0 when empty.
    int TotalBases() const;
    // Greatest length; 0 when empty.
    int MaxSize() const;
    // Appends every length to sizes, then sorts all of sizes in descending order.
    void GetSortedSizes(std::vector<int>& sizes) const;
    // The first length, from the largest down, at which the running sum reaches half the total
    // (truncated); 0 when empty.
    int N50() const;
    // Mean and sample variance of the lengths; NaN and -0 when empty, variance NaN for one.
    void SizeStats(float& mean, float& variance) const;
    // Searches the elements in order with Sequence::FindEndOf (lower-casing each one searched)
    // and stops at the first hit on either strand. On a miss position = -1 and index = the last
    // element's index (0 when empty).
    void FindEndOf(const Sequence& tag, int& index, int& position, bool& reversed);
    // Every element as Sequence::Print writes it.
    void Print(std::ostream& out) const;

    std::vector<Sequence> mSeqs;
    std::string mLabel;
};

class SequenceQualityVector
{
  public:
    // Appends an empty quality record.
    void GrowVec();
    // Appends a copy of q's values, description and name.
    void AddQuality(const SequenceQuality& q);
    // Number of good values over all elements.
    int Phred20Total() const;
    // Mean and sample variance of the per-element counts of good values; NaN and -0 when empty,
    // variance NaN for one element.
    void Phred20Stats(float& mean, float& variance) const;
    // Every element's Print in order.
    void Print(std::ostream& out) const;

    std::vector<SequenceQuality> mQuals;
};

// A keyword and its text; nothing in the library creates or reads one.
struct GenBankComment
{
    std::string mKey;
    std::string mComment;
};
