// ACE assembly model: the assembly, contig, base-segment and template records and their
// operations (reading, qualities, clips, statistics, coverage, templates, consensus, output,
// editing and splitting).
#pragma once

#include "foundation/HashContainers.h"
#include "foundation/Sequence.h"

#include <climits>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Coordinates: consensus and reads are held padded, as in the ACE file ('*' is the pad). A
// consensus position is a 0-based index into the consensus. mAlignStart[i] is the 1-based
// consensus column of the first character of read i and may be 0 or negative; read i covers
// position p when 0 <= p - mAlignStart[i] + 1 < (padded) length of read i. Clip ranges are
// inclusive 0-based pairs, (-1, -1) meaning none.
//
// A read without a start (its AF line is missing) keeps its place in the per-read lists with the
// start kNoAlignStart and the NUL letter (HasAlignStart). No ACE file gives that pair, as the
// reader's numbers stop at -2147483647; a read that an edit moves to the least int keeps its
// letter and so its start. A read without a start covers no position, takes no part in
// consensus, extents, shifts or mirroring, is written without an AF line, and keeps no start
// when it is copied to another contig. A read index past the end of mAlignStart (reads added by
// a caller without their starts) reads the same way.

constexpr int kNoAlignStart = INT_MIN;

// One BS record: the consensus takes the characters of mReadName over columns mStart..mEnd
// (1-based, inclusive). A new segment has both columns 0; every operation that stores a segment
// sets them.
struct BaseSegment
{
    int mStart = 0;
    int mEnd = 0;
    std::string mReadName;
};

// One template (mate pair) of a contig, as computed from the contig's template maps. A new
// record has every number and flag 0 and every text empty.
struct TemplateInfo
{
    std::string mName;
    int mSpan = 0;
    int mInsertSize = 0;
    char mIsGood = 0;
    char mIsPaired = 0;
    char mFlag3 = 0; // carried by copies; nothing sets or reads it
    std::string mLeftName;
    std::string mLeftDir;
    char mLeftAlign = 0;
    int mLeftLength = 0;
    int mLeftStart = 0;
    std::string mRightName;
    std::string mRightDir;
    char mRightAlign = 0;
    int mRightLength = 0;
    int mRightStart = 0;
};

// One contig: the inherited Sequence holds the padded consensus (mBases) and the contig name
// (mName); mDescription stays empty when read. The per-read members (mReads, mReadQualities,
// mAlignStart, mAlignDir, mReadTrimStart, mReadTrimEnd, mQALines) are parallel by read index.
// The four name maps are derived from mReads and are stale after an edit that adds, removes or
// reorders reads until RebuildTemplateInfo. Copies and assignment are deep and keep every hash
// map's bucket count and entry order.
//
// A new contig has the three CO counts 0, the clip and BAC members -1, mShiftMinStart and
// mShiftMaxStart 0 and mViewWidth 100; everything else is empty.
class Contig : public Sequence
{
  public:
    int mNumPaddedBases = 0;
    int mNumReads = 0;
    int mNumBaseSeqs = 0;
    String2IntMultiMap mTemplateReadMap; // template name -> read index
    String2StringMap mReadTemplateMap;   // read name -> template name
    Int2IntMap mReadDirectionMap;        // read index -> 1 when the direction word lacks "fwd"
    String2IntMap mReadIdxMap;           // read name -> read index (the later read of a name)
    SequenceQuality mQuality;            // consensus quality; may end before trailing pads
    SequenceVector mReads;
    SequenceQualityVector mReadQualities;
    std::vector<TemplateInfo> mTemplates; // cache of the last template query
    std::vector<char> mReadFlags;         // only ever copied whole
    std::vector<int> mAlignStart;
    std::vector<char> mAlignDir; // 'U' or 'C'
    std::vector<int> mReadTrimStart;
    std::vector<int> mReadTrimEnd;
    std::vector<BaseSegment> mBaseSegments;
    std::vector<std::string> mQALines;
    int mClipStart = -1;
    int mClipEnd = -1;
    int mBACStart = -1;
    int mBACEnd = -1;
    int mBACTrimStart = -1;
    int mBACTrimEnd = -1;
    int mShiftMinStart = 0;
    int mShiftMaxStart = 0;
    int mViewWidth = 100;

    // Template records (AceFileTemplates.cpp).
    void RecordTemplateInfo(int readIndex);
    void RebuildTemplateInfo();
    void ChooseBestTemplatePair(std::vector<int>& reads, int& best);
    void GetTemplateInfo(std::vector<TemplateInfo>& out);
    void PrintTemplateInfo(std::ostream& out);

    // Template profiles and mate queries (AceFileProfiles.cpp).
    void BuildTemplateStartEnd(std::vector<TemplateInfo>& templates, Int2IntMap& starts,
                               Int2IntMap& ends);
    void BuildBadTemplateStartEnd(std::vector<TemplateInfo>& templates, Int2IntMap& starts,
                                  Int2IntMap& ends);
    void BuildTemplateSpanStartEnd(std::vector<TemplateInfo>& templates, Int2IntMap& starts,
                                   Int2IntMap& ends);
    void GetTemplateCoverage(std::vector<int>& out);
    void GetBadTemplateCoverage(std::vector<int>& out);
    void GetTemplateSpan(std::vector<int>& out);
    bool TemplateCoverIsZero();
    bool HasMateInContig(std::string readName);
    bool HasGoodMateInContig(std::string readName);

    // Consensus clip (AceFileQuality.cpp).
    void CalculateTrim(int quality);

    // Coverage measures and window queries (AceFileCoverage.cpp).
    int CalcCoverage(int position) const;
    int CalcCoverageTrimmed(int position) const;
    int CalcP20Coverage(int position) const;
    void GetCoverage(std::vector<int>& out) const;
    void GetWGSBACCoverage(std::vector<int>& wgs, std::vector<int>& bac) const;
    void GetHQDescrepency(std::vector<int>& out) const;
    double CalcAverageCoverage() const;
    double CalcAverageTrimmedCoverage() const;
    int CountP20Bases() const;
    double CalcAverageP20Coverage() const;
    int GetMatchingBases(int readIndex) const;
    int GetMatchingBasesTrimmed(int readIndex) const;
    int CountReadsMatching(std::string word) const;
    bool AllReadsMatch(std::string word) const;
    bool NoReadsMatch(std::string word) const;
    int GetNumReadsInWindow(int start, int end) const;
    std::string GetWindowReadName(int start, int end, int n) const;
    std::string GetAlignedCharacters(int start, int end, int position) const;
    char GetAlignedCharacter(int readIndex, int position) const;

    // Consensus and synthetic base segments (AceFileConsensus.cpp).
    void ComputeConsensus(int column, char& base, int& quality) const;
    void ComputeConsensus(int first, int last);
    void ComputeConsensus2(int column, char& base, int& quality) const;
    void CreateConsensusForCopy();
    void ComputeSyntheticBS();

    // Contig output (AceFileOutput.cpp).
    void WriteAce(std::ostream& out);
    void GetTrimmedDepadded(Sequence& out);
    int PrintBACTrimmedContig(std::ostream& out, int minLength);
    void PrintAlignment(std::ostream& out, int start, int end);
    void PrintAlignmentWithQuality(std::ostream& out, int start, int end);

    // Read removal and tail trimming (AceFileEdit.cpp).
    void RemoveRead(std::string readName);
    void RemoveTails(int left, int right, std::vector<std::string>& removed);
    void TrimPadTail();

    // Contig splitting (AceFileSplit.cpp).
    void FindReadSets(int a, int b, std::vector<std::string>& left,
                      std::vector<std::string>& middle, std::vector<std::string>& right);
    void FixupAlignStarts(int newLeast, int& least, int& greatest);
    void FindConsensusChangePoints(std::vector<std::string>& names, int& low, int& high);
    void SplitContigRight(std::vector<std::string>& names, Contig& destination);
    void SplitContigRight(std::vector<std::string>& drop, std::vector<std::string>& move,
                          int windowStart, int unused, Contig& destination);
    void SplitContig(int a, int b, Contig& middle, Contig& right);

    // Merging, read transfer and reversal (AceFileEdit.cpp).
    void CopyRead(Contig& destination, std::string readName);
    void MergeContigRight(Contig& other, int offset);
    void AddReads(SequenceVector& reads, SequenceQualityVector& qualities,
                  std::vector<int>& offsets);
    void AddReads(SequenceVector& reads, std::vector<int>& offsets);
    void AddReadsNoBS(SequenceVector& reads, std::vector<int>& offsets,
                      std::vector<char>& directions);
    void AddReadsNoBS(SequenceVector& reads, std::vector<int>& offsets);
    void CopyContig(Contig& destination);
    void CopyConsensus(int position, Contig& source, int first, int last);
    void ReverseComplementContig();
};

// True when read i of the contig has an align start (see kNoAlignStart).
inline bool HasAlignStart(const Contig& contig, std::size_t i)
{
    return i < contig.mAlignStart.size() &&
           (contig.mAlignStart[i] != kNoAlignStart ||
            (i < contig.mAlignDir.size() && contig.mAlignDir[i] != '\0'));
}

// One contig's read count, for ordering contigs by size: a greater mReadCount first, equal
// counts in their original order (a stable sort).
struct ReadSize
{
    int mContigIndex = 0;
    int mReadCount = 0;
    bool operator<(const ReadSize& other) const; // more reads first (AceFileSplit.cpp)
};

// One assembly: the contigs in file order, their consensus qualities (same index) and the
// read-name index. mReadContigMap is derived from mContigs and is stale after contigs are added,
// removed or reordered until BuildReadHash.
//
// A new assembly has every count and statistic 0, mIsConsistent true, mReadTrimQuality and
// mContigTrimQuality 20 and mMinContigLength 0; callers set the thresholds before loading.
class AceFile
{
  public:
    std::vector<Contig> mContigs;
    SequenceQualityVector mContigQualities;
    String2IntMultiMap mReadContigMap; // read name -> contig index, one entry per read
    bool mIsConsistent = true;
    int mNumReads = 0;
    int mNumContigs = 0;
    int mStatReads = 0;
    int mStatTIReads = 0;
    int mStatContigs = 0;
    int mStatTrimmedContigs = 0;
    int mStatBases = 0;
    int mStatTrimmedBases = 0;
    int mN50 = 0;
    int mN50Trimmed = 0;
    float mAvgCoverage = 0.0f;
    float mAvgTrimmedCoverage = 0.0f;
    int mTotalLength = 0;
    int mTotalTrimmedLength = 0;
    int mMaxLength = 0;
    int mMaxTrimmedLength = 0;
    int mReadTrimQuality = 20;
    int mContigTrimQuality = 20;
    int mMinContigLength = 0;

    // ACE reader (AceFile.cpp). Read fills the contigs from the stream through readbuf (a
    // carriage return before a newline belongs to the line end, see GetAceLine) and reports
    // count mismatches on standard error (mIsConsistent false). Every contig of the file is read
    // as it would be from a file of its own: a CO record past the count of the AS line (any,
    // when the count is negative, the AS line is missing, or the file is two ACE files joined) is
    // read into a contig added at the end, told with its name; a first line that is a CO record
    // is that contig's, and the file counts no contigs and no reads; a CO record on the last line
    // (no newline after it) starts a contig too. A count that cannot be allocated is told, and only
    // the contigs read are kept. Nothing read ends the process. A line starts a record when its
    // first word is the record's keyword (CO, BQ, AF, BS, RD, QA, DS, AS, or a tag opener RT{, CT{,
    // WA{), followed by whitespace or the line's end; a keyword inside other text starts nothing.
    // An AS record past the first line (that of a file joined after another) ends a sequence or the
    // quality values before it and is passed over. A contig's sections are searched in their order,
    // BQ, AF, BS, RD: a record of a later section means the contig lacks the one searched (a contig
    // without reads has no AF, BS or RD lines, some assemblers write no BS lines), and a CO record,
    // or one of a section already passed, ends the contig. A consensus and a read's bases end at a
    // blank line or a line that starts a record, the quality values also at a line without a
    // number. Every RD record takes its own read slot (a read without a DS line keeps an empty
    // description), and a DS line without a slot of its own is ignored; a read's QA line stays with
    // it (an empty one in mQALines for a read without one, when others have theirs). Each read
    // takes the AF line of its own name (reads of one name take that name's AF lines in turn);
    // mAlignStart and mAlignDir stand parallel to the reads, with no start for a read without an AF
    // line (kNoAlignStart). What does not agree with the file's own counts is told on standard
    // error, naming the contig or read, and marks the assembly inconsistent: a read without an AF
    // line, an AF line without a read, a read whose bases number other than its RD line says (or
    // whose RD line gives no length), a consensus of another length than its CO line says (after
    // the PaddedBases warning), a BQ section whose values number other than the consensus's
    // unpadded bases, a contig without a BQ section, and the sections of a contig whose CO line is
    // missing (skipped up to the next CO line, each read record named). Two reads of one name, in a
    // contig or in two, are kept and told. BuildReadHash indexes every read by name: one
    // mReadContigMap entry per read, and each contig's mReadIdxMap (not emptied first).
    void Read(std::istream& in);
    std::string ParseCO(std::istream& in, std::string& line, int& contigIndex);
    std::string ParseBQ(std::istream& in, std::string& line, int& contigIndex);
    std::string ParseAF(std::istream& in, std::string& line, int& contigIndex);
    std::string ParseBS(std::istream& in, std::string& line, int& contigIndex);
    std::string ParseRD(std::istream& in, std::string& line, int& contigIndex);
    void BuildReadHash();

    // Loading entry points (AceFileLoad.cpp).
    void Read(std::string name, SequenceQualityVector& quals);
    void Read(std::string name);
    void ReadAll(const std::string& base);
    void ReadAll(const std::string& aceName, const std::string& qualityName);
    bool gzExists(std::string name);
    bool FindNewestAce(std::string& prefix);

    // Quality files and attachment (AceFileQuality.cpp). Attachment finds a record's reads
    // through mReadContigMap and each contig's mReadIdxMap index operator: on a stale read index
    // a name missing there is added with index 0, and the record goes to read 0 of that contig.
    bool GetNextQuality(std::istream& in, SequenceQuality& q);
    void GetReadsQuality(std::istream& in);
    void AddReadsQuality(SequenceQualityVector& quals);
    void CopyBQToQuality();
    void AddFakeQualityValues();

    // Clips and statistics (AceFileQuality.cpp).
    void CalculateContigTrims(int quality);
    void CalculateReadTrims(int quality);
    bool IsBACName(std::string name);
    void CalculateBACContigTrims(int quality);
    void ComputeAllContigStats();
    void GetSortedSizes(std::vector<int>& sizes);
    void GetSortedSizesTrimmed(std::vector<int>& sizes);
    int N50();
    int N50Trimmed();
    void CalcAverageCoverage();
    void CalcAverageCoverageTrimmed();

    // Templates shared between contigs (AceFileProfiles.cpp).
    void GetContigsSharingTemplates(int contigIndex, std::vector<int>& out);
    void FindTemplatesBetween(Contig& a, Contig& b, std::vector<TemplateInfo>& out);
    void FindTemplatesBetween(int a, int b, std::vector<TemplateInfo>& out);

    // Contig removal and renaming (AceFileEdit.cpp).
    void RemoveContig(int contigIndex);
    void PrefixContigs(std::string prefix);
    void CleanInitFromContigs();

    // Splitting at several windows (AceFileSplit.cpp).
    void MultiSplitContig(int minSize, int contigIndex, std::vector<int>& starts,
                          std::vector<int>& ends);
    void AdjustSplitPoints(int window, int firstIndex, int middleIndex, int rightIndex,
                           std::vector<int>& starts, std::vector<int>& ends,
                           std::vector<int>& owners);
};

// Section search of the reader (AceFile.cpp). ContainsWSPadded is true when the line carries the
// keyword as an ACE record keyword; FindTokenPlusWS and FindToken read lines into line until one
// mentions the keyword (the current line first).
bool ContainsWSPadded(std::string& line, std::string keyword);
bool FindTokenPlusWS(std::istream& in, std::string keyword, std::string& line);
bool FindToken(std::istream& in, std::string keyword, std::string& line);

// Line input of the ACE and quality-file readers (AceFile.cpp): the list-line reader of the
// foundation (ReadListLine and GetListLine, FileUtils.h), so that a carriage return just before
// the newline, or at the end of a last line without one, belongs to the line end and is not
// delivered, and a file with CRLF line ends reads exactly as its twin with LF line ends. A
// carriage return elsewhere stays in the line. A read error shows in the stream state as for any
// line, also right after a line of the most characters a line holds.
bool ReadAceLine(std::istream& in);
bool GetAceLine(std::istream& in, std::string& line);

// Orders lengths from largest to smallest: true iff a > b.
bool Ace_lt_int(int a, int b);
