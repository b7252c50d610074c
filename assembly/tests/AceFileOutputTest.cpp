// Contig output: the ACE block byte for byte and read back, the depadded clips and both views.
#include "AceFileConsensusFixtures.h"

#include "assembly/AceFile.h"
#include "assembly/tests/AceFileExtremeStarts.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace consensusfix;

// Tests how a Contig is written out: the ACE block from WriteAce, compared byte for byte and read
// back through AceFile::Read, the depadded clip from GetTrimmedDepadded, the FASTA from
// PrintBACTrimmedContig, and the two alignment views. Each test builds a fresh contig from the
// consensusfix fixtures and the local builders SmallContig and ViewContig. Write runs one WriteAce
// call with stdout and stderr captured, so repair and placement messages can be checked beside the
// block. Label rebuilds the 24-character row prefix the views print, so expected view text can be
// put together piece by piece.
BaseSegment Segment(int start, int end, const std::string& name)
{
    BaseSegment s;
    s.mStart = start;
    s.mEnd = end;
    s.mReadName = name;
    return s;
}

// Counts the flushes that reach it.
class FlushCounter : public std::stringbuf
{
  public:
    // Raised once per sync call; std::ostream::flush reaches the buffer through sync, so this
    // counts flushes.
    int mFlushes = 0;

  protected:
    int sync() override
    {
        ++mFlushes;
        // Forwarding keeps the stringbuf behaviour, so the text still collects in the buffer while
        // it is counted.
        return std::stringbuf::sync();
    }
};

// Two reads, one stored QA line and one empty one, a pad in the consensus and its read.
Contig SmallContig()
{
    // The pad at padded position 4 carries quality 0, and the BQ line must leave it out.
    Contig c = MakeContig("Contig7", "ACG*T");
    c.mQuality.mValues = {30, 31, 32, 0, 34};
    c.mNumPaddedBases = 5;
    c.mNumReads = 2;
    AddRead(c, "r1", "ACG", 1);
    AddRead(c, "r2", "G*TAA", 3, 20, 'C');
    c.mReads.mSeqs[0].mDescription = "CHROMAT_FILE: r1 TIME: x";
    // The first QA line is written as stored. The empty second one is replaced by a line built
    // from r2's five characters, QA 1 4 1 4.
    c.mQALines = {"QA 1 3 1 3", ""};
    // Two segments and a count of two agree, so this contig writes with no repair message.
    c.mBaseSegments = {Segment(1, 3, "r1"), Segment(4, 5, "r2")};
    c.mNumBaseSeqs = 2;
    return c;
}

struct Written
{
    // Block text, captured stdout and captured stderr of one WriteAce call.
    std::string block, out, err;
};

Written Write(Contig& c)
{
    std::ostringstream block;
    // Both captures must start before the write and end after it, or messages printed during the
    // write are lost.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    c.WriteAce(block);
    Written w;
    w.err = testing::internal::GetCapturedStderr();
    w.out = testing::internal::GetCapturedStdout();
    w.block = block.str();
    return w;
}

TEST(AceFileOutput, AceBlock)
{
    Contig c = SmallContig();
    const Written w = Write(c);
    // The CO counts 5 2 2 come from mNumPaddedBases, mNumReads and mNumBaseSeqs as stored. BQ has
    // four values because the pad is skipped, and each read record is RD, sequence, blank line, QA
    // line, then DS.
    EXPECT_EQ(w.block, "\n"
                       "CO Contig7 5 2 2 U\n"
                       "ACG*T\n"
                       "\n"
                       "BQ\n"
                       "30 31 32 34 \n"
                       "\n"
                       "AF r1 U 1\n"
                       "AF r2 C 3\n"
                       "BS 1 3 r1\n"
                       "BS 4 5 r2\n"
                       "\n"
                       "RD r1 3 0 0\n"
                       "ACG\n"
                       "\n"
                       "QA 1 3 1 3\n"
                       "DS CHROMAT_FILE: r1 TIME: x\n"
                       "\n"
                       "RD r2 5 0 0\n"
                       "G*TAA\n"
                       "\n"
                       "QA 1 4 1 4\n"
                       "DS \n"
                       "\n"
                       "\n");
    EXPECT_EQ(w.err, "");
    EXPECT_EQ(w.out, "");

    // Every line end is flushed.
    FlushCounter counter;
    std::ostream out(&counter);
    c.WriteAce(out);
    // One flush per newline of the block shows that every line is written with a flush.
    EXPECT_EQ(counter.mFlushes, static_cast<int>(std::count(w.block.begin(), w.block.end(), '\n')));
}

TEST(AceFileOutput, AceBlockWithoutReadsOrConsensus)
{
    Contig c = MakeContig("empty", "");
    const Written w = Write(c);
    // With no reads and no consensus, the consensus and BQ lines are empty and no AF, BS or RD
    // lines follow.
    EXPECT_EQ(w.block, "\nCO empty 0 0 0 U\n\n\nBQ\n\n\n\n\n");
    // Nothing to rebuild the segments from: the repair runs and is reported on every write.
    EXPECT_EQ(w.err, "ERROR: empty mBaseSegments.size()=0 mNumBaseSeqs = 0\n"
                     "\tFIXED: empty mBaseSegments.size()=0 mNumBaseSeqs = 0\n");
    EXPECT_EQ(Write(c).err, w.err);
}

TEST(AceFileOutput, QualityAndSequenceLines)
{
    struct Row
    {
        const char* name;
        int bases;
        int padEvery; // a pad after every padEvery bases, 0 for none
        // Number of quality values expected on each BQ line, in order.
        std::vector<int> valuesPerLine;
        // Newlines written after the last BQ value line and before the BS line.
        int emptyAfter;
    };
    // In the rows, 120 values split as 50, 49 and 21. When the last line ends full, as with 99 or
    // 50 values, one more blank line follows it.
    const Row rows[] = {
        {"120 bases", 120, 0, {50, 49, 21}, 1},
        {"99 bases end on a full line", 99, 0, {50, 49}, 2},
        {"pads give no value and move no break", 120, 7, {50, 49, 21}, 1},
        {"50 bases end on a full line", 50, 0, {50}, 2},
        {"one base", 1, 0, {1}, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string consensus;
        std::vector<int> values;
        std::vector<int> baseValues;
        for (int b = 0; b < row.bases; ++b)
        {
            consensus += "ACGT"[b % 4];
            values.push_back(b % 90);
            baseValues.push_back(b % 90);
            // With padEvery 7, a pad follows b = 6, 13, 20 and so on; the pad goes into the
            // consensus and values but not baseValues.
            if (row.padEvery > 0 && b % row.padEvery == row.padEvery - 1)
            {
                consensus += '*';
                values.push_back(0);
            }
        }
        Contig c = MakeContig("c", consensus);
        c.mQuality.mValues = values;
        c.mBaseSegments = {Segment(1, 1, "x")};
        c.mNumBaseSeqs = 1;
        // The CO counts come from the stored fields, 0, 0 and one segment here, not from the
        // consensus length.
        std::string want = "\nCO c 0 0 1 U\n";
        // Sequence lines are cut every 50 padded characters, pads included, unlike the BQ lines.
        for (size_t at = 0; at < consensus.size(); at += 50)
        {
            want += consensus.substr(at, 50) + "\n";
        }
        want += "\nBQ\n";
        size_t k = 0;
        for (int n : row.valuesPerLine)
        {
            for (int j = 0; j < n; ++j)
            {
                want += std::to_string(baseValues[k++]) + " ";
            }
            want += "\n";
        }
        want += std::string(static_cast<size_t>(row.emptyAfter), '\n');
        // With no reads, the BS line is followed only by the closing blank lines.
        want += "BS 1 1 x\n\n\n";
        EXPECT_EQ(Write(c).block, want);
    }
}

TEST(AceFileOutput, QualityValuesStopAtTheConsensusEnd)
{
    Contig c = MakeContig("c", "AC**");
    c.mQuality.mValues = {5, 6}; // as read: the trailing pads have no value
    c.mBaseSegments = {Segment(1, 4, "x")};
    c.mNumBaseSeqs = 1;
    // A quality list shorter than the consensus still gives one line holding the two non-pad
    // values.
    EXPECT_NE(Write(c).block.find("BQ\n5 6 \n\nBS"), std::string::npos);
    c.mQuality.mValues = {5, 6, 0, 0, 77, 78}; // values past the consensus are not written
    // Values at indices 4 and 5 lie past the four-character consensus and must not appear.
    EXPECT_NE(Write(c).block.find("BQ\n5 6 \n\nBS"), std::string::npos);
}

TEST(AceFileOutput, QALines)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> stored;
        const char* first;
        const char* second;
    };
    // Built lines read QA 1 n 1 n with n the read's character count minus one: seven characters
    // give 6, and the empty read gives -1.
    const Row rows[] = {
        {"no stored lines", {}, "QA 1 6 1 6", "QA 1 -1 1 -1"},
        {"stored lines unchanged",
         {"QA 2 5 1 7", "QA 0 0 0 0 extra"},
         "QA 2 5 1 7",
         "QA 0 0 0 0 extra"},
        {"an empty stored line counts as none", {"", "QA 9 9 9 9"}, "QA 1 6 1 6", "QA 9 9 9 9"},
        {"fewer stored lines than reads", {"QA 3 4 3 4"}, "QA 3 4 3 4", "QA 1 -1 1 -1"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = MakeContig("c", "ACGTACG");
        AddRead(c, "seven", "ACGTACG", 1);
        // An empty read gives an RD count of 0, an empty sequence line and a built QA end of -1.
        AddRead(c, "empty", "", 3);
        c.mQALines = row.stored;
        c.mBaseSegments = {Segment(1, 7, "seven")};
        c.mNumBaseSeqs = 1;
        const std::string block = Write(c).block;
        // The stored or built QA line must sit between the read's sequence and its DS line.
        EXPECT_NE(block.find(std::string("RD seven 7 0 0\nACGTACG\n\n") + row.first + "\nDS \n\n"),
                  std::string::npos);
        EXPECT_NE(block.find(std::string("RD empty 0 0 0\n\n\n") + row.second + "\nDS \n\n\n"),
                  std::string::npos);
    }
}

TEST(AceFileOutput, SegmentRepairAndPlacementMessages)
{
    struct Row
    {
        const char* name;
        int segments; // kept of the two stored segments
        int count;    // mNumBaseSeqs
        int starts;   // AF entries kept of the two
        const char* err;
        const char* afLines;
    };
    // A wrong count is reset to the segment list size. An empty list is rebuilt from the reads,
    // here giving the same two segments. A short start list is reported without repair and cuts
    // the AF lines short.
    const Row rows[] = {
        {"matching", 2, 2, 2, "", "AF r1 U 1\nAF r2 C 3\nBS 1 3 r1\nBS 4 5 r2\n"},
        {"count 0", 2, 0, 2,
         "ERROR: Contig7 mBaseSegments.size()=2 mNumBaseSeqs = 0\n"
         "\tFIXED: Contig7 mBaseSegments.size()=2 mNumBaseSeqs = 2\n",
         "AF r1 U 1\nAF r2 C 3\nBS 1 3 r1\nBS 4 5 r2\n"},
        {"miscounted", 2, 3, 2,
         "ERROR: Contig7 mBaseSegments.size()=2 mNumBaseSeqs = 3\n"
         "\tFIXED: Contig7 mBaseSegments.size()=2 mNumBaseSeqs = 2\n",
         "AF r1 U 1\nAF r2 C 3\nBS 1 3 r1\nBS 4 5 r2\n"},
        {"no segments", 0, 0, 2,
         "ERROR: Contig7 mBaseSegments.size()=0 mNumBaseSeqs = 0\n"
         "\tFIXED: Contig7 mBaseSegments.size()=2 mNumBaseSeqs = 2\n",
         "AF r1 U 1\nAF r2 C 3\nBS 1 3 r1\nBS 4 5 r2\n"},
        {"a read without a start", 2, 2, 1, "ERROR mAlignStart.size()=1 mReads.size()=2\n",
         "AF r1 U 1\nBS 1 3 r1\nBS 4 5 r2\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = SmallContig();
        // Shrinking to zero keeps neither stored segment; 2 keeps both.
        c.mBaseSegments.resize(static_cast<size_t>(row.segments));
        c.mNumBaseSeqs = row.count;
        c.mAlignStart.resize(static_cast<size_t>(row.starts));
        const Written w = Write(c);
        EXPECT_EQ(w.err, row.err);
        EXPECT_EQ(w.out, "");
        // Built after the write from the contig's own field, so the count the repair set back into
        // c must show in the CO line.
        const std::string co = "CO Contig7 5 2 " + std::to_string(c.mNumBaseSeqs) + " U\n";
        EXPECT_NE(w.block.find(co), std::string::npos);
        // The AF and BS lines must sit between the blank line after BQ and the first RD record.
        EXPECT_NE(w.block.find("\n\n" + std::string(row.afLines) + "\nRD r1"), std::string::npos)
            << w.block;
    }

    // A direction list that stops early also stops the AF lines.
    Contig c = SmallContig();
    // Only r1 keeps a direction, so r2's AF line is dropped.
    c.mAlignDir.resize(1);
    const Written w = Write(c);
    EXPECT_EQ(w.err, "");
    // Unlike a short start list, a short direction list prints no error.
    EXPECT_NE(w.block.find("\nAF r1 U 1\nBS 1 3 r1\n"), std::string::npos);
}

// A contig written behind an AS line reads back with everything the block carries.
TEST(AceFileOutput, WrittenBlockReadsBack)
{
    for (int stored = 0; stored < 2; ++stored)
    {
        SCOPED_TRACE(stored ? "stored QA lines" : "synthesised QA lines");
        std::string consensus;
        for (int p = 0; p < 130; ++p)
        {
            // Pads fall at p = 5, 16, 27 and so on, every 11 positions, across 130 padded
            // positions.
            consensus += (p % 11 == 5) ? '*' : "ACGT"[(p * 7) % 4];
        }
        Contig c = MakeContig("Contig12", consensus);
        for (int p = 0; p < 130; ++p)
        {
            // Pads get 0, matching what the BQ writer skips, so the values read back equal the
            // originals.
            c.mQuality.mValues.push_back(consensus[p] == '*' ? 0 : (p * 13) % 91);
        }
        AddRead(c, "read.a", consensus.substr(0, 100), 1);
        AddRead(c, "read.b", consensus.substr(40, 90), 41, 20, 'C');
        AddRead(c, "read.c", "", 60);
        // A start of -1 and lowercase bases test that placement before the consensus and case
        // survive the round trip.
        AddRead(c, "read.d", "ac" + consensus.substr(0, 48), -1);
        c.mReads.mSeqs[0].mDescription = "CHROMAT_FILE: read.a TEMPLATE: T1 DIRECTION: fwd";
        c.mReads.mSeqs[1].mDescription = "CHROMAT_FILE: read.b TEMPLATE: T1 DIRECTION: rev";
        c.mReads.mSeqs[3].mDescription = "TEMPLATE: T2 INSERT_SIZE: 300";
        if (stored)
        {
            c.mQALines = {"QA 3 90 3 90", "QA 1 89 2 80", "QA -1 -1 0 0", "QA 1 50 1 50"};
        }
        c.mNumPaddedBases = 130;
        c.mNumReads = 4;
        c.mBaseSegments = {Segment(1, 40, "read.a"), Segment(41, 130, "read.b")};
        c.mNumBaseSeqs = 2;

        std::ostringstream text;
        // The block is preceded by an AS header line so the text forms a whole file for Read.
        text << "AS 1 4\n";
        c.WriteAce(text);
        std::istringstream in(text.str());
        AceFile ace;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ace.Read(in);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Stdout from Read is discarded; only stderr must be empty.
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(ace.mContigs.size(), 1u);
        const Contig& back = ace.mContigs[0];
        EXPECT_TRUE(ace.mIsConsistent);
        EXPECT_EQ(back.mName, c.mName);
        EXPECT_EQ(back.mNumPaddedBases, 130);
        EXPECT_EQ(back.mNumReads, 4);
        EXPECT_EQ(back.mNumBaseSeqs, 2);
        EXPECT_EQ(Text(back.mBases), consensus);
        EXPECT_EQ(back.mQuality.mValues, c.mQuality.mValues);
        EXPECT_EQ(back.mAlignStart, c.mAlignStart);
        EXPECT_EQ(back.mAlignDir, c.mAlignDir);
        ASSERT_EQ(back.mBaseSegments.size(), 2u);
        for (size_t s = 0; s < 2; ++s)
        {
            EXPECT_EQ(back.mBaseSegments[s].mStart, c.mBaseSegments[s].mStart);
            EXPECT_EQ(back.mBaseSegments[s].mEnd, c.mBaseSegments[s].mEnd);
            EXPECT_EQ(back.mBaseSegments[s].mReadName, c.mBaseSegments[s].mReadName);
        }
        ASSERT_EQ(back.mReads.mSeqs.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(back.mReads.mSeqs[i].mName, c.mReads.mSeqs[i].mName);
            EXPECT_EQ(Text(back.mReads.mSeqs[i].mBases), Text(c.mReads.mSeqs[i].mBases));
            EXPECT_EQ(back.mReads.mSeqs[i].mDescription, c.mReads.mSeqs[i].mDescription);
        }
        // Without stored lines, the built ends are character counts minus one: 100, 90, 0 and 50
        // give 99, 89, -1 and 49.
        const std::vector<std::string> qa =
            stored ? c.mQALines
                   : std::vector<std::string>{"QA 1 99 1 99", "QA 1 89 1 89", "QA 1 -1 1 -1",
                                              "QA 1 49 1 49"};
        EXPECT_EQ(back.mQALines, qa);
        // The template map is filled from the TEMPLATE fields of the DS lines: T1 in two reads, T2
        // in one.
        EXPECT_EQ(back.mTemplateReadMap.count("T1"), 2u);
        EXPECT_EQ(back.mTemplateReadMap.count("T2"), 1u);

        // Written again, the block is the same.
        Contig again = back;
        std::ostringstream second;
        second << "AS 1 4\n";
        again.WriteAce(second);
        // Writing the read-back copy must give identical text, so nothing is lost or altered
        // across a round trip.
        EXPECT_EQ(second.str(), text.str());
    }
}

TEST(AceFileOutput, TrimmedDepadded)
{
    struct Row
    {
        const char* name;
        int clipStart, clipEnd;
        const char* bases;
    };
    const Row rows[] = {
        {"inside", 1, 5,
         "old"
         "CGTA"},
        {"no clip", -1, -1, "old"},
        {"clip past the end", 6, 20,
         "old"
         "CGT"},
        {"clip before the start", -4, 1,
         "old"
         "AC"},
        {"inverted", 5, 2, "old"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Padded indices run 0 to 8, with the pad at index 3.
        Contig c = MakeContig("ctg", "ACG*TACGT");
        c.mDescription = "desc";
        c.mClipStart = row.clipStart;
        c.mClipEnd = row.clipEnd;
        // Results are appended to the existing bases, and mPadded2Depadded stays as it was.
        Sequence out;
        out.mBases = {'o', 'l', 'd'};
        out.mPadded2Depadded = {7};
        c.GetTrimmedDepadded(out);
        // Clip 1 to 5 takes C G * T A, which depads to CGTA. Clip 6 to 20 stops at the last index,
        // giving CGT. Clip -4 to 1 gives AC, and an inverted clip adds nothing.
        EXPECT_EQ(Text(out.mBases), row.bases);
        EXPECT_EQ(out.mName, "ctg");
        EXPECT_EQ(out.mDescription, "desc");
        EXPECT_EQ(out.mPadded2Depadded, std::vector<int>{7});
    }
}

TEST(AceFileOutput, BACTrimmedFasta)
{
    std::string consensus;
    for (int p = 0; p < 300; ++p)
    {
        consensus += "ACGT"[p % 4];
    }
    struct Row
    {
        const char* name;
        int start, end, minLength;
        int count;
        std::string fasta;
    };
    const std::string hundred = consensus.substr(100, 100);
    // The trim end minus the start is compared with minLength: 199 - 100 = 99 is below 100 but not
    // below 99.
    const Row rows[] = {
        {"difference 99 is below 100", 100, 199, 100, 0, ""},
        {"exactly 100 bases end on the full line", 100, 199, 99, 100,
         ">ctg \n" + hundred.substr(0, 50) + "\n" + hundred.substr(50) + "\n"},
        {"no clip", -1, 250, 0, 0, ""},
        {"partial line", 0, 6, 6, 6, ">ctg \nAGTACG\n"},
        {"stale clip past the end", 290, 320, 10, 10, ">ctg \n" + consensus.substr(290) + "\n"},
        // Differences past the int range are taken whole, not wrapped.
        {"end at the least int", 1, INT_MIN, 0, 0, ""},
        {"start at the least int", INT_MIN, 5, 0, 0, ""},
        {"end at the greatest int", 298, INT_MAX, INT_MIN, 2, ">ctg \nGT\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = MakeContig("ctg", consensus);
        // A pad at index 1 shows that the count and the FASTA skip pads.
        c.mBases[1] = '*';
        c.mBACTrimStart = row.start;
        c.mBACTrimEnd = row.end;
        std::ostringstream out;
        EXPECT_EQ(c.PrintBACTrimmedContig(out, row.minLength), row.count);
        std::string want = row.fasta;
        EXPECT_EQ(out.str(), want);
    }
    Contig described = MakeContig("c2", "ACGT");
    described.mDescription = "some text";
    described.mBACTrimStart = 0;
    described.mBACTrimEnd = 3;
    std::ostringstream out;
    EXPECT_EQ(described.PrintBACTrimmedContig(out, 1), 4);
    // The header is the name, a space, then the description; it is also written when the
    // description is empty.
    EXPECT_EQ(out.str(), ">c2 some text\nACGT\n");
}

// Builds a view row prefix: the name padded to 16 columns, then the number right-aligned in 7 and
// a space, so 24 columns in all for short names.
std::string Label(const std::string& name, int number)
{
    std::string s = name;
    if (s.size() < 16)
    {
        // Longer names are left whole, so their rows run wider than 24 columns.
        s.resize(16, ' ');
    }
    char text[16];
    // At most 15 characters plus the terminator fit in text; "%7d " of any int is 12 at most.
    snprintf(text, sizeof text, "%7d ", number);
    return s + text;
}

// Consensus with a pad and a clip, a read with masked characters past its clip, a read without
// clip entries or quality values, and a consensus quality that ends early.
Contig ViewContig()
{
    Contig c = MakeContig("ctg", "ACGT*ACGTA");
    // Positions 1 to 7 lie inside the clip; positions 0, 8 and 9 print as outside it.
    c.mClipStart = 1;
    c.mClipEnd = 7;
    c.mQuality.mValues = {5, 60, 100, 7, 0, 35};
    c.mViewWidth = 5;
    AddRead(c, "r1", "ACGTxx", 1, std::vector<int>{7, 35, 100, 9, 10, 0});
    AddRead(c, "r2", "GTA", 8);
    // Only r1 has a quality list, so r2's quality rows are blank.
    c.mReadQualities.mQuals.resize(1);
    // Only r1 has trim entries, ending at 3, so its x characters fall past its trim.
    c.mReadTrimStart = {0};
    c.mReadTrimEnd = {3};
    return c;
}

TEST(AceFileOutput, AlignmentView)
{
    Contig c = ViewContig();
    std::ostringstream out;
    c.PrintAlignment(out, 0, -1);
    // A read's label number is the block start minus the read start plus one: r2 at 8 gives 0 - 8
    // + 1 = -7, then 5 - 8 + 1 = -2.
    EXPECT_EQ(out.str(), Label("ctg", 0) + "-CGT*\n" + Label("r1", 0) + "ACGT%\n" +
                             Label("r2", -7) + ".....\n\n" + Label("ctg", 5) + "ACG--\n" +
                             Label("r1", 5) + "%....\n" + Label("r2", -2) + "..---\n\n");

    // A start past the end still prints its one block; names longer than 16 are kept whole.
    c.mReads.mSeqs[0].mName = "a_read_name_of_20_ch";
    std::ostringstream past;
    // Start 12 lies past the ten-base consensus, yet one five-column block of dots is printed.
    c.PrintAlignment(past, 12, -1);
    EXPECT_EQ(past.str(), Label("ctg", 12) + ".....\n" + "a_read_name_of_20_ch     12 .....\n" +
                              Label("r2", 5) + ".....\n\n");
}

TEST(AceFileOutput, AlignmentViewBlocks)
{
    Contig c = MakeContig("long", std::string(250, 'A'));
    c.mClipStart = 0;
    c.mClipEnd = 249;
    std::ostringstream out;
    // Without a view width set, blocks here are 100 columns wide, and columns past the 250 bases
    // print as dots.
    c.PrintAlignment(out, 0, -1);
    EXPECT_EQ(out.str(), Label("long", 0) + std::string(100, 'A') + "\n\n" + Label("long", 100) +
                             std::string(100, 'A') + "\n\n" + Label("long", 200) +
                             std::string(50, 'A') + std::string(50, '.') + "\n\n");
    std::ostringstream stop;
    // An end of 100 still prints the block that starts at 100 but none after it.
    c.PrintAlignment(stop, 0, 100);
    EXPECT_EQ(stop.str().find(Label("long", 200)), std::string::npos);
    EXPECT_NE(stop.str().find(Label("long", 100)), std::string::npos);
}

// Reads at the ends of the int range: their label numbers are the read positions wrapped to 32
// bits, and a view that begins near the greatest int prints its one block.
TEST(AceFileOutput, AlignmentViewsOfReadsAtTheEndsOfTheIntRange)
{
    Contig c = MakeContig("c", "ACGT");
    c.mClipStart = 0;
    c.mClipEnd = 3;
    c.mQuality.mValues = {30, 30, 30, 30};
    c.mViewWidth = 4;
    AddRead(c, "top", "ACGT", INT_MAX);
    AddRead(c, "bottom", "ACGT", INT_MIN);

    std::ostringstream view;
    c.PrintAlignment(view, 0, -1);
    // top: 0 - 2147483647 + 1 = -2147483646; bottom: 0 - (-2147483648) + 1 wraps to -2147483647.
    EXPECT_EQ(view.str(), Label("c", 0) + "ACGT\n" + Label("top", -2147483646) + "....\n" +
                              Label("bottom", -2147483647) + "....\n\n");

    std::ostringstream late;
    // top gives (INT_MAX - 1) - INT_MAX + 1 = 0; bottom's 2^32 - 1 wraps to -1.
    c.PrintAlignment(late, INT_MAX - 1, -1);
    EXPECT_EQ(late.str(), Label("c", INT_MAX - 1) + "....\n" + Label("top", 0) + "----\n" +
                              Label("bottom", -1) + "....\n\n");

    std::ostringstream quality;
    c.PrintAlignmentWithQuality(quality, 0, -1);
    // A quality row under a read is indented 24 columns plus three per column, so 24 + 12 for four
    // columns.
    const std::string blank36(36, ' ');
    EXPECT_EQ(quality.str(), Label("c", 0) + " A  C  G  T \n" + Label("", 0) + "30 30 30 30 \n\n" +
                                 Label("top", -2147483646) + " .  .  .  . \n" + blank36 + "\n" +
                                 Label("bottom", -2147483647) + " .  .  .  . \n" + blank36 +
                                 "\n\n\n");
}

// The mates at the two ends of the int range are written back as they were read; when the
// segments must be rebuilt, no column is covered.
TEST(AceFileOutput, MatesAtTheEndsOfTheIntRange)
{
    AceFile ace;
    // The loaded contig has mates at AF starts 2147483647 and -2147483647 and one stored segment.
    extremestarts::Load(ace);
    Contig& c = ace.mContigs[0];
    const std::string reads = "AF r1 U 2147483647\nAF r2 C -2147483647\n";
    const std::string records = "\nRD r1 4 0 0\nACGT\n\nQA 1 4 1 4\nDS TEMPLATE: t DIRECTION: fwd\n"
                                "\nRD r2 4 0 0\nACGT\n\nQA 1 4 1 4\nDS TEMPLATE: t DIRECTION: rev\n"
                                "\n\n";
    const Written asRead = Write(c);
    EXPECT_EQ(asRead.block,
              "\nCO c 4 2 1 U\nACGT\n\nBQ\n20 20 20 20 \n\n" + reads + "BS 1 4 r1\n" + records);
    EXPECT_EQ(asRead.out, "");
    EXPECT_EQ(asRead.err, "");

    c.mBaseSegments.clear();
    const Written repaired = Write(c);
    // The rebuilt list is empty, so the CO count drops to 0 and no BS line is written.
    EXPECT_EQ(repaired.block, "\nCO c 4 2 0 U\nACGT\n\nBQ\n20 20 20 20 \n\n" + reads + records);
    // Each uncovered consensus column is listed on stdout, four here.
    EXPECT_EQ(repaired.out, "\tconsensus 0\n\tconsensus 1\n\tconsensus 2\n\tconsensus 3\n");
    EXPECT_EQ(repaired.err, "ERROR: c mBaseSegments.size()=0 mNumBaseSeqs = 1\n"
                            "\nc\tSyntheticBS WARNING: Unable to find read for 4 consensus "
                            "positions.\nFor example: \nmReads.size=2\nmAlignStart.size=2\n"
                            "\tFIXED: c mBaseSegments.size()=0 mNumBaseSeqs = 0\n");
}

TEST(AceFileOutput, AlignmentViewWithQuality)
{
    Contig c = ViewContig();
    std::ostringstream out;
    // End 7 still includes the block that starts at 5.
    c.PrintAlignmentWithQuality(out, 0, 7);
    const std::string blank24(24, ' ');
    // Each column is a three-character cell, so the three-digit value 100 fills its cell and runs
    // into the next, giving 1007. Consensus positions 6 and 7, which have no quality value, show
    // 0.
    const std::string want =
        Label("ctg", 0) + " -  C  G  T  * \n" + Label("", 0) + "-  60 1007  0  \n\n" +
        Label("r1", 0) + " A  C  G  T  % \n" + blank24 + " 7 35 100  9 10 \n" + Label("r2", -7) +
        " .  .  .  .  . \n" + blank24 + std::string(15, ' ') + "\n" + "\n\n" + Label("ctg", 5) +
        " A  C  G  -  - \n" + Label("", 5) + "35 0  0  -  -  \n\n" + Label("r1", 5) +
        " %  .  .  .  . \n" + blank24 + " 0 " + std::string(12, ' ') + "\n" + Label("r2", -2) +
        " .  .  -  -  - \n" + blank24 + std::string(15, ' ') + "\n" + "\n\n";
    EXPECT_EQ(out.str(), want);
}

} // namespace
