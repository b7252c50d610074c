// Quality files and attachment, consensus, read and BAC clips, and the assembly statistics.
#include "assembly/AceFile.h"
#include "assembly/tests/AceFileQualityFixtures.h"
#include "foundation/CLibraryAdditions.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qualityfix;

std::vector<int> Ints(std::initializer_list<int> values)
{
    return std::vector<int>(values);
}

// Every record GetNextQuality finds in the text, as "name|description|values" lines.
std::string Records(const std::string& text)
{
    std::istringstream in(text);
    AceFile ace;
    // readbuf is global and outlives each parse, so its first character is set to a fixed value
    // before every text instead of being left from the previous call.
    readbuf[0] = '^';
    std::string out;
    SequenceQuality q;
    do
    {
        const bool found = ace.GetNextQuality(in, q);
        // A call that finds no record is marked with '-', but the name, description and values it
        // left in q are still written, as in "-r1||" for a header with no values.
        out += (found ? "" : "-") + q.mName + "|" + q.mDescription + "|";
        for (int v : q.mValues)
        {
            out += std::to_string(v) + " ";
        }
        out += "\n";
    } while (!LineReadEnded(in));
    return out;
}

TEST(AceFileQuality, QualityRecords)
{
    struct Row
    {
        const char* name;
        const char* text;
        const char* records;
    };
    // After the first character, whatever it is, the name is the next word; one separator after it
    // is dropped and the rest of the line is the description (">r1  two" gives " two"). Blank
    // lines and CR LF endings are skipped. Each value token is read as strtol reads it: "12abc"
    // gives 12 and "x" gives 0.
    const Row rows[] = {
        {"Description", ">r1 some text\n10 20\n30\n>r2\n5\n", "r1|some text|10 20 30 \nr2||5 \n"},
        {"OneSpaceCut", ">r1  two\n1\n>r2\tx y\n2", "r1| two|1 \nr2|x y|2 \n"},
        {"NameAfterIndexOne", "xr1 d\n1\n> r2 d\n2\n", "r1|d|1 \nr2|d|2 \n"},
        {"BlankLinesBetween", ">r1\n10\n\n\n>r2\n\n20 30\n\n", "r1||10 \nr2||20 30 \n"},
        {"RecordWithoutValues", ">r1\n>r2\n7\n", "-r1||\nr2||7 \n"},
        {"CrLf", ">r1 d\r\n10 20\r\n\r\n>r2\r\n5\r\n", "r1|d|10 20 \nr2||5 \n"},
        {"CarriageReturnInsideALine", ">r1 d\r \n10\r20\n\r \n", "r1|d\r |10 0 \n"},
        {"NumbersAsStrtol", ">r\n12abc +5 x -3\n", "r||12 5 0 -3 \n"},
        {"Empty", "", "-||\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Records(row.text), row.records);
    }
}

// An assembly of the given contigs with its read-name indexes.
AceFile Assembly(std::vector<Contig> contigs)
{
    AceFile ace;
    ace.mContigs = std::move(contigs);
    ace.mNumContigs = static_cast<int>(ace.mContigs.size());
    ace.BuildReadHash();
    return ace;
}

std::string Attach(AceFile& ace, const std::string& qualityFile)
{
    std::istringstream in(qualityFile);
    testing::internal::CaptureStderr();
    ace.GetReadsQuality(in);
    return testing::internal::GetCapturedStderr();
}

const std::vector<int>& ReadValues(const AceFile& ace, int contig, int read)
{
    return ace.mContigs[contig].mReadQualities.mQuals[read].mValues;
}

// The text with a carriage return before every newline.
std::string CrLf(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        out += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return out;
}

TEST(AceFileQuality, CrLfTwinsReadAsTheirFiles)
{
    std::string longest = ">r1\n";
    while (longest.size() < kReadBufSize + 3)
    {
        longest += "7 ";
    }
    longest.back() = '\n'; // a line of the most characters a line holds
    longest += ">r2\n1 2 3 4\n";
    const std::string rows[] = {
        ">r1 first read\n10 20\n30\n\n>r2\n1 2 3 4\n>r3\n",
        ">r1\n10 20 30\n>r2 d\n1 2 3 4",
        "\n>r1\n\n10 20 30\n\n\n>r2\n\n",
        longest,
    };
    for (const std::string& lf : rows)
    {
        SCOPED_TRACE(lf.substr(0, 40));
        const std::string records = Records(lf);
        // A text with CR LF endings must parse to exactly the records of its LF twin.
        EXPECT_EQ(Records(CrLf(lf)), records);
        // A text without a final newline also tolerates a lone trailing carriage return.
        if (lf.back() != '\n')
        {
            EXPECT_EQ(Records(CrLf(lf) + "\r"), records);
        }
        // The records attach to the reads of their names, quietly.
        Contig contig = MakeContig("c", "ACGTACGT");
        AddRead(contig, "r1", "AC*G", 1, 'C');
        AddRead(contig, "r2", "ACGT", 2);
        AceFile plain = Assembly({contig});
        AceFile twin = Assembly({contig});
        EXPECT_EQ(Attach(plain, lf), "");
        EXPECT_EQ(Attach(twin, CrLf(lf)), "");
        // r1's read "AC*G" has three bases and one pad, so three values fill it with the pad given
        // its own entry. Longer lists, such as the long row, are cut to the read's four
        // characters.
        EXPECT_EQ(ReadValues(plain, 0, 0).size(), 4u);
        for (int r = 0; r < 2; ++r)
        {
            EXPECT_EQ(ReadValues(twin, 0, r), ReadValues(plain, 0, r));
        }
    }
}

TEST(AceFileQuality, AttachmentFollowsPadsAndPlacement)
{
    Contig forward = MakeContig("c0", "ACGTACGT");
    AddRead(forward, "r1", "A*CG", 1, 'U');
    AddRead(forward, "both", "AC*G", 2, 'C');
    AddRead(forward, "short", "ACGT", 1, 'U');
    AddRead(forward, "unplaced", "AC", 1, 'U');
    forward.mAlignDir.pop_back(); // more reads than AF entries: not complemented
    Contig reverse = MakeContig("c1", "ACGT");
    AddRead(reverse, "r2", "A*CG", 1, 'C');
    AddRead(reverse, "both", "A*CG", 1, 'U');
    AceFile ace = Assembly({forward, reverse});
    const std::string err = Attach(ace, ">r1 desc\n10 20 30\n>r2\n10 20 30\n>both\n1 2 3 4\n"
                                        ">short\n10 20\n>r1\n99 99 99\n>nobody\n5\n"
                                        ">unplaced\n7 8\n");
    // One line is written per value missing: "short" has 2 values for 4 characters, so the message
    // appears 4 - 2 = 2 times.
    EXPECT_EQ(err, "short Hey tempsize=2 idx=2\t readsize=4\n"
                   "short Hey tempsize=2 idx=2\t readsize=4\n");
    // The pad gets 0, and the second r1 record later in the text leaves these values in place.
    EXPECT_EQ(ReadValues(ace, 0, 0), Ints({10, 0, 20, 30}));
    EXPECT_EQ(ace.mContigs[0].mReadQualities.mQuals[0].mName, "r1");
    EXPECT_EQ(ace.mContigs[0].mReadQualities.mQuals[0].mDescription, "desc");
    // For a complemented read the values go in last first, and the pad still gets 0: 30, pad, 20,
    // 10.
    EXPECT_EQ(ReadValues(ace, 1, 0), Ints({30, 0, 20, 10}));
    // One record, two placements: last first where complemented, surplus values dropped.
    EXPECT_EQ(ReadValues(ace, 0, 1), Ints({4, 3, 0, 2}));
    EXPECT_EQ(ReadValues(ace, 1, 1), Ints({1, 0, 2, 3}));
    // A short list is not padded out to the read's length.
    EXPECT_EQ(ReadValues(ace, 0, 2), Ints({10, 20}));
    // With no direction entry left for this read, its values go in as given.
    EXPECT_EQ(ReadValues(ace, 0, 3), Ints({7, 8}));
}

// A read placed in three contigs: the read-name index lists the first placement, then the
// latest back to the second, and each placement reports its own missing values in that order.
TEST(AceFileQuality, AttachmentFollowsTheIndexOrder)
{
    std::vector<Contig> contigs;
    for (const char* bases : {"ACG", "ACGT", "ACGTA"})
    {
        contigs.push_back(MakeContig("c", "ACGTACGT"));
        AddRead(contigs.back(), "r", bases, 1);
    }
    AceFile ace = Assembly(contigs);
    // The line counts 1, 3 and 2 are each read's length (3, 5, 4) minus the two values.
    EXPECT_EQ(Attach(ace, ">r\n1 2\n"), "r Hey tempsize=2 idx=2\t readsize=3\n"
                                        "r Hey tempsize=2 idx=2\t readsize=5\n"
                                        "r Hey tempsize=2 idx=2\t readsize=5\n"
                                        "r Hey tempsize=2 idx=2\t readsize=5\n"
                                        "r Hey tempsize=2 idx=2\t readsize=4\n"
                                        "r Hey tempsize=2 idx=2\t readsize=4\n");
}

TEST(AceFileQuality, CollectionAttachmentLeavesTheRecordsAlone)
{
    Contig contig = MakeContig("c0", "ACGT");
    AddRead(contig, "r1", "A*CG", 1, 'C');
    AceFile ace = Assembly({contig});
    SequenceQualityVector quals;
    SequenceQuality q;
    q.mName = "r1";
    q.mValues = Ints({10, 20, 30});
    quals.AddQuality(q);
    quals.AddQuality(q);
    testing::internal::CaptureStdout();
    ace.AddReadsQuality(quals);
    // Both records name r1 and are counted, yet the read ends up with the same values a single
    // record gives.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AceFile::Add 2 read qualities.\n");
    EXPECT_EQ(ReadValues(ace, 0, 0), Ints({30, 0, 20, 10}));
    // The reversal for the complemented read leaves the caller's records in their given order.
    EXPECT_EQ(quals.mQuals[0].mValues, Ints({10, 20, 30}));
    EXPECT_EQ(quals.mQuals[1].mValues, Ints({10, 20, 30}));
}

TEST(AceFileQuality, StaleReadIndexAttachesToReadZero)
{
    Contig contig = MakeContig("c0", "ACGT");
    AddRead(contig, "r1", "AC", 1);
    AddRead(contig, "r2", "ACG", 1);
    AceFile ace = Assembly({contig});
    ace.mContigs[0].mReadIdxMap.clear();
    Attach(ace, ">r2\n5 6 7\n");
    // The emptied index makes the r2 lookup give read 0, so the values go to r1, and its two
    // characters keep only 5 and 6. The lookup then leaves an r2 entry in the index.
    EXPECT_EQ(ReadValues(ace, 0, 0), Ints({5, 6}));
    EXPECT_TRUE(ReadValues(ace, 0, 1).empty());
    EXPECT_EQ(ace.mContigs[0].mReadIdxMap.count("r2"), 1u);
}

TEST(AceFileQuality, ConsensusCopiesAndFixedValues)
{
    Contig a = MakeContig("a", "AC*G");
    a.mQuality.mValues = Ints({30, 31, 0, 32});
    AddRead(a, "r1", "ACGTA", 1);
    AddRead(a, "r2", "AC", 1);
    Contig b = MakeContig("b", "ACG*");
    b.mQuality.mValues = Ints({5, 6, 7});
    Contig c = MakeContig("c", "ACGT");
    AceFile ace = Assembly({a, b, c});
    ace.CopyBQToQuality();
    ASSERT_EQ(ace.mContigQualities.mQuals.size(), 3u);
    EXPECT_EQ(ace.mContigQualities.mQuals[0].mValues, Ints({30, 31, 0, 32}));
    // b's copy keeps its 3 values even though its consensus has 4 characters, and c's copy stays
    // empty.
    EXPECT_EQ(ace.mContigQualities.mQuals[1].mValues, Ints({5, 6, 7}));
    EXPECT_TRUE(ace.mContigQualities.mQuals[2].mValues.empty());

    ace.mContigs[0].mReadQualities.mQuals.resize(1);
    ace.mContigs[0].mReadQualities.mQuals[0].mValues = Ints({1, 2, 3});
    ace.mContigs[1].mReadQualities.mQuals.resize(2);
    testing::internal::CaptureStderr();
    ace.AddFakeQualityValues();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Forcing size match: a read size=2a quality size=1\n"
              "\t Forcing size to match: r1 readsize=5 qual size=3\n"
              "Forcing quality size match:b size=4 qual size=3 BQ.size=3\n"
              "Forcing size match: b read size=0b quality size=2\n");
    // a's copy matches its consensus length and is kept.
    EXPECT_EQ(ace.mContigQualities.mQuals[0].mValues, Ints({30, 31, 0, 32}));
    // b's copy is short of its 4 characters and c's is empty, so both become four 20s. The
    // contig's own mQuality is left untouched.
    EXPECT_EQ(ace.mContigQualities.mQuals[1].mValues, Ints({20, 20, 20, 20}));
    EXPECT_EQ(ace.mContigQualities.mQuals[2].mValues, Ints({20, 20, 20, 20}));
    EXPECT_EQ(ace.mContigs[1].mQuality.mValues, Ints({5, 6, 7}));
    // Read qualities that do not match their reads become zeros of the read's length: r1's 3
    // values for 5 characters give five zeros, and r2's missing entry gives two. b's two entries
    // for no reads are dropped.
    EXPECT_EQ(ReadValues(ace, 0, 0), Ints({0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadValues(ace, 0, 1), Ints({0, 0}));
    EXPECT_TRUE(ace.mContigs[1].mReadQualities.mQuals.empty());

    // Copies missing for the last contigs are appended, then filled.
    ace.mContigQualities.mQuals.resize(1);
    ace.AddFakeQualityValues();
    ASSERT_EQ(ace.mContigQualities.mQuals.size(), 3u);
    EXPECT_EQ(ace.mContigQualities.mQuals[2].mValues, Ints({20, 20, 20, 20}));
    // Copying again replaces the values of elements that are there and keeps extra ones.
    ace.mContigQualities.mQuals.resize(4);
    // CopyBQToQuality then restores b's {5, 6, 7} and keeps this fourth element past the last
    // contig.
    ace.mContigQualities.mQuals[3].mValues = Ints({9});
    ace.CopyBQToQuality();
    EXPECT_EQ(ace.mContigQualities.mQuals[1].mValues, Ints({5, 6, 7}));
    EXPECT_EQ(ace.mContigQualities.mQuals[3].mValues, Ints({9}));
}

TEST(AceFileQuality, ConsensusClip)
{
    struct Row
    {
        const char* name;
        const char* consensus;
        std::vector<int> values;
        int start;
        int end;
    };
    // With threshold 20, the clip runs from the first value at or above 20 to the last one, so the
    // 19 inside "Middle" does not split it (1..4). Values past the consensus, like the 30 in
    // "ValuesBeyondTheConsensus", are ignored, and with none qualifying both ends are -1.
    const Row rows[] = {
        {"Middle", "ACGTAC", {5, 20, 30, 19, 25, 3}, 1, 4},
        {"AllBelow", "ACG", {19, 19, 0}, -1, -1},
        {"EmptyConsensus", "", {30}, -1, -1},
        {"ShortListTrailingPads", "AC**", {25, 30}, 0, 1},
        {"ValuesBeyondTheConsensus", "AC", {5, 6, 30}, -1, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig contig = MakeContig("c", row.consensus);
        contig.mQuality.mValues = row.values;
        AceFile ace = Assembly({contig});
        ace.CalculateContigTrims(20);
        EXPECT_EQ(ace.mContigs[0].mClipStart, row.start);
        EXPECT_EQ(ace.mContigs[0].mClipEnd, row.end);
    }
}

TEST(AceFileQuality, ReadClipsAndXMasks)
{
    struct Row
    {
        const char* name;
        int length;
        std::vector<int> xs; // positions holding 'X' ('x' at odd ones)
        int goodFrom;        // values of 30 from here on, 10 before
        int goodTo;          // and after this position
        int start;
        int end;
    };
    // Reads of 50 characters are clipped by quality alone. Past that, an 'X' within the first 50
    // positions moves the start past it and past the run that follows (40..42 gives 43), and one
    // within the last 49 ends the clip just before it (151 gives 150). The two windows can overlap
    // on a short read, leaving start above end (50, 48).
    const Row rows[] = {
        {"FiftyCharactersQualityOnly", 50, {0, 49}, 0, 49, 0, 49},
        {"FiftyOneCharactersApplyTheMasks", 51, {0}, 0, 50, 1, 50},
        {"LongFirstXAt49", 200, {49}, 0, 199, 50, 199},
        {"XAtLengthMinus50KeepsTheEnd", 200, {150}, 0, 199, 0, 199},
        {"XAtLengthMinus49", 200, {151}, 0, 199, 0, 150},
        {"MaskBeforeTheClipStart", 200, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100, 199, 101, 199},
        {"NoHighQuality", 200, {3, 4}, 300, 300, 5, -1},
        {"BothWindowsStartPastEnd", 60, {49}, 0, 59, 50, 48},
        {"MaskRunsOnUp", 200, {40, 41, 42}, 0, 199, 43, 199},
        {"TailMask", 200, {195, 196, 197, 198, 199}, 0, 199, 0, 194},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string bases(static_cast<std::size_t>(row.length), 'a');
        for (int x : row.xs)
        {
            // Masks at odd positions are lower case, so both cases act as masks.
            bases[static_cast<std::size_t>(x)] = x % 2 ? 'x' : 'X';
        }
        std::vector<int> values;
        for (int p = 0; p < row.length; ++p)
        {
            values.push_back(p >= row.goodFrom && p <= row.goodTo ? 30 : 10);
        }
        Contig contig = MakeContig("c", "ACGT");
        AddRead(contig, "r", bases, 1);
        SetReadQuality(contig, 0, values);
        AceFile ace = Assembly({contig});
        ace.CalculateReadTrims(20);
        EXPECT_EQ(ace.mContigs[0].mReadTrimStart, Ints({row.start}));
        EXPECT_EQ(ace.mContigs[0].mReadTrimEnd, Ints({row.end}));
    }
}

TEST(AceFileQuality, ReadClipsWithMissingQualities)
{
    Contig bad = MakeContig("bad", "ACGT");
    AddRead(bad, "r", "ACGT", 1, 'U', 7, 8);
    Contig contig = MakeContig("c", "ACGT");
    AddRead(contig, "none", "ACG", 1, 'U', 5, 5);
    AddRead(contig, "short", "ACGT", 1, 'U', 5, 5);
    AddRead(contig, "fine", "ACGT", 1, 'U', 5, 5);
    SetReadQuality(contig, 0, {});
    SetReadQuality(contig, 1, Ints({30, 30}));
    SetReadQuality(contig, 2, Ints({10, 30, 30, 10}));
    AceFile ace = Assembly({bad, contig});
    testing::internal::CaptureStderr();
    ace.CalculateReadTrims(20);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bad\tERROR: reads.size=1 qualsize=0\n"
              "ERROR: read none reads.size=3 qualsize=0\n"
              "ERROR: read short reads.size=4 qualsize=2\n");
    // The contig with no quality entries is reported once, and its read keeps its old clip of 7.
    EXPECT_EQ(ace.mContigs[0].mReadTrimStart, Ints({7}));
    // "none" gets three values of 20, so the whole read qualifies (0..2). "short" has fewer values
    // than characters and gets -1, -1. "fine" qualifies over 1..2.
    EXPECT_EQ(ace.mContigs[1].mReadTrimStart, Ints({0, -1, 1}));
    EXPECT_EQ(ace.mContigs[1].mReadTrimEnd, Ints({2, -1, 2}));
    EXPECT_EQ(ReadValues(ace, 1, 0), Ints({20, 20, 20}));
}

TEST(AceFileQuality, BACNames)
{
    AceFile ace;
    struct Row
    {
        const char* name;
        bool bac;
    };
    // As these rows show, lower case and trailing text pass. A name fails if it is under 11
    // characters, has a non-digit among positions 7..10, has a digit at position 4 or 6, or has a
    // letter at position 5.
    const Row rows[] = {
        {"ABCDE1F2345", true},  {"abcde1f2345.b1", true}, {"ABCDE1F234", false},
        {"ABCDE1F23X5", false}, {"ABCD11F2345", false},   {"ABCDE1F2345678", true},
        {"ABCDEAF2345", false}, {"ABCDE191234", false},   {"", false},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(ace.IsBACName(row.name), row.bac) << row.name;
    }
}

TEST(AceFileQuality, BACClip)
{
    // Quality copy: good from 2 to 17 of 20 positions.
    std::vector<int> copy(20, 5);
    for (int p = 2; p <= 17; ++p)
    {
        copy[static_cast<std::size_t>(p)] = 40;
    }
    Contig contig = MakeContig("c", std::string(20, 'A'));
    AddRead(contig, "ABCDE1F2345", "AAAAAAAAAA", 4, 'U', 2, 8);        // s = 6, e = 12
    AddRead(contig, "ABCDE1F2346", "AAAAAAAAAA", 8, 'U', 1, 9);        // s = 9, e = 17
    AddRead(contig, "wgsread0001", "AAAAAAAAAA", 1, 'U', 0, 9);        // not a BAC name
    AddRead(contig, "ABCDE1F2347", "AAAAAAAAAAAAAAA", 12, 'U', 0, 14); // e = 26 is off the end
    Contig unclipped = MakeContig("low", "AAAA");
    Contig noBAC = MakeContig("nobac", "AAAA");
    AddRead(noBAC, "wgsread0001", "AAAA", 1, 'U', 0, 3);
    Contig noCopy = MakeContig("nocopy", "AAAA");
    AddRead(noCopy, "ABCDE1F2345", "AAAA", 1, 'U', 0, 3);
    AceFile ace = Assembly({contig, unclipped, noBAC, noCopy});
    // The fourth contig has no quality copy at all.
    ace.mContigQualities.mQuals.resize(3);
    ace.mContigQualities.mQuals[0].mValues = copy;
    ace.mContigQualities.mQuals[1].mValues = Ints({1, 2, 3, 4});
    ace.mContigQualities.mQuals[2].mValues = Ints({30, 30, 30, 30});
    ace.CalculateBACContigTrims(20);
    struct Expect
    {
        int clipStart, clipEnd, bacStart, bacEnd, trimStart, trimEnd;
    };
    // The first contig clips to its copy's 2..17, and its BAC ends are the least s (6) and the
    // greatest e still on the consensus (17). With no BAC read, "nobac" gets start 4, end -1 and
    // no BAC trim. "low" and "nocopy", one with no qualifying values and one with no copy, are
    // left at -1 throughout.
    const Expect expected[] = {
        {2, 17, 6, 17, 6, 17},
        {-1, -1, -1, -1, -1, -1},
        {0, 3, 4, -1, -1, -1},
        {-1, -1, -1, -1, -1, -1},
    };
    for (std::size_t c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(ace.mContigs[c].mName);
        const Contig& k = ace.mContigs[c];
        const Expect& e = expected[c];
        EXPECT_EQ(k.mClipStart, e.clipStart);
        EXPECT_EQ(k.mClipEnd, e.clipEnd);
        EXPECT_EQ(k.mBACStart, e.bacStart);
        EXPECT_EQ(k.mBACEnd, e.bacEnd);
        EXPECT_EQ(k.mBACTrimStart, e.trimStart);
        EXPECT_EQ(k.mBACTrimEnd, e.trimEnd);
    }
}

TEST(AceFileQuality, NFiftyOverQualifyingContigsAgainstHalfTheTotal)
{
    struct Row
    {
        const char* name;
        std::vector<int> lengths;
        int minimum;
        int n50;
    };
    // Half the total of every contig, qualifying or not, is the target, and qualifying lengths are
    // summed largest first until they reach it. In "Example" the total is 100 and 40 + 30 = 70 ≥
    // 50 gives 30. In "NeverReachesHalf", 20 + 10 = 30 never reaches 50, giving 0. In
    // "HalfTruncated", half of 11 is 5.
    const Row rows[] = {
        {"Example", {40, 5, 30, 5, 20}, 20, 30},
        {"NeverReachesHalf", {20, 10, 9, 9, 9, 9, 9, 9, 9, 7}, 10, 0},
        {"AllQualify", {20, 10, 70}, 0, 70},
        {"ReachesHalfExactly", {30, 50, 20}, 0, 50},
        {"HalfTruncated", {4, 5, 2}, 0, 5},
        {"Empty", {}, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<Contig> contigs;
        for (int n : row.lengths)
        {
            contigs.push_back(MakeContig("c", std::string(static_cast<std::size_t>(n), 'A')));
        }
        AceFile ace = Assembly(contigs);
        ace.mMinContigLength = row.minimum;
        ace.ComputeAllContigStats();
        EXPECT_EQ(ace.mN50, row.n50);
    }
}

TEST(AceFileQuality, SortedSizesAppendAndSortTheWholeVector)
{
    Contig a = MakeContig("a", "ACGTAC");
    a.mClipStart = 1;
    a.mClipEnd = 2;
    Contig b = MakeContig("b", "AC");
    AceFile ace = Assembly({a, b});
    ace.mMinContigLength = 2;
    std::vector<int> sizes = Ints({3, 9});
    ace.GetSortedSizes(sizes);
    // The qualifying lengths 6 and 2 are appended, and then the whole vector, including the
    // earlier 3 and 9, is sorted largest first.
    EXPECT_EQ(sizes, Ints({9, 6, 3, 2}));
    std::vector<int> trimmed;
    ace.GetSortedSizesTrimmed(trimmed); // b's (-1, -1) clip has length 1
    EXPECT_EQ(trimmed, Ints({2}));
    // The comparison is true when the first value is larger, which is what gives the largest-first
    // order.
    EXPECT_TRUE(Ace_lt_int(2, -1));
    EXPECT_FALSE(Ace_lt_int(2, 2));
}

TEST(AceFileQuality, EmptyAssemblyStatistics)
{
    AceFile ace;
    ace.mN50 = 5;
    ace.mAvgCoverage = 3.0f;
    // An empty assembly resets every statistic, including the N50 and average coverage left over
    // from before, to zero.
    ace.ComputeAllContigStats();
    EXPECT_EQ(ace.mTotalLength + ace.mTotalTrimmedLength + ace.mMaxLength + ace.mMaxTrimmedLength +
                  ace.mStatContigs + ace.mStatBases + ace.mStatReads + ace.mStatTIReads +
                  ace.mStatTrimmedContigs + ace.mStatTrimmedBases + ace.mN50 + ace.mN50Trimmed,
              0);
    EXPECT_EQ(ace.mAvgCoverage, 0.0f);
    EXPECT_EQ(ace.mAvgTrimmedCoverage, 0.0f);
}

// The statistics pass on seeded random assemblies (out-of-step per-read lists included) against
// the pass written position by position.
TEST(AceFileQuality, StatisticsEqualThePerPositionDefinitions)
{
    for (unsigned seed = 1; seed <= 150; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::vector<Contig> contigs;
        const int count = static_cast<int>(rng() % 6);
        for (int k = 0; k < count; ++k)
        {
            Contig contig = RandomContig(rng, rng() % 2 == 0);
            const int length = static_cast<int>(contig.mBases.size());
            if (length > 0 && rng() % 4 != 0)
            {
                contig.mClipStart = static_cast<int>(rng() % static_cast<unsigned>(length));
                contig.mClipEnd =
                    contig.mClipStart +
                    static_cast<int>(rng() % static_cast<unsigned>(length - contig.mClipStart));
            }
            contigs.push_back(contig);
        }
        AceFile ace = Assembly(contigs);
        ace.mMinContigLength = static_cast<int>(rng() % 30);
        ace.ComputeAllContigStats();

        int total = 0, totalTrimmed = 0, maxLength = 0, maxTrimmed = 0, statContigs = 0,
            statBases = 0, statReads = 0, statTI = 0, trimmedContigs = 0, trimmedBases = 0;
        int coverage = 0, bases = 0, coverageTrimmed = 0, basesTrimmed = 0;
        for (const Contig& c : ace.mContigs)
        {
            const int n = static_cast<int>(c.mBases.size());
            // A clip of (-1, -1) counts as length 1.
            const int t = c.mClipEnd - c.mClipStart + 1;
            total += n;
            totalTrimmed += t;
            maxLength = std::max(maxLength, n);
            maxTrimmed = std::max(maxTrimmed, t);
            if (n >= ace.mMinContigLength)
            {
                ++statContigs;
                statBases += n;
                statReads += static_cast<int>(c.mReads.mSeqs.size());
                for (const Sequence& r : c.mReads.mSeqs)
                {
                    statTI += r.mName.find("gnl|ti|") != std::string::npos;
                }
                for (int p = 0; p < n; ++p)
                {
                    // The contig's coverage is the sum of CalcCoverageTrimmed over every consensus
                    // position, divided by the qualifying bases below.
                    coverage += c.CalcCoverageTrimmed(p);
                }
                bases += n;
            }
            if (t >= ace.mMinContigLength)
            {
                ++trimmedContigs;
                trimmedBases += t;
                for (int p = c.mClipStart; p <= c.mClipEnd; ++p)
                {
                    coverageTrimmed += c.CalcCoverageTrimmed(p);
                }
                basesTrimmed += t;
            }
        }
        EXPECT_EQ(ace.mTotalLength, total);
        EXPECT_EQ(ace.mTotalTrimmedLength, totalTrimmed);
        EXPECT_EQ(ace.mMaxLength, maxLength);
        EXPECT_EQ(ace.mMaxTrimmedLength, maxTrimmed);
        EXPECT_EQ(ace.mStatContigs, statContigs);
        EXPECT_EQ(ace.mStatBases, statBases);
        EXPECT_EQ(ace.mStatReads, statReads);
        EXPECT_EQ(ace.mStatTIReads, statTI);
        EXPECT_EQ(ace.mStatTrimmedContigs, trimmedContigs);
        EXPECT_EQ(ace.mStatTrimmedBases, trimmedBases);
        EXPECT_EQ(ace.mAvgCoverage,
                  bases == 0 ? 0.0f : static_cast<float>(static_cast<double>(coverage) / bases));
        EXPECT_EQ(ace.mAvgTrimmedCoverage,
                  basesTrimmed == 0
                      ? 0.0f
                      : static_cast<float>(static_cast<double>(coverageTrimmed) / basesTrimmed));

        // A second pass gives the same values.
        const int n50 = ace.mN50;
        const int n50Trimmed = ace.mN50Trimmed;
        const float avg = ace.mAvgCoverage;
        ace.ComputeAllContigStats();
        EXPECT_EQ(ace.mTotalLength, total);
        EXPECT_EQ(ace.mN50, n50);
        EXPECT_EQ(ace.mN50Trimmed, n50Trimmed);
        EXPECT_EQ(ace.mAvgCoverage, avg);
    }
}

} // namespace
