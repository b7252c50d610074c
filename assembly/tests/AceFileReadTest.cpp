// Tests of the ACE reader: sections, keyword rules, messages and the read-name indexes.
#include "assembly/AceFile.h"
#include "assembly/tests/AceFileReadFixtures.h"
#include "foundation/CLibraryAdditions.h"
#include "foundation/ParseUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two contigs as an assembler writes them: leading blanks on BQ lines, tags, QA and DS lines.
const char* const kTwoContigs = "AS 2 3\n"
                                "\n"
                                "CO Contig1 8 2 2 U\n"
                                "ACG*T\n"
                                "acg\n"
                                "\n"
                                "BQ\n"
                                " 10 20 30 40\n"
                                " 50 60 70\n"
                                "\n"
                                "AF r1 U 1\n"
                                "AF r2 C -5\n"
                                "BS 1 4 r1\n"
                                "BS 5 8 r2\n"
                                "\n"
                                "RD r1 5 0 0\n"
                                "ACG*T\n"
                                "\n"
                                "QA 1 5 1 5\n"
                                "DS CHROMAT_FILE: r1 TIME: x TEMPLATE: t1 DIRECTION: fwd\n"
                                "\n"
                                "RD r2 11 0 1\n"
                                "AAAAAAG\n"
                                "TACG\n"
                                "\n"
                                "QA 1 12 1 12\n"
                                "DS TEMPLATE: t1 DIRECTION: rev INSERT_SIZE: 300\n"
                                "\n"
                                "RT{\n"
                                "r2 comment phrap 1 2 040101:000000\n"
                                "}\n"
                                "\n"
                                "CO Contig2 3 1 1 U\n"
                                "TTT\n"
                                "\n"
                                "BQ\n"
                                "9 9 9\n"
                                "\n"
                                "AF r3 U 1\n"
                                "BS 1 3 r3\n"
                                "\n"
                                "RD r3 3 0 0\n"
                                "TTT\n"
                                "\n"
                                "QA 1 3 1 3\n"
                                "DS CHROMAT_FILE: r3\n"
                                "\n"
                                "WA{\n"
                                "phrap 040101:000000\n"
                                "}\n";

// Reads a well-formed two-contig file and checks each field the reader fills: the counts of the AS
// and CO lines, the joined consensus and read bases, qualities, placements, segments, QA lines,
// descriptions and template maps; no message is expected and the file stays consistent.
TEST(AceFileRead, TwoContigsWhole)
{
    AceFile ace;
    // An empty capture means the reader wrote nothing to standard error, which every clean file in
    // these tests must give.
    EXPECT_EQ(ReadAceText(ace, kTwoContigs), "");
    EXPECT_TRUE(ace.mIsConsistent);
    EXPECT_EQ(ace.mNumContigs, 2);
    EXPECT_EQ(ace.mNumReads, 3);
    ASSERT_EQ(ace.mContigs.size(), 2u);

    const Contig& c = ace.mContigs[0];
    EXPECT_EQ(c.mName, "Contig1");
    EXPECT_EQ(c.mNumPaddedBases, 8);
    EXPECT_EQ(c.mNumReads, 2);
    EXPECT_EQ(c.mNumBaseSeqs, 2);
    // The consensus spans two lines, ACG*T and acg, joined with nothing between them and keeping
    // case and the pad, so its 8 padded bases match the CO line.
    EXPECT_EQ(BasesOf(c), "ACG*Tacg");
    // Worked: the seven BQ values go to the seven unpadded bases; on reaching the pad at position
    // 3 the reader puts a 0 before placing 40 on the T, giving eight values, one per padded base.
    EXPECT_EQ(c.mQuality.mValues, (std::vector<int>{10, 20, 30, 0, 40, 50, 60, 70}));
    // Starts and strand letters come from the AF lines, one per read in read order; r2 starts at
    // -5, left of the consensus's first column.
    EXPECT_EQ(c.mAlignStart, (std::vector<int>{1, -5}));
    EXPECT_EQ(c.mAlignDir, (std::vector<char>{'U', 'C'}));
    ASSERT_EQ(c.mBaseSegments.size(), 2u);
    EXPECT_EQ(c.mBaseSegments[1].mStart, 5);
    EXPECT_EQ(c.mBaseSegments[1].mEnd, 8);
    EXPECT_EQ(c.mBaseSegments[1].mReadName, "r2");
    ASSERT_EQ(c.mReads.mSeqs.size(), 2u);
    EXPECT_EQ(c.mReads.mSeqs[0].mName, "r1");
    EXPECT_EQ(BasesOf(c.mReads.mSeqs[0]), "ACG*T");
    EXPECT_EQ(c.mReads.mSeqs[0].mDescription,
              "CHROMAT_FILE: r1 TIME: x TEMPLATE: t1 DIRECTION: fwd");
    // r2's two lines AAAAAAG and TACG join to the 11 bases its RD line announces.
    EXPECT_EQ(BasesOf(c.mReads.mSeqs[1]), "AAAAAAGTACG");
    // QA lines are kept whole, keyword included, one per read in read order.
    EXPECT_EQ(c.mQALines, (std::vector<std::string>{"QA 1 5 1 5", "QA 1 12 1 12"}));
    // Both DS lines name template t1, so the multimap holds two entries for it.
    EXPECT_EQ(c.mTemplateReadMap.count("t1"), 2u);
    EXPECT_EQ(c.mReadDirectionMap.find(1)->second, 1);

    const Contig& d = ace.mContigs[1];
    EXPECT_EQ(d.mName, "Contig2");
    EXPECT_EQ(BasesOf(d), "TTT");
    ASSERT_EQ(d.mReads.mSeqs.size(), 1u);
    EXPECT_EQ(d.mReads.mSeqs[0].mDescription, "CHROMAT_FILE: r3");
    // The only DS line of Contig2 has no TEMPLATE word, so no template is recorded for it.
    EXPECT_TRUE(d.mTemplateReadMap.empty());
}

// BuildReadHash maps each read name to the index of its contig, and in each contig the name to its
// position among that contig's reads; the three names of the file give three entries.
TEST(AceFileRead, BuildReadHashIndexesEveryOccurrence)
{
    AceFile ace;
    ReadAceText(ace, kTwoContigs);
    ace.BuildReadHash();
    EXPECT_EQ(ace.mReadContigMap.size(), 3u);
    EXPECT_EQ(ace.mReadContigMap.find("r3")->second, 1);
    EXPECT_EQ(ace.mContigs[0].mReadIdxMap.find("r2")->second, 1);
    EXPECT_EQ(ace.mContigs[1].mReadIdxMap.find("r3")->second, 0);
}

TEST(AceFileRead, KeywordCarrying)
{
    struct Row
    {
        const char* line;
        const char* keyword;
        bool carries;
    };
    // As the rows expect, what precedes the keyword does not matter ("xBQ y" carries it) but the
    // character after it must be a space, tab, newline or the end of the line: a carriage return
    // does not count, and "BQBQ " does not carry it although its second BQ is followed by a space.
    const Row rows[] = {
        {"BQ", "BQ", true},         {"  BQ", "BQ", true},   {"xBQ y", "BQ", true},
        {"BQ\r", "BQ", false},      {"BQBQ ", "BQ", false}, {"BQ\tx", "BQ", true},
        {"AF r1 U 1", "BQ", false}, {"", "BQ", false},      {"BQ\n", "BQ", true},
    };
    for (const Row& row : rows)
    {
        std::string line = row.line;
        EXPECT_EQ(ContainsWSPadded(line, row.keyword), row.carries) << '"' << row.line << '"';
    }
}

// One contig with the given consensus lines and BQ lines, one read r1 at 1.
std::string OneContig(const std::string& consensus, const std::string& bq, int padded)
{
    return "AS 1 1\n\nCO c1 " + std::to_string(padded) + " 1 1 U\n" + consensus + "\n\nBQ\n" + bq +
           "\n\nAF r1 U 1\nBS 1 1 r1\n\nRD r1 2 0 0\nAC\n\nDS x\n";
}

// Each row reads one contig and compares its consensus, quality values and messages; the rows
// cover pads, surplus values, values over several lines, tokens that are not plain numbers and
// carriage returns.
TEST(AceFileRead, ConsensusAndQualityValues)
{
    struct Row
    {
        const char* name;
        std::string text;
        const char* consensus;
        std::vector<int> values;
        const char* messages;
    };
    // Worked: in TrailingPadsGetNothing, AC** takes 10 and 20 and the two closing pads get no
    // zero, because a zero is only put before a value; in TokensAsStrtolReadsThem "x" gives 0,
    // "12abc" gives 12 and "+5" gives 5; in SurplusValuesAppended the third value is kept after
    // the last base and told.
    const Row rows[] = {
        {"PadsGetZero", OneContig("ACG*T", "10 20 30 40", 5), "ACG*T", {10, 20, 30, 0, 40}, ""},
        {"TrailingPadsGetNothing", OneContig("AC**", "10 20", 4), "AC**", {10, 20}, ""},
        {"LeadingPads", OneContig("**A", "7", 3), "**A", {0, 0, 7}, ""},
        {"SurplusValuesAppended",
         OneContig("AC", "1 2 3", 2),
         "AC",
         {1, 2, 3},
         "WARNING: contig c1 has 3 BQ values for 2 unpadded bases\n"},
        {"ValuesOverSeveralLines", OneContig("A*\nCG", " 1\n 2 3", 4), "A*CG", {1, 0, 2, 3}, ""},
        {"TokensAsStrtolReadsThem",
         OneContig("ACGT", "x 12abc +5 -3", 4),
         "ACGT",
         {0, 12, 5, -3},
         ""},
        {"IndentedBQEndsTheConsensus",
         "AS 1 0\n\nCO c1 4 0 0 U\nACGT\n  BQ\n9 9 9 9\n\nAF r1 U 1\n",
         "ACGT",
         {9, 9, 9, 9},
         "WARNING: contig c1 has an AF line for r1 but no such read\n"},
        {"CarriageReturnBeforeTheNewlineEndsTheLine",
         "AS 1 0\r\n\r\nCO c1 4 0 0 U\r\nACGT\r\nBQ\r\n9 9 9 9\r\n\r\nAF r1 U 1\r",
         "ACGT",
         {9, 9, 9, 9},
         "WARNING: contig c1 has an AF line for r1 but no such read\n"},
        {"CarriageReturnInsideALineIsNoWhitespace",
         "AS 1 0\n\nCO c1 4 0 0 U\nACGT\nBQ\r \n\nBQ\n9 9 9 9\n\nAF r1 U 1\n",
         "ACGTBQ\r ",
         {9, 9, 9, 9},
         "WARNING: PaddedBases = 4 C.mConsensus.size=8\n"
         "WARNING: contig c1 holds 8 padded bases; its CO line says 4\n"
         "WARNING: contig c1 has 4 BQ values for 8 unpadded bases\n"
         "WARNING: contig c1 has an AF line for r1 but no such read\n"},
        {"CountDiffersFromConsensus",
         OneContig("ACGT", "1 2 3 4", 6),
         "ACGT",
         {1, 2, 3, 4},
         "WARNING: PaddedBases = 6 C.mConsensus.size=4\n"
         "WARNING: contig c1 holds 4 padded bases; its CO line says 6\n"},
    };
    // In CarriageReturnInsideALineIsNoWhitespace the line "BQ\r " is no BQ record, so it is joined
    // to the consensus, giving 8 padded bases against the CO line's 4, and the later BQ line
    // supplies the 4 values; there and in CountDiffersFromConsensus the same length mismatch is
    // written as two messages.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AceFile ace;
        EXPECT_EQ(ReadAceText(ace, row.text), row.messages);
        ASSERT_EQ(ace.mContigs.size(), 1u);
        EXPECT_EQ(BasesOf(ace.mContigs[0]), row.consensus);
        EXPECT_EQ(ace.mContigs[0].mQuality.mValues, row.values);
    }
}

// Starts from an AceFile whose contig already holds three base segments, to show that a BS section
// replaces them rather than adding to them.
TEST(AceFileRead, PlacementsAndSegments)
{
    AceFile ace;
    ace.mContigs.resize(1);
    ace.mContigs[0].mBaseSegments.resize(3);
    // Extra blanks in the AS line still parse; "AF r2" has neither letter nor start and gets '\0'
    // and 0; "Ux" gives its first letter 'U' and the words after the start are ignored; the extra
    // word of the BS line is ignored too.
    const std::string text = "AS  1   2  \n\nCO c1 4 3 1 U\nACGT\n\nBQ\n1 1 1 1\n\n"
                             "AF r1 C -5\nAF r2\nAF r3 Ux 12 more 7\n"
                             "BS 1 4 r1 extra\n\nRD r1 1 0 0\nA\n\nDS \nRD r2 1 0 0\nC\n\nDS\n"
                             "RD r3 1 0 0\nG\n\n";
    // No message is expected although the AS line counts 2 reads and 3 RD records follow: the test
    // expects the AS read count to be stored but not checked.
    EXPECT_EQ(ReadAceText(ace, text), "");
    const Contig& c = ace.mContigs[0];
    EXPECT_EQ(ace.mNumReads, 2);
    EXPECT_EQ(c.mAlignDir, (std::vector<char>{'C', '\0', 'U'}));
    EXPECT_EQ(c.mAlignStart, (std::vector<int>{-5, 0, 12}));
    ASSERT_EQ(c.mBaseSegments.size(), 1u);
    EXPECT_EQ(c.mBaseSegments[0].mStart, 1);
    EXPECT_EQ(c.mBaseSegments[0].mEnd, 4);
    EXPECT_EQ(c.mBaseSegments[0].mReadName, "r1");
    ASSERT_EQ(c.mReads.mSeqs.size(), 3u);
    // "DS " leaves an empty description, while a bare "DS" line has no space and keeps the whole
    // line as its text; r3 has no DS line at all.
    EXPECT_EQ(c.mReads.mSeqs[0].mDescription, "");
    EXPECT_EQ(c.mReads.mSeqs[1].mDescription, "DS");
}

// Fixes how a description is cut from its DS line; LiteralAceReader takes the text after the first
// space, or the whole line when it has none.
TEST(AceFileRead, DescriptionText)
{
    struct Row
    {
        const char* line;
        const char* description;
    };
    // Worked with that rule: "DS\tx y" gives "y", since the tab is no space; "  DS a  b" gives "
    // DS a  b", since the first space is the line's first character; "DS  two" keeps the second
    // space, giving " two".
    const Row rows[] = {
        {"DS CHROMAT_FILE: r1 TIME: x", "CHROMAT_FILE: r1 TIME: x"},
        {"DS", "DS"},
        {"DS ", ""},
        {"DS\tx y", "y"},
        {"DS\tx", "DS\tx"},
        {"  DS a  b", " DS a  b"},
        {"DS  two", " two"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.line);
        AceFile ace;
        const std::string text = "AS 1 1\n\nCO c 1 1 1 U\nA\n\nBQ\n1\n\nAF r U 1\nBS 1 1 r\n\n"
                                 "RD r 1 0 0\nA\n\n" +
                                 std::string(row.line) + "\n";
        EXPECT_EQ(ReadAceText(ace, text), "");
        ASSERT_EQ(ace.mContigs[0].mReads.mSeqs.size(), 1u);
        EXPECT_EQ(ace.mContigs[0].mReads.mSeqs[0].mDescription, row.description);
    }
}

// Each row gives the messages on counts that disagree, and the file is expected to be consistent
// exactly when it reads without a message.
TEST(AceFileRead, CountMismatchesAreReported)
{
    struct Row
    {
        const char* name;
        std::string text;
        const char* messages;
        size_t contigs;
    };
    // c1's CO line announces 5 reads, four RD records follow and only r1 has an AF line, so three
    // reads are told as having no start and then the read count 4 against 5.
    const std::string contig = "CO c1 1 5 0 U\nA\n\nBQ\n1\n\nAF r1 U 1\nBS 1 1 r1\n\n"
                               "RD r1 1 0 0\nA\n\nDS a\nRD r2 1 0 0\nA\n\nDS b\n"
                               "RD r3 1 0 0\nA\n\nDS c\nRD r4 1 0 0\nA\n\nDS d\n\n";
    const std::string good = "CO c2 1 1 0 U\nA\n\nBQ\n1\n\nAF r1 U 1\nBS 1 1 r1\n\n"
                             "RD r1 1 0 0\nA\n\nDS a\n\n";
    // In FewerContigsThanTheASLine two contigs named c2 both hold r1, which is told after the
    // contig count; the AS line's 3 sizes the contigs to three although only two are filled. A
    // negative AS count gives no contig slot, and empty input gives no message at all.
    const Row rows[] = {
        {"FewerReadsThanTheCOLine", "AS 1 4\n\n" + contig,
         "WARNING: read r2 of contig c1 has no AF line; it has no start\n"
         "WARNING: read r3 of contig c1 has no AF line; it has no start\n"
         "WARNING: read r4 of contig c1 has no AF line; it has no start\n"
         "INCONSISTENT CONTIG READS: c1 Reads seen=4  reads reported=5\n",
         1},
        {"FewerContigsThanTheASLine", "AS 3 2\n\n" + good + good,
         "INCONSISTENT ACE FILE: Contigs seen = 2 contigs reported=3\n"
         "WARNING: read r1 stands in contig c2 and in contig c2\n",
         3},
        {"NegativeContigCount", "AS -2 0\n\n",
         "INCONSISTENT ACE FILE: Contigs seen = 0 contigs "
         "reported=-2\n",
         0},
        {"EmptyInput", "", "", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AceFile ace;
        EXPECT_EQ(ReadAceText(ace, row.text), row.messages);
        EXPECT_EQ(ace.mIsConsistent, std::string(row.messages).empty());
        EXPECT_EQ(ace.mContigs.size(), row.contigs);
    }
    // A slot that no CO record fills keeps the values of a new contig.
    AceFile ace;
    ReadAceText(ace, "AS 3 2\n\n" + good + good);
    EXPECT_EQ(ace.mContigs[2].mName, "");
    EXPECT_EQ(ace.mContigs[2].mViewWidth, 100);
    EXPECT_EQ(ace.mContigs[1].mName, "c2");
}

TEST(AceFileRead, KeywordsInsideOtherTextStartNoRecord)
{
    // A line that holds a keyword without it being its first word is passed over: the search
    // for the BQ section goes on to the next contig, which is read whole.
    AceFile ace;
    // "xBQy" has BQ only inside a word, so it is no record: the BQ search of c1 reaches the CO
    // line of c2, which ends c1 without qualities and starts c2 on that same line.
    const std::string text = "AS 2 0\n\nCO c1 1 0 0 U\nA\n\nxBQy\n\nCO c2 1 0 0 U\nC\n\nBQ\n5\n\n";
    EXPECT_EQ(ReadAceText(ace, text), "WARNING: contig c1 has no BQ section\n");
    EXPECT_EQ(BasesOf(ace.mContigs[0]), "A");
    EXPECT_TRUE(ace.mContigs[0].mQuality.mValues.empty());
    EXPECT_EQ(BasesOf(ace.mContigs[1]), "C");
    EXPECT_EQ(ace.mContigs[1].mQuality.mValues, (std::vector<int>{5}));

    // A contig whose CO line is missing: its sections are skipped and told, and a tag line that
    // begins with the letters CO starts no contig.
    AceFile comment;
    // Before the first CO line the stray BQ, AF, BS, RD and DS lines are told once as one stretch,
    // the RD line also naming its read; "COMMENT{" is a word other than CO, so c2 is the only
    // contig read, lands in the first slot, and the second slot stays empty, giving one contig
    // seen against two.
    EXPECT_EQ(ReadAceText(comment, "AS 2 1\n\nA\n\nBQ\n9\n\nAF r1 U 1\nBS 1 1 r1\n\n"
                                   "RD r1 1 0 0\nA\n\nDS x\n\nCT{\nc1 comment consed 1 1 0\n"
                                   "COMMENT{\nby hand\nC}\n}\n\nCO c2 1 0 0 U\nC\n\nBQ\n5\n"),
              "WARNING: BQ line after the AS line stands in no contig (its CO line is missing); "
              "skipped to the next CO line\n"
              "WARNING: read r1 stands in no contig; not read\n"
              "INCONSISTENT ACE FILE: Contigs seen = 1 contigs reported=2\n");
    EXPECT_FALSE(comment.mIsConsistent);
    EXPECT_EQ(comment.mContigs[0].mName, "c2");
    EXPECT_EQ(comment.mContigs[1].mName, "");
}

// Checks the two line searches of ParseUtils directly: FindTokenPlusWS takes a non-empty current
// line as it is, else reads on to a line carrying the token, while FindToken at the end of input
// fails and leaves the line empty.
TEST(AceFileRead, SearchFunctions)
{
    std::istringstream in("one\ntwo BQ\nthree\n");
    std::string line = "has BQx";
    // "has BQx" would not pass the whitespace rule, yet it is accepted because it is the current
    // line.
    EXPECT_TRUE(FindTokenPlusWS(in, "BQ", line)); // the current line is taken as it is
    EXPECT_EQ(line, "has BQx");
    line.clear();
    EXPECT_TRUE(FindTokenPlusWS(in, "BQ", line));
    EXPECT_EQ(line, "two BQ");
    EXPECT_FALSE(FindToken(in, "QQ", line));
    EXPECT_EQ(line, "");

    std::istringstream strays("a\nxAFz\nAF\n");
    line.clear();
    testing::internal::CaptureStderr();
    // FindToken matches the token inside a word ("xAFz") and writes nothing to standard error.
    EXPECT_TRUE(FindToken(strays, "AF", line));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(line, "xAFz");
}

// Contigs beyond the AS line's count are added and read whole; each is told once its name is
// known, and the count mismatch is told at the end.
TEST(AceFileRead, ContigsPastTheASCountAreRead)
{
    // Each contig holds one base, one quality value and one read named after the contig, so the
    // three differ only in their names.
    const auto contig = [](const std::string& name) {
        return "CO " + name + " 1 1 1 U\nA\n\nBQ\n1\n\nAF r" + name + " U 1\nBS 1 1 r" + name +
               "\n\nRD r" + name + " 1 0 0\nA\n\nDS x\n\n";
    };
    struct Row
    {
        const char* name;
        std::string first;
        const char* messages;
    };
    // With the count -1, or with no AS line, which counts as 0, every contig is past the count;
    // with 2 only c3 is.
    const Row rows[] = {
        {"CountTooLow", "AS 2 3\n",
         "WARNING: contig c3 is past the 2 contigs of the AS line; read all the same\n"
         "INCONSISTENT ACE FILE: Contigs seen = 3 contigs reported=2\n"},
        {"NegativeCount", "AS -1 3\n",
         "WARNING: contig c1 is past the -1 contigs of the AS line; read all the same\n"
         "WARNING: contig c2 is past the -1 contigs of the AS line; read all the same\n"
         "WARNING: contig c3 is past the -1 contigs of the AS line; read all the same\n"
         "INCONSISTENT ACE FILE: Contigs seen = 3 contigs reported=-1\n"},
        // The first line is the first contig's: the file counts nothing.
        {"NoASLine", "",
         "WARNING: contig c1 is past the 0 contigs of the AS line; read all the same\n"
         "WARNING: contig c2 is past the 0 contigs of the AS line; read all the same\n"
         "WARNING: contig c3 is past the 0 contigs of the AS line; read all the same\n"
         "INCONSISTENT ACE FILE: Contigs seen = 3 contigs reported=0\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AceFile ace;
        EXPECT_EQ(ReadAceText(ace, row.first + contig("c1") + contig("c2") + contig("c3")),
                  row.messages);
        // Every row carries at least the contig count message, so no file here is consistent.
        EXPECT_FALSE(ace.mIsConsistent);
        ASSERT_EQ(ace.mContigs.size(), 3u);
        for (int k = 0; k < 3; ++k)
        {
            const Contig& c = ace.mContigs[k];
            const std::string name = "c" + std::to_string(k + 1);
            EXPECT_EQ(c.mName, name);
            EXPECT_EQ(BasesOf(c), "A");
            ASSERT_EQ(c.mReads.mSeqs.size(), 1u);
            EXPECT_EQ(c.mReads.mSeqs[0].mName, "r" + name);
            EXPECT_EQ(c.mAlignStart, std::vector<int>{1});
            EXPECT_EQ(c.mBaseSegments.size(), 1u);
        }
    }
}

TEST(AceFileRead, ACORecordOnTheLastLineStartsAContig)
{
    // The last line, without a newline after it, is a CO record: its contig is read (empty),
    // whatever section came before it.
    const char* const told = "WARNING: PaddedBases = 2 C.mConsensus.size=0\n"
                             "WARNING: contig d holds 0 padded bases; its CO line says 2\n"
                             "WARNING: contig d has no BQ section\n"
                             "INCONSISTENT ACE FILE: Contigs seen = 1 contigs reported=2\n";
    // Contig c has the two bases AC, one quality line and announces one read; d's CO line is the
    // last line and no consensus line follows, so d holds 0 bases against its 2, has no BQ section
    // and is not counted as seen, giving 1 contig seen against 2.
    const std::string head = "AS 2 1\n\nCO c 2 1 1 U\nAC\n\nBQ\n1 1\n";
    const std::string read = "\nAF r U 1\nBS 1 2 r\n\nRD r 2 0 0\nAC\n\nDS x\n";
    // What comes before the last CO line is a blank line, c's read sections, or those plus an RT
    // tag, so that line follows a BQ section, an RD section or a tag.
    for (const std::string& before : {std::string("\n"), read, read + "RT{\nr a b 1 2 3\n}\n"})
    {
        SCOPED_TRACE(before);
        AceFile ace;
        // Only when no read section comes before d does c hold 0 reads against its CO line's 1;
        // that message goes just before the final contig count message, found by rfind.
        const std::string reads = before == "\n" ? "INCONSISTENT CONTIG READS: c Reads seen=0  "
                                                   "reads reported=1\n"
                                                 : "";
        const std::string messages = ReadAceText(ace, head + before + "CO d 2 0 0 U");
        EXPECT_EQ(messages,
                  std::string(told).insert(std::string(told).rfind("INCONSISTENT"), reads));
        ASSERT_EQ(ace.mContigs.size(), 2u);
        EXPECT_EQ(ace.mContigs[1].mName, "d");
        // c keeps its read whenever its RD section came before the last CO line.
        EXPECT_EQ(ace.mContigs[0].mReads.mSeqs.size(), before == "\n" ? 0u : 1u);
    }
}

// A contig count of INT_MAX is expected to make the reader fail to allocate the slots, yet keep
// the one contig it reads and go on to report the count mismatch.
TEST(AceFileRead, UnallocatableContigCountKeepsTheContigsRead)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer stops oversized allocations itself";
#else
    // In a process of its own, which ends with status 0 when the contig was read.
    EXPECT_EXIT(
        {
            AceFile ace;
            std::istringstream in("AS 2147483647 1\n\nCO c 1 1 1 U\nA\n\nBQ\n1\n\n"
                                  "AF r U 1\nBS 1 1 r\n\nRD r 1 0 0\nA\n\nDS x\n");
            ace.Read(in);
            const bool read = ace.mContigs.size() == 1 && ace.mContigs[0].mName == "c" &&
                              ace.mContigs[0].mReads.mSeqs.size() == 1 && !ace.mIsConsistent;
            exit(read ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "^WARNING: Unable to allocate contigs=2147483647; only the contigs read are kept\n"
        "INCONSISTENT ACE FILE: Contigs seen = 1 contigs reported=2147483647\n$");
#endif
}

// The CO lines announce 0 segments and no BS lines follow; as in LiteralAceReader, the BS search
// meets the RD record first, finds the section absent and leaves that line for the RD search.
TEST(AceFileRead, ContigsWithoutBaseSegments)
{
    // Assemblers that write no BS lines: each contig is read whole, the next one too.
    const std::string text = "AS 2 3\n\nCO c1 4 2 0 U\nACGT\n\nBQ\n1 2 3 4\n\n"
                             "AF r1 U 1\nAF r2 C 2\n\nRD r1 2 0 0\nAC\n\nQA 1 2 1 2\nDS a\n\n"
                             "RD r2 3 0 0\nCGT\n\nQA 1 3 1 3\nDS b\n\n"
                             "CO c2 2 1 0 U\nGG\n\nBQ\n5 6\n\nAF r3 U 1\n"
                             "RD r3 2 0 0\nGG\n\nDS c\n";
    AceFile ace;
    EXPECT_EQ(ReadAceText(ace, text), "");
    ASSERT_EQ(ace.mContigs.size(), 2u);
    const Contig& c = ace.mContigs[0];
    // A contig without BS lines keeps no base segment.
    EXPECT_TRUE(c.mBaseSegments.empty());
    ASSERT_EQ(c.mReads.mSeqs.size(), 2u);
    EXPECT_EQ(BasesOf(c.mReads.mSeqs[1]), "CGT");
    EXPECT_EQ(c.mReads.mSeqs[1].mDescription, "b");
    EXPECT_EQ(c.mQALines.size(), 2u);
    const Contig& d = ace.mContigs[1];
    EXPECT_EQ(d.mName, "c2");
    EXPECT_EQ(d.mQuality.mValues, (std::vector<int>{5, 6}));
    ASSERT_EQ(d.mReads.mSeqs.size(), 1u);
    EXPECT_EQ(d.mReads.mSeqs[0].mName, "r3");
    EXPECT_EQ(d.mAlignStart, (std::vector<int>{1}));
    EXPECT_TRUE(ace.mIsConsistent);

    // The read section may follow the AF lines at once, with a name that holds "BS".
    AceFile direct;
    // The name BSr holds BS, but the line's first word is AF, so no BS record starts; the RD line
    // right after the AF line, with no blank line between, opens the read section.
    EXPECT_EQ(ReadAceText(direct, "AS 1 1\n\nCO c 2 1 0 U\nAC\n\nBQ\n1 2\n\nAF BSr U 1\n"
                                  "RD BSr 2 0 0\nAC\n\nDS TEMPLATE: t\n"),
              "");
    ASSERT_EQ(direct.mContigs[0].mReads.mSeqs.size(), 1u);
    EXPECT_EQ(direct.mContigs[0].mReads.mSeqs[0].mName, "BSr");
    EXPECT_TRUE(direct.mContigs[0].mBaseSegments.empty());
}

TEST(AceFileRead, ReadsWithoutDescriptionGetTheirOwnSlots)
{
    // Worked: r1 has no DS line, so when RD r2 comes r1 keeps slot 0 and r2 takes slot 1; r2's DS
    // line fills slot 1 and moves on to slot 2; the second DS line finds no read in slot 2 and is
    // dropped; r3 takes slot 2 with its own DS line, and r4 ends the file without one.
    const std::string text = "AS 1 4\n\nCO c1 4 4 1 U\nACGT\n\nBQ\n1 2 3 4\n\n"
                             "AF r1 U 1\nAF r2 U 1\nAF r3 U 1\nAF r4 U 1\nBS 1 4 r1\n\n"
                             "RD r1 2 0 0\nAC\n\nRD r2 2 0 0\nGT\n\n"
                             "DS TEMPLATE: t2 DIRECTION: rev\nDS TEMPLATE: extra\n"
                             "RD r3 1 0 0\nA\n\nDS TEMPLATE: t3\nRD r4 1 0 0\nT\n\n";
    AceFile ace;
    EXPECT_EQ(ReadAceText(ace, text), "");
    const Contig& c = ace.mContigs[0];
    ASSERT_EQ(c.mReads.mSeqs.size(), 4u);
    const char* names[] = {"r1", "r2", "r3", "r4"};
    const char* bases[] = {"AC", "GT", "A", "T"};
    const char* texts[] = {"", "TEMPLATE: t2 DIRECTION: rev", "TEMPLATE: t3", ""};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.mReads.mSeqs[i].mName, names[i]);
        EXPECT_EQ(BasesOf(c.mReads.mSeqs[i]), bases[i]);
        EXPECT_EQ(c.mReads.mSeqs[i].mDescription, texts[i]);
    }
    // The extra DS line records nothing; the reads without DS lines record no template.
    EXPECT_EQ(c.mTemplateReadMap.size(), 2u);
    EXPECT_EQ(c.mTemplateReadMap.find("t2")->second, 1);
    EXPECT_EQ(c.mTemplateReadMap.find("t3")->second, 2);
    EXPECT_FALSE(c.mTemplateReadMap.contains("extra"));
    EXPECT_EQ(c.mReadDirectionMap.size(), 2u);
    EXPECT_TRUE(ace.mIsConsistent);
}

TEST(AceFileRead, SectionsAppendToWhatTheContigHeld)
{
    AceFile ace;
    ace.mContigs.resize(1);
    ace.mContigs[0].mQALines.push_back("QA old");
    ace.mContigs[0].mReadFlags.push_back('x');
    // The contig holds a QA line and a flag before reading; the file has no QA line, so nothing is
    // appended to mQALines, and the test expects both old values to be kept.
    const std::string text = "AS 1 1\n\nCO c1 1 1 1 U\nA\n\nBQ\n1\n\nAF r1 U 1\nBS 1 1 r1\n\n"
                             "RD r1 1 0 0\nA\n\nDS TEMPLATE: t";
    EXPECT_EQ(ReadAceText(ace, text), "");
    const Contig& c = ace.mContigs[0];
    EXPECT_EQ(c.mQALines, (std::vector<std::string>{"QA old"}));
    EXPECT_EQ(c.mReadFlags, (std::vector<char>{'x'}));
    // The last line of the input, without its newline, is read too.
    EXPECT_EQ(c.mReads.mSeqs[0].mDescription, "TEMPLATE: t");
    EXPECT_EQ(c.mTemplateReadMap.size(), 1u);
}

// Three contigs each hold x and another name, contig 2 holding x twice, and stale entries are put
// into both kinds of map first.
TEST(AceFileRead, BuildReadHashOrderAndStaleEntries)
{
    AceFile ace;
    ace.mContigs.resize(3);
    const char* names[3][2] = {{"x", "a"}, {"x", "b"}, {"x", "x"}};
    for (int c = 0; c < 3; ++c)
    {
        for (const char* name : names[c])
        {
            Sequence read;
            read.mName = name;
            ace.mContigs[c].mReads.mSeqs.push_back(read);
        }
    }
    ace.mContigs[0].mReadIdxMap["gone"] = 9;
    ace.mReadContigMap.insert("old", 5);
    ace.BuildReadHash();
    // First occurrence first, then the newest back to the second.
    EXPECT_EQ(ValuesOf(ace.mReadContigMap, "x"), (std::vector<int>{0, 2, 2, 1}));
    // The old entry is gone, so the global map is emptied before it is filled; its six entries are
    // one per read, repeated names included.
    EXPECT_FALSE(ace.mReadContigMap.contains("old"));
    EXPECT_EQ(ace.mReadContigMap.size(), 6u);
    // A contig's own map keeps its stale entry, and for a name repeated in one contig the later
    // index wins: x in contig 2 maps to 1.
    EXPECT_EQ(ace.mContigs[0].mReadIdxMap.find("gone")->second, 9);
    EXPECT_EQ(ace.mContigs[2].mReadIdxMap.find("x")->second, 1);
    EXPECT_EQ(ace.mContigs[1].mReadIdxMap.find("b")->second, 1);
}

// Reads the two-contig data file under VELMOR_ASSEMBLY_TEST_DATA, then checks consensus,
// qualities, placements, segments, descriptions, the template reports and both name indexes built
// by BuildReadHash.
TEST(AceFileRead, PhrapShapedFile)
{
    std::ifstream in(std::string(VELMOR_ASSEMBLY_TEST_DATA) + "/phrap-two-contigs.ace");
    ASSERT_TRUE(in.good());
    AceFile ace;
    testing::internal::CaptureStderr();
    ace.Read(in);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ace.BuildReadHash();
    EXPECT_TRUE(ace.mIsConsistent);
    EXPECT_EQ(ace.mNumContigs, 2);
    EXPECT_EQ(ace.mNumReads, 5);
    ASSERT_EQ(ace.mContigs.size(), 2u);

    Contig& c = ace.mContigs[0];
    EXPECT_EQ(BasesOf(c), "TTTCCTCATG*AATTCAAAAccatgtccGTAAT*TAGGCGAAATAGTAAACCATTTTACG");
    ASSERT_EQ(c.mQuality.mValues.size(), 60u);
    // Position 10 of the consensus is its first pad, so its value is 0 and the next base takes 34.
    EXPECT_EQ(c.mQuality.mValues[10], 0);
    EXPECT_EQ(c.mQuality.mValues[11], 34);
    EXPECT_EQ(c.mQuality.mValues[59], 57);
    EXPECT_EQ(c.mAlignStart, (std::vector<int>{-2, 25, 10}));
    EXPECT_EQ(c.mAlignDir, (std::vector<char>{'U', 'C', 'U'}));
    ASSERT_EQ(c.mBaseSegments.size(), 3u);
    EXPECT_EQ(c.mBaseSegments[1].mReadName, "gnl|ti|12345");
    ASSERT_EQ(c.mReads.mSeqs.size(), 3u);
    EXPECT_EQ(c.mReads.mSeqs[2].mName, "gnl|ti|12345");
    EXPECT_EQ(BasesOf(c.mReads.mSeqs[2]), "G*AATTCAAAACCATGTCCGTAAT*TAGGC");
    EXPECT_EQ(c.mQALines.size(), 3u);
    EXPECT_EQ(c.mTemplateReadMap.size(), 2u);
    // The third read has no entry in mReadTemplateMap; the report below lists a single template
    // with its two reads.
    EXPECT_FALSE(c.mReadTemplateMap.contains("gnl|ti|12345"));
    std::ostringstream report;
    c.PrintTemplateInfo(report);
    EXPECT_EQ(report.str(),
              "sample-1 (63)\tsample-1.b1(fwd,U)\t-2\t40\tsample-1.g1(rev,C)\t25\t36\t\n"
              "\nTotal pairs: 1\tAverage insert size: 63\n\n");
    std::vector<TemplateInfo> templates;
    c.GetTemplateInfo(templates);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0].mInsertSize, 3000);
    EXPECT_EQ(templates[0].mIsGood, 1);

    const Contig& d = ace.mContigs[1];
    EXPECT_EQ(d.mName, "Contig2");
    ASSERT_EQ(d.mReads.mSeqs.size(), 2u);
    EXPECT_EQ(d.mReads.mSeqs[1].mDescription,
              "CHROMAT_FILE: sample-2.g1 PHD_FILE: sample-2.g1.phd.1 TIME: Thu Mar  4 10:12:05 "
              "2004 TEMPLATE: sample-2 DIRECTION: rev");
    // BuildReadHash put sample-2.g1 under contig index 1, the second contig.
    EXPECT_EQ(ace.mReadContigMap.find("sample-2.g1")->second, 1);
    EXPECT_EQ(ace.mContigs[0].mReadIdxMap.find("gnl|ti|12345")->second, 2);
}

// Writes contigs in the layout assemblers use, lines of at most width characters.
std::string WriteContigs(const std::vector<Contig>& contigs, size_t width)
{
    // wrap cuts the text into lines of width characters and ends with a blank line: ACGT*AC at
    // width 3 gives ACG, T*A and C, then the blank line.
    const auto wrap = [width](const std::vector<char>& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); i += width)
        {
            out.append(text.begin() + i, text.begin() + std::min(text.size(), i + width));
            out += '\n';
        }
        return out + "\n";
    };
    // The AS line counts every read of all contigs.
    size_t reads = 0;
    for (const Contig& c : contigs)
    {
        reads += c.mReads.mSeqs.size();
    }
    std::string out = "AS " + std::to_string(contigs.size()) + " " + std::to_string(reads) + "\n\n";
    for (const Contig& c : contigs)
    {
        out += "CO " + c.mName + " " + std::to_string(c.mBases.size()) + " " +
               std::to_string(c.mReads.mSeqs.size()) + " " +
               std::to_string(c.mBaseSegments.size()) + " U\n" + wrap(c.mBases) + "BQ\n";
        // Values are taken at padded positions but written only for non-pad bases, so a contig
        // needs a value at each non-pad position, while pads after the last base may lack one.
        for (size_t i = 0, n = 0; i < c.mBases.size(); ++i)
        {
            if (c.mBases[i] != '*')
            {
                // Each value is preceded by a space and every 20th is followed by a newline: 45
                // values make lines of 20, 20 and 5.
                out += " " + std::to_string(c.mQuality.mValues[i]) + (++n % 20 ? "" : "\n");
            }
        }
        out += "\n\n";
        // One AF line per read, taking mAlignDir and mAlignStart at the read's index, so both need
        // one entry per read.
        for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
        {
            out += "AF " + c.mReads.mSeqs[i].mName + " " + c.mAlignDir[i] + " " +
                   std::to_string(c.mAlignStart[i]) + "\n";
        }
        for (const BaseSegment& b : c.mBaseSegments)
        {
            out += "BS " + std::to_string(b.mStart) + " " + std::to_string(b.mEnd) + " " +
                   b.mReadName + "\n";
        }
        out += "\n";
        for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
        {
            const Sequence& r = c.mReads.mSeqs[i];
            // Each RD block takes the QA line at the read's index, so mQALines needs one line per
            // read; the two zeros after the length are written as they are.
            out += "RD " + r.mName + " " + std::to_string(r.mBases.size()) + " 0 0\n" +
                   wrap(r.mBases) + c.mQALines[i] + "\nDS " + r.mDescription + "\n\n";
        }
    }
    return out;
}

// For 25 seeded generators, random contigs are written with a random line width and must read back
// field for field, without a message and consistent.
TEST(AceFileRead, RandomContigsReadBackWhole)
{
    for (unsigned seed = 1; seed <= 25; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // below(n) gives a number from 0 to n - 1.
        const auto below = [&rng](int n) { return static_cast<int>(rng() % unsigned(n)); };
        std::vector<Contig> contigs(1 + below(4));
        for (size_t ci = 0; ci < contigs.size(); ++ci)
        {
            Contig& c = contigs[ci];
            c.mName = "Contig" + std::to_string(ci + 1);
            const int length = 1 + below(300);
            for (int i = 0; i < length; ++i)
            {
                // About one base in eight is a pad, which gets quality 0; the other bases get 0 to
                // 90.
                c.mBases.push_back(below(8) == 0 ? '*' : "ACGTacgtN"[below(9)]);
                c.mQuality.mValues.push_back(c.mBases.back() == '*' ? 0 : below(91));
            }
            const int reads = below(12); // a contig without reads has no AF, BS or RD lines
            for (int r = 0; r < reads; ++r)
            {
                Sequence read;
                read.mName = "read" + std::to_string(ci) + "_" + std::to_string(r) + ".b1";
                const int readLength = 1 + below(180);
                for (int i = 0; i < readLength; ++i)
                {
                    read.mBases.push_back("ACGT*"[below(5)]);
                }
                read.mDescription = "CHROMAT_FILE: " + read.mName;
                if (below(3) != 0)
                {
                    read.mDescription += " TEMPLATE: t" + std::to_string(below(5)) +
                                         " DIRECTION: " + (below(2) ? "fwd" : "rev");
                }
                c.mReads.mSeqs.push_back(read);
                // Starts run from -30 to length + 9, so reads may stick out on both sides of the
                // consensus.
                c.mAlignStart.push_back(below(length + 40) - 30);
                c.mAlignDir.push_back(below(2) ? 'U' : 'C');
                c.mQALines.push_back("QA 1 " + std::to_string(readLength) + " 1 " +
                                     std::to_string(readLength));
            }
            // Segments tile the consensus from column 1 to its end without gaps, each 1 to 60
            // columns long and naming a random read; a contig without reads gets none.
            for (int start = 1; start <= length && reads > 0;)
            {
                const int end = std::min(length, start + below(60));
                c.mBaseSegments.push_back({start, end, c.mReads.mSeqs[below(reads)].mName});
                start = end + 1;
            }
        }
        // The BQ section has no value for pads after the last base.
        for (Contig& c : contigs)
        {
            size_t keep = c.mBases.size();
            while (keep > 0 && c.mBases[keep - 1] == '*')
            {
                --keep;
            }
            c.mQuality.mValues.resize(keep);
        }

        AceFile ace;
        // The width, 1 to 60, varies where consensus and read lines are cut.
        const std::string text = WriteContigs(contigs, 1 + below(60));
        EXPECT_EQ(ReadAceText(ace, text), "");
        ASSERT_EQ(ace.mContigs.size(), contigs.size());
        EXPECT_TRUE(ace.mIsConsistent);
        for (size_t ci = 0; ci < contigs.size(); ++ci)
        {
            const Contig& want = contigs[ci];
            Contig& got = ace.mContigs[ci];
            EXPECT_EQ(got.mName, want.mName);
            EXPECT_EQ(got.mBases, want.mBases);
            EXPECT_EQ(got.mNumPaddedBases, static_cast<int>(want.mBases.size()));
            EXPECT_EQ(got.mQuality.mValues, want.mQuality.mValues);
            EXPECT_EQ(got.mAlignStart, want.mAlignStart);
            EXPECT_EQ(got.mAlignDir, want.mAlignDir);
            EXPECT_EQ(got.mQALines, want.mQALines);
            ASSERT_EQ(got.mBaseSegments.size(), want.mBaseSegments.size());
            for (size_t i = 0; i < want.mBaseSegments.size(); ++i)
            {
                EXPECT_EQ(got.mBaseSegments[i].mStart, want.mBaseSegments[i].mStart);
                EXPECT_EQ(got.mBaseSegments[i].mEnd, want.mBaseSegments[i].mEnd);
                EXPECT_EQ(got.mBaseSegments[i].mReadName, want.mBaseSegments[i].mReadName);
            }
            ASSERT_EQ(got.mReads.mSeqs.size(), want.mReads.mSeqs.size());
            for (size_t i = 0; i < want.mReads.mSeqs.size(); ++i)
            {
                EXPECT_EQ(got.mReads.mSeqs[i].mName, want.mReads.mSeqs[i].mName);
                EXPECT_EQ(got.mReads.mSeqs[i].mBases, want.mReads.mSeqs[i].mBases);
                EXPECT_EQ(got.mReads.mSeqs[i].mDescription, want.mReads.mSeqs[i].mDescription);
            }
            // Reading records the same templates as recording them read by read.
            Contig rebuilt = want;
            rebuilt.RebuildTemplateInfo();
            std::ostringstream expected;
            std::ostringstream actual;
            rebuilt.PrintTemplateInfo(expected);
            got.PrintTemplateInfo(actual);
            EXPECT_EQ(actual.str(), expected.str());
        }
    }
}

// The reader written step by step from the format's description, over the lines held in a
// list, to compare with on noisy files: records are the lines whose first word is a record
// keyword; sections are searched in their order (a record of a later one means the section is
// missing, a CO record or one of an earlier section ends the contig); sequences end at a blank
// line or a record; every RD record takes its own slot and its own QA line; reads and AF lines
// pair by name; the sections of a contig without its CO line are skipped and told.
class LiteralAceReader
{
  public:
    // Reads every line with GetLine before any parsing; a line read without failure that ends with
    // a carriage return loses it, and the loop stops once the stream reports end of input or
    // failure, after keeping that last line.
    LiteralAceReader(std::istream& in, AceFile& ace) : mAce(ace)
    {
        // The lines as the line reader delivers them, the empty remainder after a last newline
        // included; a carriage return that ends a line is no part of it.
        for (;;)
        {
            std::string line;
            GetLine(in, line);
            if (!in.fail() && !line.empty() && line.back() == '\r')
            {
                line.pop_back();
            }
            mLines.push_back(line);
            if (in.eof() || in.fail())
            {
                break;
            }
        }
    }

    // Reads the lines into the assembly; returns the messages.
    std::string Read()
    {
        // Every Tell clears the flag, so it stays true only for a file that raises no message,
        // apart from the name warnings at the end.
        mAce.mIsConsistent = true;
        Next();
        // A first line that is a CO record is no AS line: no counts, and the line is a contig's.
        const bool counted = RecordOf(mLine) != "CO";
        int next = 0;
        // The two counts come from the AS line by GetNextInteger; a negative contig count gives no
        // slots instead of a negative size.
        mAce.mNumContigs = counted ? GetNextInteger(mLine, 0, next) : 0;
        mAce.mNumReads = counted ? GetNextInteger(mLine, next, next) : 0;
        mAce.mContigs.resize(static_cast<size_t>(std::max(0, mAce.mNumContigs)));
        int c = 0;
        // Clearing the AS line keeps SearchContig from looking at it again; when the first line is
        // a CO record it stays current for the first contig.
        if (counted)
        {
            mLine.clear();
        }
        // Each pass reads one contig into slot c; a continue jumps to the loop condition, which
        // then ends the loop, since SearchContig fails only at the end of the lines on a line that
        // is no CO record.
        do
        {
            if (!SearchContig(c))
            {
                continue;
            }
            // A contig past the AS line's count is added, and told once its name is read.
            if (static_cast<size_t>(c) >= mAce.mContigs.size())
            {
                mAce.mContigs.resize(static_cast<size_t>(c) + 1);
            }
            Contig& k = mAce.mContigs.at(static_cast<size_t>(c));
            // A slot at or past the AS line's count, any slot for a count of -1, makes ParseCO
            // tell the contig as past the count.
            ParseCO(k, c >= mAce.mNumContigs);
            int found = Search(1);
            if (found == kFound)
            {
                ParseBQ(k);
            }
            else
            {
                k.mQuality.mValues.clear();
                Tell("WARNING: contig " + k.mName + " has no BQ section");
            }
            mNames.clear();
            // The later sections are searched in the order AF, BS, RD; an absent section leaves
            // its record line current for the next search, while kEnd (a CO record, an earlier
            // section's record or the end of the lines) stops the contig, and a BQ search that
            // ended skips them all.
            for (int rank = 2; rank <= 4 && found != kEnd; ++rank)
            {
                found = Search(rank);
                if (found == kFound && rank == 2)
                {
                    ParseAF(k);
                }
                else if (found == kFound && rank == 3)
                {
                    ParseBS(k);
                }
                else if (found == kFound)
                {
                    ParseRD(k);
                }
            }
            // Pair reorders the AF data to follow the reads, so it must come after the RD section.
            Pair(k);
            ++c;
            // A CO record on the last line still starts a contig.
        } while (!Ended() || RecordOf(mLine) == "CO");
        // A contig counts as seen only when its consensus has bases, so empty slots and a CO line
        // without consensus lines are not counted.
        int seen = 0;
        for (const Contig& k : mAce.mContigs)
        {
            seen += k.mBases.empty() ? 0 : 1;
            if (static_cast<int>(k.mReads.mSeqs.size()) != k.mNumReads)
            {
                Tell("INCONSISTENT CONTIG READS: " + k.mName +
                     " Reads seen=" + std::to_string(k.mReads.mSeqs.size()) +
                     "  reads reported=" + std::to_string(k.mNumReads));
            }
        }
        if (seen != mAce.mNumContigs)
        {
            Tell("INCONSISTENT ACE FILE: Contigs seen = " + std::to_string(seen) +
                 " contigs reported=" + std::to_string(mAce.mNumContigs));
        }
        // The warnings on repeated read names below go into the messages but leave the flag as it
        // was before them.
        const bool consistent = mAce.mIsConsistent;
        for (size_t a = 0; a < mAce.mContigs.size(); ++a)
        {
            const std::vector<Sequence>& reads = mAce.mContigs[a].mReads.mSeqs;
            for (size_t i = 0; i < reads.size(); ++i)
            {
                // For read i of contig a, FirstContigOf looks at the reads before it in this and
                // earlier contigs; a name first met in an earlier contig names both contigs, and
                // one met earlier in contig a tells that the contig holds it twice.
                const size_t first = FirstContigOf(reads[i].mName, a, i);
                if (first == a && !IsFirstIn(a, i))
                {
                    Tell("WARNING: contig " + mAce.mContigs[a].mName + " holds two reads named " +
                         reads[i].mName);
                }
                else if (first != a)
                {
                    Tell("WARNING: read " + reads[i].mName + " stands in contig " +
                         mAce.mContigs[first].mName + " and in contig " + mAce.mContigs[a].mName);
                }
            }
        }
        mAce.mIsConsistent = consistent;
        return mErr;
    }

  private:
    // What Search returns: the section's record was found, a later section's record came first, or
    // the contig ended.
    static constexpr int kFound = 0, kAbsent = 1, kEnd = 2;

    // Past the last line Next gives an empty line yet still moves mAt on, so Ended stays true.
    void Next()
    {
        mLine = mAt < mLines.size() ? mLines[mAt] : std::string();
        ++mAt;
    }
    bool Ended() const { return mAt >= mLines.size(); }
    // Every message ends with a newline and clears mIsConsistent.
    void Tell(const std::string& message)
    {
        mErr += message + "\n";
        mAce.mIsConsistent = false;
    }
    // The record keyword that is the first word of the line, "" when none; "{" for a tag.
    static std::string RecordOf(const std::string& line)
    {
        // Words are separated by spaces, tabs and newlines; a carriage return is part of one.
        const size_t at = line.find_first_not_of(" \t");
        // Worked: "  BQ" gives BQ, "BQ\r" and "xBQy" give "", "RT{" gives "{", and a line of only
        // blanks gives "".
        if (at == std::string::npos)
        {
            return "";
        }
        const size_t end = line.find_first_of(" \t\n", at);
        const std::string first = line.substr(at, end == std::string::npos ? end : end - at);
        for (const char* k : {"CO", "BQ", "AF", "BS", "RD", "QA", "DS", "AS"})
        {
            if (first == k)
            {
                return k;
            }
        }
        return first == "RT{" || first == "CT{" || first == "WA{" ? "{" : "";
    }
    // BQ ranks 1 through RD 4 and other records 0, so Search can compare a record's place in the
    // section order with the one it looks for.
    static int Rank(const std::string& record)
    {
        const std::string order[] = {"BQ", "AF", "BS", "RD"};
        for (int r = 0; r < 4; ++r)
        {
            if (record == order[r])
            {
                return r + 1;
            }
        }
        return 0;
    }
    // True for an empty line or one of only spaces, tabs and newlines; a carriage return makes a
    // line non-blank.
    static bool Blank(const std::string& line)
    {
        return line.find_first_not_of(" \t\n") == std::string::npos;
    }
    // The text after the record keyword.
    static int Fields(const std::string& line)
    {
        // The index just past a two-letter keyword after any leading blanks: "  DS a" gives 4.
        return static_cast<int>(line.find_first_not_of(" \t")) + 2;
    }
    // A blank line and most records end a sequence; lines without a record, and bare RD, BS or AS
    // lines, are joined as bases. A bare DS line is joined too while at least two announced bases
    // are missing: with 5 announced and 2 held it is joined, with 4 held it ends the sequence.
    static bool EndsSequence(const std::string& line, size_t held, long long announced)
    {
        if (Blank(line))
        {
            return true;
        }
        if (RecordOf(line).empty() || line == "RD" || line == "BS" || line == "AS")
        {
            return false;
        }
        return !(line == "DS" && announced - static_cast<long long>(held) >= 2);
    }
    // Gathers the lines of a sequence; true when the current line ended it.
    bool Gather(Sequence& s, long long announced)
    {
        // Lines are appended to s until one ends the sequence, and that line stays current; false
        // means the lines ran out first, the last line having been joined.
        for (;;)
        {
            Next();
            if (EndsSequence(mLine, s.mBases.size(), announced))
            {
                return true;
            }
            s.ConcatenateString(mLine);
            if (Ended())
            {
                return false;
            }
        }
    }
    // Looks first at the current line, then on; returns true with the CO line current, or false at
    // the end. Section, QA and DS records met before it are told once per call as a stretch, each
    // RD among them also naming its read, which is dropped.
    bool SearchContig(int c)
    {
        bool stretch = false;
        for (bool first = true;; first = false)
        {
            if (!first)
            {
                if (Ended())
                {
                    return false;
                }
                Next();
            }
            const std::string r = RecordOf(mLine);
            if (r == "CO")
            {
                return true;
            }
            if (Rank(r) != 0 || r == "QA" || r == "DS")
            {
                if (!stretch)
                {
                    Tell("WARNING: " + r + " line after " +
                         (c > 0 ? "contig " + mAce.mContigs[c - 1].mName
                                : std::string("the AS line")) +
                         " stands in no contig (its CO line is missing); skipped to the next CO "
                         "line");
                    stretch = true;
                }
                if (r == "RD")
                {
                    int next = 0;
                    Tell("WARNING: read " + GetNextWSDelimitedString(mLine, Fields(mLine), next) +
                         " stands in no contig; not read");
                }
            }
        }
    }
    // Worked: Search(3) for BS meeting an RD line returns kAbsent with RD current; Search(2)
    // meeting a BQ line returns kEnd; a CO line always returns kEnd; QA, DS, tag and other lines
    // are passed over.
    int Search(int rank)
    {
        for (bool first = true;; first = false)
        {
            if (!first)
            {
                if (Ended())
                {
                    return kEnd;
                }
                Next();
            }
            const std::string r = RecordOf(mLine);
            if (r == "CO" || (Rank(r) != 0 && Rank(r) < rank))
            {
                return kEnd;
            }
            if (Rank(r) == rank)
            {
                return kFound;
            }
            if (Rank(r) > rank)
            {
                return kAbsent;
            }
        }
    }
    void ParseCO(Contig& k, bool pastTheCount)
    {
        // Only bases, reads, starts and letters are cleared; QA lines and the template maps are
        // left for the RD section to add to, and segments are replaced only when BS lines come.
        k.mBases.clear();
        k.mReads.mSeqs.clear();
        k.mAlignStart.clear();
        k.mAlignDir.clear();
        int next = 0;
        k.mName = GetNextWSDelimitedString(mLine, Fields(mLine), next);
        k.mNumPaddedBases = GetNextInteger(mLine, next, next);
        k.mNumReads = GetNextInteger(mLine, next, next);
        k.mNumBaseSeqs = GetNextInteger(mLine, next, next);
        if (pastTheCount)
        {
            Tell("WARNING: contig " + k.mName + " is past the " + std::to_string(mAce.mNumContigs) +
                 " contigs of the AS line; read all the same");
        }
        // The CO line's padded count is the announced length, so a bare DS line right after too
        // few consensus bases is joined to them.
        Gather(k, k.mNumPaddedBases);
        if (k.mNumPaddedBases != static_cast<int>(k.mBases.size()))
        {
            // The first message is written without Tell; the Tell right after it clears the flag
            // for both.
            mErr += "WARNING: PaddedBases = " + std::to_string(k.mNumPaddedBases) +
                    " C.mConsensus.size=" + std::to_string(k.mBases.size()) + "\n";
            Tell("WARNING: contig " + k.mName + " holds " + std::to_string(k.mBases.size()) +
                 " padded bases; its CO line says " + std::to_string(k.mNumPaddedBases));
        }
    }
    void ParseBQ(Contig& k)
    {
        k.mQuality.mValues.clear();
        size_t p = 0;
        size_t taken = 0;
        bool twice = false;
        for (;;)
        {
            Next();
            // The BQ line written twice: passed over, and told.
            if (!twice && taken == 0 && RecordOf(mLine) == "BQ")
            {
                twice = true;
                if (Ended())
                {
                    break;
                }
                continue;
            }
            // A line without a word that strtol reads a number from ends the values too.
            bool number = false;
            // A line counts as values when some word begins with a digit, after an optional sign:
            // " 12 13 x 14" does, while "x" alone or "+" alone does not.
            for (size_t at = mLine.find_first_not_of(" \t\n"); at != std::string::npos && !number;
                 at = mLine.find_first_not_of(" \t\n", mLine.find_first_of(" \t\n", at)))
            {
                const size_t d = mLine[at] == '+' || mLine[at] == '-' ? at + 1 : at;
                number = d < mLine.size() && isdigit(static_cast<unsigned char>(mLine[d]));
            }
            // A blank line, a record line or a line without a number ends the section, and stays
            // current.
            if (Blank(mLine) || !RecordOf(mLine).empty() || !number)
            {
                break;
            }
            std::vector<int> values;
            GetIntsFromLine(mLine, values);
            for (int v : values)
            {
                // p walks the padded consensus, and before each value the pads it meets get zeros:
                // for A*CG with values 1, 2 and 3 the result is 1, 0, 2, 3. Pads after the last
                // value get nothing.
                while (p < k.mBases.size() && k.mBases[p] == '*')
                {
                    k.mQuality.mValues.push_back(0);
                    ++p;
                }
                k.mQuality.mValues.push_back(v);
                ++p;
                ++taken;
            }
            if (Ended())
            {
                break;
            }
        }
        if (twice)
        {
            Tell("WARNING: contig " + k.mName + " has its BQ line twice");
        }
        // Values taken are counted against unpadded bases; more or fewer values are told but kept.
        const size_t unpadded = static_cast<size_t>(
            std::count_if(k.mBases.begin(), k.mBases.end(), [](char b) { return b != '*'; }));
        if (taken != unpadded)
        {
            Tell("WARNING: contig " + k.mName + " has " + std::to_string(taken) +
                 " BQ values for " + std::to_string(unpadded) + " unpadded bases");
        }
    }
    void ParseAF(Contig& k)
    {
        // Reads the current AF line and each AF line straight after it, pushing the name to mNames
        // and the letter and start to the contig; a missing letter becomes '\0'. The first line
        // that is no AF record stays current.
        for (;;)
        {
            int next = 0;
            mNames.push_back(GetNextWSDelimitedString(mLine, Fields(mLine), next));
            const std::string letter = GetNextWSDelimitedString(mLine, next, next);
            k.mAlignDir.push_back(letter.empty() ? '\0' : letter[0]);
            k.mAlignStart.push_back(GetNextInteger(mLine, next, next));
            if (Ended())
            {
                break;
            }
            Next();
            if (RecordOf(mLine) != "AF")
            {
                break;
            }
        }
    }
    void ParseBS(Contig& k)
    {
        // Earlier segments are dropped only when a BS section is found; each BS line in a row then
        // adds its start, end and read name.
        k.mBaseSegments.clear();
        for (;;)
        {
            int next = 0;
            BaseSegment b;
            b.mStart = GetNextInteger(mLine, Fields(mLine), next);
            b.mEnd = GetNextInteger(mLine, next, next);
            b.mReadName = GetNextWSDelimitedString(mLine, next, next);
            k.mBaseSegments.push_back(b);
            if (Ended())
            {
                break;
            }
            Next();
            if (RecordOf(mLine) != "BS")
            {
                break;
            }
        }
    }
    void ParseRD(Contig& k)
    {
        std::vector<Sequence>& reads = k.mReads.mSeqs;
        // i is the slot the next DS line fills; an RD line while slot i is still open moves on to
        // i + 1, so a read without a DS line keeps its slot. pending starts true because the RD
        // line that opened the section is current.
        size_t i = 0;
        bool unclosed = false; // slot i holds a read whose DS line has not come
        bool pending = true;   // the current line is still to be looked at
        // The QA line of each read, when any read of the section has one.
        std::vector<std::string> qa;
        std::vector<bool> held;
        // QA lines are appended only when some read of the section had one, padded with empty
        // lines for reads without one so there is one per read; with none, mQALines is left as it
        // was.
        const auto keep = [&]() {
            if (std::find(held.begin(), held.end(), true) != held.end())
            {
                qa.resize(reads.size());
                k.mQALines.insert(k.mQALines.end(), qa.begin(), qa.end());
            }
        };
        for (;;)
        {
            if (!pending)
            {
                if (Ended())
                {
                    keep();
                    return;
                }
                Next();
            }
            pending = false;
            const std::string r = RecordOf(mLine);
            if (r == "RD")
            {
                if (unclosed)
                {
                    ++i;
                }
                unclosed = true;
                reads.resize(i + 1);
                int next = 0;
                reads[i].mName = GetNextWSDelimitedString(mLine, Fields(mLine), next);
                const int announced = GetNextInteger(mLine, next, next);
                // GetNextInteger leaving next negative counts as no length; the sequence is then
                // gathered with the largest length, so a bare DS line never ends it, and the read
                // is told.
                const bool counted = next >= 0;
                pending =
                    Gather(reads[i], counted ? announced : LLONG_MAX) && !RecordOf(mLine).empty();
                if (!counted || static_cast<int>(reads[i].mBases.size()) != announced)
                {
                    Tell("WARNING: read " + reads[i].mName + " of contig " + k.mName + " holds " +
                         std::to_string(reads[i].mBases.size()) + " bases; its RD line " +
                         (counted ? "says " + std::to_string(announced) : "gives no length"));
                }
            }
            else if (r == "DS")
            {
                // A DS line fills slot i only while a read stands there; another DS line after the
                // last read's is dropped. The slot then gets its template recorded and closes.
                if (i < reads.size())
                {
                    // The description is what follows the first space, or the whole line without
                    // one.
                    const size_t space = mLine.find(' ');
                    reads[i].mDescription =
                        space == std::string::npos ? mLine : mLine.substr(space + 1);
                    k.RecordTemplateInfo(static_cast<int>(i));
                    ++i;
                    unclosed = false;
                }
            }
            else if (r == "QA")
            {
                // The line of the open read, whose DS line has not come.
                qa.resize(reads.size());
                held.resize(reads.size(), false);
                if (unclosed && !held[i])
                {
                    qa[i] = mLine;
                    held[i] = true;
                }
            }
            else if (r == "CO" || Rank(r) != 0)
            {
                keep();
                return;
            }
        }
    }
    void Pair(Contig& k)
    {
        // Each read, in read order, takes the first unused AF entry of its name: with AF lines for
        // CO then BS and reads BS then CO, the letters become C then U. Reads without an entry get
        // kNoAlignStart and '\0', and unused AF entries are told.
        const std::vector<Sequence>& reads = k.mReads.mSeqs;
        std::vector<bool> used(mNames.size(), false);
        std::vector<int> starts;
        std::vector<char> letters;
        for (const Sequence& read : reads)
        {
            size_t j = 0;
            while (j < mNames.size() && (used[j] || mNames[j] != read.mName))
            {
                ++j;
            }
            if (j == mNames.size())
            {
                Tell("WARNING: read " + read.mName + " of contig " + k.mName +
                     " has no AF line; it has no start");
                starts.push_back(kNoAlignStart);
                letters.push_back('\0');
                continue;
            }
            used[j] = true;
            starts.push_back(k.mAlignStart[j]);
            letters.push_back(k.mAlignDir[j]);
        }
        for (size_t j = 0; j < mNames.size(); ++j)
        {
            if (!used[j])
            {
                Tell("WARNING: contig " + k.mName + " has an AF line for " + mNames[j] +
                     " but no such read");
            }
        }
        // From here the starts and letters hold one entry per read, in read order, and no longer
        // follow the AF lines.
        k.mAlignStart = starts;
        k.mAlignDir = letters;
    }
    // The contig of the first read of the name, looking up to read i of contig a.
    size_t FirstContigOf(const std::string& name, size_t a, size_t i) const
    {
        // Scans contigs 0 to a, in contig a only the reads before i; returns a also when the name
        // is not found, which IsFirstIn tells apart from an earlier read in a.
        for (size_t b = 0; b <= a; ++b)
        {
            const std::vector<Sequence>& reads = mAce.mContigs[b].mReads.mSeqs;
            for (size_t j = 0; j < (b == a ? i : reads.size()); ++j)
            {
                if (reads[j].mName == name)
                {
                    return b;
                }
            }
        }
        return a;
    }
    // True when no read before i in contig a has the same name.
    bool IsFirstIn(size_t a, size_t i) const
    {
        const std::vector<Sequence>& reads = mAce.mContigs[a].mReads.mSeqs;
        for (size_t j = 0; j < i; ++j)
        {
            if (reads[j].mName == reads[i].mName)
            {
                return false;
            }
        }
        return true;
    }

    AceFile& mAce;
    // Every input line, the empty remainder after a final newline included.
    std::vector<std::string> mLines;
    // Index of the line Next gives next; at or past the size of mLines the input has ended.
    size_t mAt = 0;
    std::string mLine;
    std::vector<std::string> mNames; // of the AF lines of the contig being read
    // The messages, one per line, that Read returns.
    std::string mErr;
};

// Everything the reader fills in one contig, as text, maps in their own order.
std::string DumpContig(Contig& c)
{
    // Names, bases, segments and texts are printed in brackets so empty and blank values show; the
    // maps print in their own iteration order.
    std::ostringstream out;
    out << "CO[" << c.mName << "] " << c.mNumPaddedBases << ' ' << c.mNumReads << ' '
        << c.mNumBaseSeqs << " [" << BasesOf(c) << "]\nBQ";
    for (int v : c.mQuality.mValues)
    {
        out << ' ' << v;
    }
    out << "\nAF";
    for (size_t i = 0; i < c.mAlignStart.size(); ++i)
    {
        // Direction letters are printed as numbers so '\0' is visible.
        out << ' ' << int(c.mAlignDir[i]) << ':' << c.mAlignStart[i];
    }
    out << "\n";
    for (const BaseSegment& b : c.mBaseSegments)
    {
        out << "BS " << b.mStart << ' ' << b.mEnd << " [" << b.mReadName << "]\n";
    }
    for (const Sequence& r : c.mReads.mSeqs)
    {
        out << "RD[" << r.mName << "] [" << BasesOf(r) << "] [" << r.mDescription << "]\n";
    }
    for (const std::string& qa : c.mQALines)
    {
        out << "QA[" << qa << "]\n";
    }
    for (const auto& e : c.mTemplateReadMap)
    {
        out << "T " << e.first << ' ' << e.second << '\n';
    }
    for (const auto& e : c.mReadTemplateMap)
    {
        out << "N " << e.first << ' ' << e.second << '\n';
    }
    for (const auto& e : c.mReadDirectionMap)
    {
        out << "D " << e.first << ' ' << e.second << '\n';
    }
    return out.str();
}

// Everything the reader fills, as text.
std::string Dump(AceFile& ace)
{
    std::ostringstream out;
    // The flag prints as 1 or 0, followed by the AS counts, then each contig.
    out << ace.mIsConsistent << ' ' << ace.mNumContigs << ' ' << ace.mNumReads << '\n';
    for (Contig& c : ace.mContigs)
    {
        out << DumpContig(c);
    }
    return out.str();
}

// The text with a carriage return before every newline.
std::string CrLf(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        // "a\nb" becomes "a\r\nb"; a carriage return already before a newline stays, giving
        // "\r\r\n".
        out += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return out;
}

// Compares the reader with LiteralAceReader on 1500 random files: messages and every filled field
// must match, for each file and for its CR LF twin.
TEST(AceFileRead, NoisyFilesReadAsTheStepsSay)
{
    // Lines that carry or mention keywords in unusual ways, dropped into well-formed files.
    const char* const noise[] = {
        "",
        "  BQ",
        "BQ\r",
        "xBQy",
        "AFx 1",
        "BS",
        "\t",
        "\r",
        "RD",
        "  RD q 1 0 0",
        "xRDy",
        "DS",
        "DS x",
        "QA 1 2 3 4",
        "xQAy",
        "CO",
        "xCOy",
        "  CO cz 2 1 1 U",
        "RT{",
        "}",
        "WA{",
        "ACGT*acgt",
        " 12 13 x 14",
        "AF r9 C -7",
        "BS 3 9 r2",
        "DS TEMPLATE: tRD DIRECTION: fwd",
        "DS TEMPLATE: t1 DIRECTION: rev",
        "RD BSx 2 0 0",
        "BS\r",
        "AF\r",
        "RD\r",
        "DS\r",
        "QA\r",
        "  BQ\r ",
        "AF\rx",
        "\r\r",
        "AF BQ U 2",
        "CO BQ 3 1 0 U",
        "AS 2 9",
        "AS",
    };
    for (unsigned seed = 1; seed <= 1500; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const auto below = [&rng](int n) { return static_cast<int>(rng() % unsigned(n)); };
        std::vector<std::string> lines;
        const int contigs = 1 + below(4);
        for (int c = 0; c < contigs; ++c)
        {
            // Each contig gets up to three reads; its CO line announces a random padded length and
            // sometimes one read more than it has.
            const int reads = below(4);
            const bool segments = below(3) != 0;
            lines.push_back("CO c" + std::to_string(c) + " " + std::to_string(below(12)) + " " +
                            std::to_string(reads + below(2)) + " 1 U");
            lines.push_back(below(2) ? "AC*GT" : "a*c");
            lines.push_back("");
            lines.push_back("BQ");
            // The three values rarely fit the consensus: AC*GT has four unpadded bases, a*c two.
            lines.push_back(" 10 20 30");
            lines.push_back("");
            for (int r = 0; r < reads; ++r)
            {
                lines.push_back("AF r" + std::to_string(r) + (below(2) ? " U " : " C ") +
                                std::to_string(below(20) - 5));
            }
            // About two contigs in three get two BS lines, both naming r0.
            for (int s = 0; segments && s < 2; ++s)
            {
                lines.push_back("BS " + std::to_string(s * 5 + 1) + " " +
                                std::to_string(s * 5 + 5) + " r0");
            }
            lines.push_back("");
            for (int r = 0; r < reads; ++r)
            {
                lines.push_back("RD r" + std::to_string(r) + " 3 0 0");
                lines.push_back(below(2) ? "AC*" : "GGTTA");
                lines.push_back("");
                lines.push_back("QA 1 3 1 3");
                // About one read in five lacks its DS line, and about half are followed by a blank
                // line.
                if (below(5) != 0)
                {
                    lines.push_back("DS CHROMAT_FILE: r TEMPLATE: t" + std::to_string(below(3)) +
                                    " DIRECTION: " + (below(2) ? "fwd" : "rev"));
                }
                if (below(2))
                {
                    lines.push_back("");
                }
            }
        }
        // Noise: lines dropped, doubled or put in.
        std::vector<std::string> noisy;
        for (const std::string& l : lines)
        {
            // Rolls 0 to 3 drop the line (4%), 4 to 9 put a random noise line before it (6%), and
            // 97 to 99 double it (3%).
            const int roll = below(100);
            if (roll < 4)
            {
                continue;
            }
            if (roll < 10)
            {
                noisy.push_back(noise[below(static_cast<int>(std::size(noise)))]);
            }
            noisy.push_back(l);
            if (roll >= 97)
            {
                noisy.push_back(l);
            }
        }
        // Counts every line that contains CO anywhere, noise such as "xCOy" included, so the AS
        // count may differ from the contigs read.
        int coLines = 0;
        for (const std::string& l : noisy)
        {
            coLines += l.find("CO") != std::string::npos ? 1 : 0;
        }
        std::string text = "AS " + std::to_string(coLines) + " 9\n";
        if (below(4) == 0)
        {
            text += "\n";
        }
        for (const std::string& l : noisy)
        {
            text += l + "\n";
        }
        if (below(2))
        {
            text.pop_back(); // the last line without its newline
        }
        // Some files count fewer contigs than they hold (or -1), or have no AS line.
        const int count = below(8);
        if (count < 2)
        {
            // rest starts at the newline ending the AS line; without that line the file begins
            // with the line after it.
            const std::string rest = text.substr(text.find('\n'));
            text = count == 0 ? rest.substr(1)
                              : "AS " + std::to_string(below(coLines + 1) - 1) + " 9" + rest;
        }
        SCOPED_TRACE(text);

        std::istringstream literalIn(text);
        AceFile expected;
        // The literal reader gets its own stream and AceFile, so both readers see the same text
        // from its start.
        const std::string expectedMessages = LiteralAceReader(literalIn, expected).Read();
        AceFile actual;
        EXPECT_EQ(ReadAceText(actual, text), expectedMessages);
        EXPECT_EQ(Dump(actual), Dump(expected));
        // The CRLF twin too; where a noise line already ends in a carriage return, the twin's
        // line keeps that one.
        std::istringstream literalTwinIn(CrLf(text));
        AceFile expectedTwin;
        const std::string expectedTwinMessages =
            LiteralAceReader(literalTwinIn, expectedTwin).Read();
        AceFile twin;
        EXPECT_EQ(ReadAceText(twin, CrLf(text)), expectedTwinMessages);
        EXPECT_EQ(Dump(twin), Dump(expectedTwin));
    }
}

// A contig as the writer takes it: reads i = 0.. placed at column i + 1 over the rest of the
// consensus, every other one complemented, one base segment per read, DS lines with template
// words.
Contig ContigToWrite(const std::string& name, const std::string& consensus, int reads)
{
    Contig c;
    c.mName = name;
    c.mBases.assign(consensus.begin(), consensus.end());
    c.mNumPaddedBases = static_cast<int>(consensus.size());
    for (size_t p = 0; p < consensus.size(); ++p)
    {
        // Non-pad bases get quality 10 plus their position, pads 0.
        c.mQuality.mValues.push_back(consensus[p] == '*' ? 0 : 10 + static_cast<int>(p));
    }
    for (int i = 0; i < reads; ++i)
    {
        Sequence read;
        read.mName = name + ".r" + std::to_string(i);
        // Read i takes the consensus from column i + 1 to its end, matching its start at i + 1.
        read.mBases.assign(consensus.begin() + i, consensus.end());
        read.mDescription = "CHROMAT_FILE: " + read.mName + " TEMPLATE: " + name +
                            (i % 2 ? " DIRECTION: rev" : " DIRECTION: fwd");
        c.mReads.mSeqs.push_back(read);
        c.mAlignStart.push_back(i + 1);
        c.mAlignDir.push_back(i % 2 ? 'C' : 'U');
        const std::string length = std::to_string(read.mBases.size());
        c.mQALines.push_back("QA 1 " + length + " 1 " + length);
        // One base segment per read, covering only its start column.
        c.mBaseSegments.push_back({i + 1, i + 1, read.mName});
    }
    c.mNumReads = reads;
    c.mNumBaseSeqs = reads;
    // RebuildTemplateInfo fills the template maps from the DS lines, as reading does.
    c.RebuildTemplateInfo();
    return c;
}

// The AS line and every contig block as the writer gives them.
std::string WrittenAce(AceFile& ace)
{
    std::ostringstream out;
    // The AS line comes from the stored counts, so the caller sets mNumContigs and mNumReads.
    out << "AS " << ace.mNumContigs << " " << ace.mNumReads << "\n";
    // The writer reports contigs without base segments and their uncovered columns.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (Contig& c : ace.mContigs)
    {
        c.WriteAce(out);
    }
    // The captured output is discarded; only the ACE text is returned.
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return out.str();
}

TEST(AceFileRead, ContigsWithoutReadsEndTheirSearches)
{
    // The AF search of a contig without reads stops at the next contig's CO line.
    AceFile issue;
    // Contig empty has no AF line: its AF search meets CO b and ends the contig, and b is then
    // read starting on that line.
    EXPECT_EQ(ReadAceText(issue, "AS 2 1\n\nCO empty 4 0 0 U\nTTTT\n\nBQ\n20 20 20 20\n\n"
                                 "CO b 4 1 1 U\nACGT\n\nBQ\n20 20 20 20\n\nAF r1 U 1\n"
                                 "BS 1 4 r1\n\nRD r1 4 0 0\nACGT\n\nQA 1 4 1 4\nDS TEMPLATE: t\n"),
              "");
    ASSERT_EQ(issue.mContigs.size(), 2u);
    EXPECT_EQ(issue.mContigs[0].mName, "empty");
    EXPECT_EQ(BasesOf(issue.mContigs[0]), "TTTT");
    EXPECT_TRUE(issue.mContigs[0].mReads.mSeqs.empty());
    EXPECT_TRUE(issue.mContigs[0].mAlignStart.empty());
    EXPECT_EQ(issue.mContigs[1].mName, "b");
    ASSERT_EQ(issue.mContigs[1].mReads.mSeqs.size(), 1u);
    EXPECT_EQ(issue.mContigs[1].mReads.mSeqs[0].mName, "r1");
    EXPECT_EQ(issue.mContigs[1].mAlignStart, (std::vector<int>{1}));
    EXPECT_TRUE(issue.mIsConsistent);

    // Contigs cut short after their BQ, AF or BS section, or followed by a CO line that only
    // mentions a section keyword: the next contig is read whole all the same, as it reads alone.
    const std::string b = "CO b 4 1 1 U\nACGT\n\nBQ\n1 2 3 4\n\nAF r9 C 2\nBS 1 4 r9\n\n"
                          "RD r9 3 0 0\nCGT\n\nQA 1 3 1 3\nDS TEMPLATE: t9 DIRECTION: rev\n";
    // The name holds AF, BS and RD, but the line's first word is CO, so it starts a contig and no
    // section.
    const std::string named = "CO AFxBSxRD 1 0 0 U\nA\n\nBQ\n1\n";
    const std::string a0 = "CO a 2 0 0 U\nAC\n\nBQ\n5 6\n\n";
    const std::string a1 = "CO a 2 1 1 U\nAC\n\nBQ\n5 6\n\nAF r1 U 1\n";
    // A contig cut short after its AF line keeps no read: reads come from RD records.
    const std::string noRead = "WARNING: contig a has an AF line for r1 but no such read\n"
                               "INCONSISTENT CONTIG READS: a Reads seen=0  reads reported=1\n";
    struct Row
    {
        const char* name;
        std::string first;
        std::string next;
        std::string messages;
    };
    const Row rows[] = {
        {"NoReads", a0, b, ""},
        {"NoSegmentsNorReads", a1 + "\n", b, noRead},
        {"NoReadRecords", a1 + "BS 1 2 r1\n\n", b, noRead},
        {"NoReadsBeforeKeywordsInAName", a0, named, ""},
        {"NoSegmentsBeforeKeywordsInAName", a1 + "\n", named, noRead},
        {"NoReadRecordsBeforeKeywordsInAName", a1 + "BS 1 2 r1\n\n", named, noRead},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AceFile alone;
        // The next contig read in a file of its own gives the dump expected for it.
        ReadAceText(alone, "AS 1 1\n\n" + row.next);
        AceFile ace;
        EXPECT_EQ(ReadAceText(ace, "AS 2 1\n\n" + row.first + row.next), row.messages);
        ASSERT_EQ(ace.mContigs.size(), 2u);
        EXPECT_EQ(ace.mContigs[0].mName, "a");
        EXPECT_TRUE(ace.mContigs[0].mReads.mSeqs.empty());
        EXPECT_TRUE(ace.mContigs[0].mAlignStart.empty());
        EXPECT_EQ(DumpContig(ace.mContigs[1]), DumpContig(alone.mContigs[0]));
    }
}

TEST(AceFileRead, FirstKeywordOfALineNamesItsRecord)
{
    // Reads named CO and BS in a contig without BS lines.
    AceFile ace;
    // The AF and RD lines of the reads named CO and BS begin with AF or RD, so neither starts a
    // contig, and the BS search of a ends at "RD BS" as at any RD record.
    EXPECT_EQ(ReadAceText(ace, "AS 2 2\n\nCO a 2 2 0 U\nAC\n\nBQ\n5 6\n\nAF CO U 1\nAF BS C 2\n\n"
                               "RD BS 1 0 0\nC\n\nDS y\nRD CO 2 0 0\nAC\n\nDS x\n\n"
                               "CO b 1 0 0 U\nA\n\nBQ\n1\n"),
              "");
    ASSERT_EQ(ace.mContigs.size(), 2u);
    const Contig& a = ace.mContigs[0];
    EXPECT_TRUE(a.mBaseSegments.empty());
    ASSERT_EQ(a.mReads.mSeqs.size(), 2u);
    EXPECT_EQ(a.mReads.mSeqs[0].mName, "BS");
    EXPECT_EQ(a.mReads.mSeqs[1].mName, "CO");
    // Each read takes the AF line of its own name.
    EXPECT_EQ(a.mAlignDir, (std::vector<char>{'C', 'U'}));
    EXPECT_EQ(ace.mContigs[1].mName, "b");
    EXPECT_TRUE(ace.mContigs[1].mReads.mSeqs.empty());
    EXPECT_TRUE(ace.mIsConsistent);
}

TEST(AceFileRead, WrittenContigsWithoutReadsReadBack)
{
    // Contigs without reads first, in the middle and last.
    AceFile written;
    // Contigs without reads come first, in the middle and last, between contigs with reads.
    written.mContigs = {ContigToWrite("e1", "TTTT", 0),      ContigToWrite("e2", "GG*A", 0),
                        ContigToWrite("c1", "ACG*TACGT", 3), ContigToWrite("e3", "C", 0),
                        ContigToWrite("c2", "AC*GT", 2),     ContigToWrite("e4", "AAAAA", 0)};
    written.mNumContigs = static_cast<int>(written.mContigs.size());
    written.mNumReads = 5;
    const std::string text = WrittenAce(written);

    AceFile ace;
    EXPECT_EQ(ReadAceText(ace, text), "");
    EXPECT_TRUE(ace.mIsConsistent);
    // The writer gives no base segments to contigs without reads.
    EXPECT_EQ(Dump(ace), Dump(written));
    // Writing the contigs read reproduces the written text exactly.
    EXPECT_EQ(WrittenAce(ace), text);
}

TEST(AceFileRead, CrLfTwinsReadAsTheirFiles)
{
    std::ifstream phrapFile(std::string(VELMOR_ASSEMBLY_TEST_DATA) + "/phrap-two-contigs.ace");
    const std::string phrap((std::istreambuf_iterator<char>(phrapFile)),
                            std::istreambuf_iterator<char>());
    ASSERT_FALSE(phrap.empty());
    // shortRead uses that line as the consensus of c, followed by only two BQ values and one read
    // of two bases, so its row expects messages.
    const std::string longest(kReadBufSize - 1, 'A');
    const std::string shortRead = "AS 1 1\n\nCO c " + std::to_string(longest.size()) + " 1 1 U\n" +
                                  longest + "\n\nBQ\n9 9\n\nAF r U 1\nBS 1 2 r\n\n" +
                                  "RD r 2 0 0\nAC\n\nQA 1 2 1 2\nDS TEMPLATE: t DIRECTION: fwd";
    struct Row
    {
        const char* name;
        std::string lf;
        std::string twin;
        bool quiet = true; // the file reads without a message
    };
    const Row rows[] = {
        {"AssemblerShape", kTwoContigs, CrLf(kTwoContigs)},
        {"PhrapShapeWithoutLastNewline", phrap, CrLf(phrap)},
        {"LastLineEndsInCarriageReturn", phrap, CrLf(phrap) + "\r"},
        {"ContigWithoutReads",
         "AS 3 3\n\nCO empty 4 0 0 U\nTTTT\n\nBQ\n20 20 20 20\n\n" + std::string(kTwoContigs + 7),
         CrLf("AS 3 3\n\nCO empty 4 0 0 U\nTTTT\n\nBQ\n20 20 20 20\n\n" +
              std::string(kTwoContigs + 7))},
        // A line of the most characters a line holds, then its carriage return; the consensus
        // has too few quality values, or none.
        {"LongestLine", shortRead, CrLf(shortRead), false},
        {"LongestLineAtTheEnd", "AS 1 0\n\nCO c 299999 0 0 U\n" + longest,
         "AS 1 0\r\n\r\nCO c 299999 0 0 U\r\n" + longest + "\r", false},
        {"OverlongLine", "AS 1 0\n\nCO c 1 0 0 U\n" + longest + "A\nBQ\n1\n",
         CrLf("AS 1 0\n\nCO c 1 0 0 U\n" + longest + "A\nBQ\n1\n"), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AceFile lf;
        AceFile twin;
        const std::string messages = ReadAceText(lf, row.lf);
        // Each row says whether its file reads with messages; the twin must then give the same
        // messages, the same fields and the same written text.
        EXPECT_EQ(messages.empty(), row.quiet) << messages;
        EXPECT_EQ(ReadAceText(twin, row.twin), messages);
        EXPECT_EQ(Dump(twin), Dump(lf));
        EXPECT_EQ(WrittenAce(twin), WrittenAce(lf));
    }
}

TEST(AceFileRead, ContigsWithoutQualitiesKeepTheirReads)
{
    // A contig without a BQ section: the search for it stops at the contig's AF line or at the
    // next contig's CO line, and a CO line right after the values ends them too. The contig has
    // no qualities, keeps its own reads when it is the last, and the next contig reads whole, as
    // it reads alone; CR LF twins read alike.
    const std::string next = "CO c2 4 1 1 U\nTTGG\n\nBQ\n20 21 22 23\n\nAF r2 C 1\nBS 1 4 r2\n\n"
                             "RD r2 4 0 0\nTTGG\n\nQA 1 4 1 4\nDS TEMPLATE: t2 DIRECTION: rev\n";
    // Its CO line starts a contig named BQ, since the line's first word is CO, and its read is
    // named BQ too.
    const std::string named = "CO BQ 2 1 1 U\nAC\n\nBQ\n7 8\n\nAF BQ U 1\nBS 1 2 BQ\n\n"
                              "RD BQ 2 0 0\nAC\n\nDS x\n";
    // The AF, BS and RD sections of c1's read r1, used for rows where c1 has a read.
    const std::string reads = "AF r1 U 1\nBS 1 4 r1\n\nRD r1 4 0 0\nACGT\n\nQA 1 4 1 4\n"
                              "DS TEMPLATE: t1 DIRECTION: fwd\n\n";
    struct Row
    {
        const char* name;
        std::string first;
        std::string next;
        std::vector<int> values;        // of the first contig
        std::vector<std::string> names; // of its reads
    };
    const Row rows[] = {
        {"NoQualities", "CO c1 4 1 1 U\nACGT\n\n" + reads, next, {}, {"r1"}},
        {"NoQualitiesNorReads", "CO c1 4 0 0 U\nACGT\n\n", next, {}, {}},
        {"NoQualitiesBeforeAContigNamedBQ", "CO c1 4 0 0 U\nACGT\n\n", named, {}, {}},
        {"NoQualitiesAndAReadNamedBQ",
         "CO c1 4 1 1 U\nACGT\n\nAF BQ U 1\nBS 1 4 BQ\n\nRD BQ 4 0 0\nACGT\n\nDS x\n\n",
         next,
         {},
         {"BQ"}},
        {"ContigRightAfterTheValues",
         "CO c1 4 0 0 U\nACGT\n\nBQ\n10 20 30 40\n",
         next,
         {10, 20, 30, 40},
         {}},
        {"ContigNamedBQRightAfterTheValues",
         "CO c1 5 0 0 U\nA*CGT\n\nBQ\n10 20\n30 40\n",
         named,
         {10, 0, 20, 30, 40},
         {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A contig without its BQ section is told.
        const std::string told = row.values.empty() ? "WARNING: contig c1 has no BQ section\n" : "";
        const std::string as = "AS 1 " + std::to_string(row.names.size()) + "\n\n";
        AceFile last;
        // The first contig is read as the only one of its file, to compare with the two-contig
        // file.
        EXPECT_EQ(ReadAceText(last, as + row.first), told);
        AceFile alone;
        ReadAceText(alone, "AS 1 1\n\n" + row.next);

        // The two-contig file counts one read more, for the next contig's read.
        const std::string text =
            "AS 2 " + std::to_string(row.names.size() + 1) + "\n\n" + row.first + row.next;
        AceFile ace;
        EXPECT_EQ(ReadAceText(ace, text), told);
        // The file stays consistent only when the first contig had its BQ section.
        EXPECT_EQ(ace.mIsConsistent, told.empty());
        ASSERT_EQ(ace.mContigs.size(), 2u);
        Contig& c = ace.mContigs[0];
        EXPECT_EQ(c.mName, "c1");
        EXPECT_EQ(c.mQuality.mValues, row.values);
        std::vector<std::string> names;
        for (const Sequence& r : c.mReads.mSeqs)
        {
            names.push_back(r.mName);
        }
        EXPECT_EQ(names, row.names);
        EXPECT_EQ(c.mAlignStart.size(), row.names.size());
        // The first contig reads the same whether or not another follows it, and the second as
        // when read alone.
        EXPECT_EQ(DumpContig(c), DumpContig(last.mContigs[0]));
        EXPECT_EQ(DumpContig(ace.mContigs[1]), DumpContig(alone.mContigs[0]));

        AceFile twin;
        EXPECT_EQ(ReadAceText(twin, CrLf(text)), told);
        EXPECT_EQ(Dump(twin), Dump(ace));
    }

    // Read again without its BQ section, a contig keeps no qualities of what it held.
    AceFile again;
    ReadAceText(again, "AS 1 1\n\n" + next);
    // The AceFile already holds a contig with qualities; the second file's contig has no BQ
    // section, so slot 0's values are cleared rather than kept.
    EXPECT_EQ(ReadAceText(again, "AS 1 1\n\nCO c1 4 1 1 U\nACGT\n\n" + reads),
              "WARNING: contig c1 has no BQ section\n");
    EXPECT_TRUE(again.mContigs[0].mQuality.mValues.empty());
    ASSERT_EQ(again.mContigs[0].mReads.mSeqs.size(), 1u);
    EXPECT_EQ(again.mContigs[0].mReads.mSeqs[0].mName, "r1");
}

// The text without the BQ section of the contig named name: from its BQ line through the
// blank line after its values, or with keepBlank up to that blank line.
std::string WithoutQualities(const std::string& text, const std::string& name, bool keepBlank)
{
    // +1 moves from the newline to the B of the BQ line found after the contig's CO line, and
    // blank is the newline ending the last value line. Worked: in "\n\nBQ\n1 2\n\nAF" the cut
    // removes "BQ\n1 2\n\n", or "BQ\n1 2\n" with keepBlank, which leaves one more blank line.
    const size_t bq = text.find("\nBQ\n", text.find("CO " + name + " ")) + 1;
    const size_t blank = text.find("\n\n", bq);
    std::string out = text;
    out.erase(bq, blank + (keepBlank ? 1 : 2) - bq);
    return out;
}

// One contig as WriteAce writes it.
std::string WrittenContig(Contig& c)
{
    // Standard output and error are captured and discarded, as in WrittenAce.
    std::ostringstream out;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    c.WriteAce(out);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return out.str();
}

TEST(AceFileRead, FilesWithOneQualitySectionRemoved)
{
    // Real-shaped files with the BQ section of one contig removed, first, inside or last: that
    // contig loses only its qualities, which is told, and every other contig reads exactly as in
    // the whole file.
    std::ifstream phrapFile(std::string(VELMOR_ASSEMBLY_TEST_DATA) + "/phrap-two-contigs.ace");
    const std::string phrap((std::istreambuf_iterator<char>(phrapFile)),
                            std::istreambuf_iterator<char>());
    ASSERT_FALSE(phrap.empty());
    AceFile nine;
    // Nine consensus strings with pads at the start of none, inside several and at the end of one,
    // written with the read counts below.
    const char* const consensus[] = {"ACGT*ACGTTGCA", "GGATC",   "TTAC*GA*TTACG", "CA",
                                     "AAAACCCCGGGG",  "GATTACA", "C*C*C*CGT",     "TGCATGCA",
                                     "ACGTAC*"};
    const int reads[] = {3, 1, 4, 2, 5, 0, 3, 2, 4};
    for (int i = 0; i < 9; ++i)
    {
        nine.mContigs.push_back(
            ContigToWrite("Contig" + std::to_string(i + 1), consensus[i], reads[i]));
        // The read counts sum into the AS line's read count.
        nine.mNumReads += reads[i];
    }
    nine.mNumContigs = 9;
    const std::string written = WrittenAce(nine);

    struct Row
    {
        const char* name;
        const std::string& text;
        std::vector<int> removed; // the contigs whose BQ section is removed, one at a time
    };
    const Row rows[] = {
        {"Phrap", phrap, {0, 1}}, {"NineContigs", written, {0, 4, 5, 8}}, // Contig6 has no reads
    };
    for (const Row& row : rows)
    {
        AceFile whole;
        // The whole file must read without a message, giving the contigs to compare with.
        ASSERT_EQ(ReadAceText(whole, row.text), "") << row.name;
        for (int k : row.removed)
        {
            for (bool keepBlank : {false, true})
            {
                SCOPED_TRACE(std::string(row.name) + " without the BQ section of contig " +
                             std::to_string(k) + (keepBlank ? ", its blank line kept" : ""));
                const std::string cut =
                    WithoutQualities(row.text, whole.mContigs[k].mName, keepBlank);
                // The cut must change the text, showing the BQ section was found.
                ASSERT_NE(cut, row.text);
                const std::string told =
                    "WARNING: contig " + whole.mContigs[k].mName + " has no BQ section\n";
                AceFile ace;
                EXPECT_EQ(ReadAceText(ace, cut), told);
                EXPECT_FALSE(ace.mIsConsistent);
                ASSERT_EQ(ace.mContigs.size(), whole.mContigs.size());
                for (size_t j = 0; j < whole.mContigs.size(); ++j)
                {
                    SCOPED_TRACE("contig " + std::to_string(j));
                    // The expected contig is the whole file's, with its values cleared for the cut
                    // contig, which must have had some.
                    Contig want = whole.mContigs[j];
                    if (static_cast<int>(j) == k)
                    {
                        ASSERT_FALSE(want.mQuality.mValues.empty());
                        want.mQuality.mValues.clear();
                    }
                    EXPECT_EQ(DumpContig(ace.mContigs[j]), DumpContig(want));
                    // The written text is compared only for the other contigs, since the cut one
                    // differs in its qualities.
                    if (static_cast<int>(j) != k)
                    {
                        EXPECT_EQ(WrittenContig(ace.mContigs[j]), WrittenContig(whole.mContigs[j]));
                    }
                }
                AceFile twin;
                // The CR LF twin of the cut file must give the same message and the same fields.
                EXPECT_EQ(ReadAceText(twin, CrLf(cut)), told);
                EXPECT_EQ(Dump(twin), Dump(ace));
            }
        }
    }
}

} // namespace
