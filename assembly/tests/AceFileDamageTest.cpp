// Tests of the ACE reader on damaged and hand-edited files: real-shaped files with one line
// deleted, every line in turn (each reading equals the whole file's, or differs only in the
// record that held the line and says so), the records that pair, end and name the data, and the
// model's operations on reads without a start.
#include "assembly/AceFile.h"
#include "assembly/tests/AceFileReadFixtures.h"
#include "assembly/tests/AceLineDeletion.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Three contigs as phrap and consed write them: consensus, reads and qualities over several
// lines, pads, a lower-case stretch, reads in both directions and starting left of the
// consensus, a contig of one read, RT, CT (one holding a COMMENT block) and WA tags, a read
// without a template and a DS line followed directly by the next RD.
const char* const kThreeContigs =
    "AS 3 8\n"
    "\n"
    "CO Contig1 112 4 4 U\n"
    "*TAACACTCATCGCCACCT*TCTCCGGTGAggc*gagcctaAACCTGTAT\n"
    "TATAGAACGTTCTTGGGC*TCGGCGA*GCGATCGGC*TTGT*GAGGCTCC\n"
    "GC*TTGTCCACC\n"
    "\n"
    "BQ\n"
    " 8 59 31 48 25 22 11 55 40 8 25 20 51 36 53 32 14 54 8 24\n"
    " 25 56 7 31 19 39 60 33 39 14 9 6 36 56 35 33 22 35 53 35\n"
    " 47 48 5 48 57 51 46 26 20 15 10 34 59 27 8 41 30 60 25 44\n"
    " 29 17 31 19 8 48 60 58 33 7 51 31 33 53 30 13 57 52 55 52\n"
    " 38 25 32 20 40 21 55 10 34 8 13 60 42 24 60 50 60 17 13 46\n"
    " 29 34 19 22\n"
    "\n"
    "AF alpha-1.b1 U -3\n"
    "AF alpha-1.g1 C 40\n"
    "AF alpha-2.b1 C 12\n"
    "AF gnl|ti|901 U 60\n"
    "BS 1 28 alpha-1.b1\n"
    "BS 29 56 alpha-1.g1\n"
    "BS 57 84 alpha-2.b1\n"
    "BS 85 112 gnl|ti|901\n"
    "\n"
    "RD alpha-1.b1 70 0 1\n"
    "GGTG*TAACACTCATCGCCACCT*TCTCCGGTGAGGC*GAGCCTAAACCT\n"
    "GTATTATAGAACGTTCTTGG\n"
    "\n"
    "QA 1 70 1 70\n"
    "DS CHROMAT_FILE: alpha-1.b1 PHD_FILE: alpha-1.b1.phd.1 TIME: Tue Jun  8 09:00:00 2004 "
    "TEMPLATE: alpha-1 DIRECTION: fwd\n"
    "\n"
    "RT{\n"
    "alpha-1.b1 matchElsewhereHighQual phrap 3 9 040608:091500\n"
    "}\n"
    "\n"
    "RD alpha-1.g1 73 0 0\n"
    "TAAACCTGTATTATAGAACGTTCTTGGGC*\n"
    "TCGGCGA*GCGATCGGC*TTGT*GAGGCTC\n"
    "CGC*TTGTCCACC\n"
    "\n"
    "QA 1 73 1 73\n"
    "DS CHROMAT_FILE: alpha-1.g1 PHD_FILE: alpha-1.g1.phd.1 TIME: Tue Jun  8 09:01:00 2004 "
    "TEMPLATE: alpha-1 DIRECTION: rev\n"
    "\n"
    "RD alpha-2.b1 58 0 0\n"
    "CGCCACCT*TCTCCGGTGAGGC*GAGCCTAAACCTGTATTATAGAACGTT\n"
    "CTTGGGC*\n"
    "\n"
    "QA 1 58 1 58\n"
    "DS CHROMAT_FILE: alpha-2.b1 PHD_FILE: alpha-2.b1.phd.1 TIME: Tue Jun  8 09:02:00 2004\n"
    "\n"
    "RD gnl|ti|901 52 0 0\n"
    "TTCTTGGGC*TCGGCGA*GCGATCGGC*TT\n"
    "GT*GAGGCTCCGC*TTGTCCAC\n"
    "\n"
    "QA 1 52 1 52\n"
    "DS CHROMAT_FILE: gnl|ti|901 PHD_FILE: gnl|ti|901.phd.1 TIME: Tue Jun  8 09:03:00 2004 "
    "TEMPLATE: ti901 DIRECTION: fwd\n"
    "\n"
    "CT{\n"
    "Contig1 comment consed 5 5 040608:092000\n"
    "COMMENT{\n"
    "checked by hand\n"
    "C}\n"
    "}\n"
    "\n"
    "CO Contig2 37 1 1 U\n"
    "TTCGCAGTAGTCTGGGGCCGTGCCCCCGTTTCTCATC\n"
    "\n"
    "BQ\n"
    " 55 9 53 45 43 23 57 15 9 11 6 56 8 59 27 41 16 20 9 28\n"
    " 31 31 24 38 8 24 30 57 11 9 11 30 15 37 23 15 46\n"
    "\n"
    "AF beta-1.b1 C -6\n"
    "BS 1 37 beta-1.b1\n"
    "\n"
    "RD beta-1.b1 43 0 0\n"
    "AGACTGATTCGCAGTAGTCTGGGGCCGTGCCCCCGTTTCTCAT\n"
    "\n"
    "QA 1 43 1 43\n"
    "DS CHROMAT_FILE: beta-1.b1 PHD_FILE: beta-1.b1.phd.1 TIME: Tue Jun  8 09:00:00 2004 TEMPLATE: "
    "beta-1 DIRECTION: rev\n"
    "\n"
    "CO Contig3 75 3 3 U\n"
    "CTGTCACAAGTTTCGGTTTA*TTA*AGTTTTTCGGA*AATTC*CGCGAT*\n"
    "CATA*CTA*GGGATTTCAGCC*ATG\n"
    "\n"
    "BQ\n"
    " 10 53 21 35 26 38 55 23 47 40 43 30 37 27 11 29 40 8 14 28\n"
    " 5 14 57 53 20 12 36 13 52 54 17 48 27 58 42 56 17 50 26 6\n"
    " 57 21 47 22 30 29 23 56 60 38 50 28 18 25 17 10 49 45 48 32\n"
    " 41 25 60 50 46 21 39\n"
    "\n"
    "AF gamma-1.b1 U 1\n"
    "AF gamma-1.g1 U 30\n"
    "AF gamma-2.b1 C -1\n"
    "BS 1 25 gamma-1.b1\n"
    "BS 26 50 gamma-1.g1\n"
    "BS 51 75 gamma-2.b1\n"
    "\n"
    "RD gamma-1.b1 40 0 0\n"
    "CTGTCACAAGTTTCGGTTTA*TTA*AGTTTTTCGGA*AAT\n"
    "\n"
    "QA 1 40 1 40\n"
    "DS CHROMAT_FILE: gamma-1.b1 PHD_FILE: gamma-1.b1.phd.1 TIME: Tue Jun  8 09:00:00 2004 "
    "TEMPLATE: gamma-1 DIRECTION: fwd\n"
    "RD gamma-1.g1 46 0 0\n"
    "TTTCGGA*AATTC*CGCGAT*CATA*CTA*\n"
    "GGGATTTCAGCC*ATG\n"
    "\n"
    "QA 1 46 1 46\n"
    "DS CHROMAT_FILE: gamma-1.g1 PHD_FILE: gamma-1.g1.phd.1 TIME: Tue Jun  8 09:01:00 2004 "
    "TEMPLATE: gamma-1 DIRECTION: rev\n"
    "\n"
    "RD gamma-2.b1 22 0 0\n"
    "CCCTGTCACAAGTTTCGGTTTA\n"
    "\n"
    "QA 1 22 1 22\n"
    "DS CHROMAT_FILE: gamma-2.b1 PHD_FILE: gamma-2.b1.phd.1 TIME: Tue Jun  8 09:02:00 2004 "
    "TEMPLATE: gamma-2 DIRECTION: fwd\n"
    "\n"
    "CT{\n"
    "Contig3 repeat consed 10 20 040608:092100\n"
    "}\n"
    "\n"
    "WA{\n"
    "phrap_params phrap 040608:090000\n"
    "phrap reads.fasta.screen -new_ace -view\n"
    "}\n";

std::string DataFile(const char* name)
{
    std::ifstream in(std::string(VELMOR_ASSEMBLY_TEST_DATA) + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

// Real-shaped files with one line deleted, and with one line written twice, every line in turn:
// each reading equals the whole file's, or differs only in the record that held the line and
// tells it; the process never ends.
TEST(AceFileDamage, EveryLineOfRealShapedFiles)
{
    struct Row
    {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"Phrap", DataFile("phrap-two-contigs.ace")},
        {"ThreeContigs", kThreeContigs},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.text.empty());
        const std::string twinText = CrLf(row.text);
        acedeletion::Reading whole;
        acedeletion::Reading wholeTwin;
        acedeletion::ReadText(row.text, whole);
        acedeletion::ReadText(twinText, wholeTwin);
        ASSERT_TRUE(acedeletion::IsCleanReading(whole)) << whole.mErr;
        ASSERT_EQ(acedeletion::Describe(wholeTwin.mAce), acedeletion::Describe(whole.mAce));
        const std::vector<acedeletion::OwnedLine> lines = acedeletion::OwnedLines(row.text);
        const std::vector<acedeletion::OwnedLine> twinLines = acedeletion::OwnedLines(twinText);
        ASSERT_EQ(twinLines.size(), lines.size());
        for (const acedeletion::Damage damage :
             {acedeletion::Damage::LineDeleted, acedeletion::Damage::LineTwice})
        {
            const bool deleted = damage == acedeletion::Damage::LineDeleted;
            const auto damaged = [&](const std::string& text, const acedeletion::OwnedLine& line) {
                return deleted ? acedeletion::WithoutLine(text, line)
                               : acedeletion::WithLineTwice(text, line);
            };
            for (size_t k = 0; k < lines.size(); ++k)
            {
                const acedeletion::OwnedLine& line = lines[k];
                SCOPED_TRACE(std::string(deleted ? "without" : "with twice") + " line " +
                             std::to_string(k + 1) + " [" +
                             row.text.substr(line.mBegin, line.mEnd - line.mBegin) + "]");
                acedeletion::Reading reading;
                acedeletion::ReadText(damaged(row.text, line), reading);
                EXPECT_EQ(acedeletion::CheckDamage(whole, line, reading, damage), "")
                    << "messages:\n"
                    << reading.mErr << "reading:\n"
                    << acedeletion::Describe(reading.mAce);
                // The CR LF twin reads alike, messages included.
                acedeletion::Reading twin;
                acedeletion::ReadText(damaged(twinText, twinLines[k]), twin);
                EXPECT_EQ(twin.mErr, reading.mErr);
                EXPECT_EQ(acedeletion::Describe(twin.mAce), acedeletion::Describe(reading.mAce));
            }
        }
    }
}

// Each contig of the text's reading as the contig writer writes it, and the reading's messages.
std::vector<std::string> WrittenContigs(const std::string& text, std::string& messages,
                                        bool& consistent)
{
    acedeletion::Reading reading;
    acedeletion::ReadText(text, reading);
    messages = reading.mErr;
    consistent = reading.mAce.mIsConsistent;
    std::vector<std::string> written;
    acedeletion::CaptureStreams capture;
    for (Contig& c : reading.mAce.mContigs)
    {
        std::ostringstream out;
        c.WriteAce(out);
        written.push_back(out.str());
    }
    return written;
}

TEST(AceFileDamage, EveryContigReadAsFromItsOwnFile)
{
    // A file whose AS line is missing or counts too few contigs, and ACE files joined with cat:
    // every contig reads as it does from its own whole file, and each one past the count is
    // told by name.
    std::string phrap = DataFile("phrap-two-contigs.ace");
    ASSERT_FALSE(phrap.empty());
    if (phrap.back() != '\n')
    {
        phrap += '\n'; // joined, its last line would take the next file's first one in
    }
    const std::string three = kThreeContigs;
    const std::string threeBody = three.substr(three.find('\n') + 1);
    struct Row
    {
        const char* name;
        std::string text;
        std::vector<std::string> parts; // the files whose contigs it holds, in order
        int counted;                    // the contigs its AS line counts
        std::vector<std::string> past;  // the contigs told past the count
    };
    const std::vector<std::string> allThree = {"Contig1", "Contig2", "Contig3"};
    const std::string afterBases =
        "AS 1 1\n\nCO c 4 1 1 U\nACGT\n\nBQ\n1 1 1 1\n\nAF r U 1\nBS 1 4 r\n\nRD r 4 0 0\nACGT\n";
    const std::string afterValues = "AS 1 0\n\nCO c 4 0 0 U\nACGT\n\nBQ\n1 1 1 1\n";
    const Row rows[] = {
        {"ASLineMissing", threeBody, {three}, 0, allThree},
        {"ASLineAndBlankLineMissing", threeBody.substr(1), {three}, 0, allThree},
        {"ASCountTooLow", "AS 1 8\n" + threeBody, {three}, 1, {"Contig2", "Contig3"}},
        {"TwoFilesJoined", three + phrap, {three, phrap}, 3, {"Contig1", "Contig2"}},
        {"TwoFilesJoinedTheOtherWay", phrap + three, {phrap, three}, 2, allThree},
        {"OneFileTwice", three + three, {three, three}, 3, allThree},
        {"TwoFilesJoinedWithCRLF", CrLf(three + phrap), {three, phrap}, 3, {"Contig1", "Contig2"}},
        // The first file ends right after a read's bases, or after the quality values of a
        // contig without reads: the next file's AS line ends them.
        {"JoinedAfterReadBases", afterBases + three, {afterBases, three}, 1, allThree},
        {"JoinedAfterQualityValues", afterValues + three, {afterValues, three}, 1, allThree},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string messages;
        bool consistent = true;
        const std::vector<std::string> contigs = WrittenContigs(row.text, messages, consistent);
        std::vector<std::string> expected;
        for (const std::string& part : row.parts)
        {
            std::string alone;
            bool whole = false;
            for (const std::string& c : WrittenContigs(part, alone, whole))
            {
                expected.push_back(c);
            }
            ASSERT_EQ(alone, "");
        }
        ASSERT_EQ(contigs.size(), expected.size());
        for (size_t k = 0; k < contigs.size(); ++k)
        {
            EXPECT_EQ(contigs[k], expected[k]) << "contig " << k;
        }
        EXPECT_FALSE(consistent);
        // Each contig past the count is told, then the count; nothing else, but for the reads
        // of one file read twice, which stand in two contigs.
        std::string told;
        for (const std::string& name : row.past)
        {
            told += "WARNING: contig " + name + " is past the " + std::to_string(row.counted) +
                    " contigs of the AS line; read all the same\n";
        }
        told += "INCONSISTENT ACE FILE: Contigs seen = " + std::to_string(expected.size()) +
                " contigs reported=" + std::to_string(row.counted) + "\n";
        if (std::string(row.name) == "OneFileTwice")
        {
            ASSERT_EQ(messages.substr(0, told.size()), told);
            std::istringstream rest(messages.substr(told.size()));
            std::string line;
            while (std::getline(rest, line))
            {
                EXPECT_EQ(line.find("WARNING: read "), 0u) << line;
                EXPECT_NE(line.find(" stands in contig "), std::string::npos) << line;
            }
            continue;
        }
        EXPECT_EQ(messages, told);
    }
}

// A contig's reads as "name start letter", "none" for a read without a start.
std::string Placements(const Contig& c)
{
    std::string out;
    for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
    {
        out += (i ? ", " : "") + c.mReads.mSeqs[i].mName + " ";
        out += HasAlignStart(c, i) ? std::to_string(c.mAlignStart[i]) + " " + c.mAlignDir[i]
                                   : std::string("none");
    }
    return out;
}

// One read record: RD line, bases, blank line, QA and DS lines.
std::string ReadRecord(const std::string& name, const std::string& bases)
{
    return "RD " + name + " " + std::to_string(bases.size()) + " 0 0\n" + bases + "\n\nQA 1 " +
           std::to_string(bases.size()) + " 1 " + std::to_string(bases.size()) + "\nDS x\n\n";
}

TEST(AceFileDamage, ReadsTakeTheAFLineOfTheirName)
{
    const std::string head = "AS 1 3\n\nCO c 8 3 0 U\nACGTACGT\n\nBQ\n1 1 1 1 1 1 1 1\n\n";
    struct Row
    {
        const char* name;
        std::string afLines;
        std::string reads;
        const char* placements;
        const char* messages;
    };
    const Row rows[] = {
        {"InFileOrder", "AF a U 1\nAF b C -2\nAF d U 5\n",
         ReadRecord("a", "ACGT") + ReadRecord("b", "GGT") + ReadRecord("d", "ACG"),
         "a 1 U, b -2 C, d 5 U", ""},
        {"InAnotherOrder", "AF d U 5\nAF a U 1\nAF b C -2\n",
         ReadRecord("a", "ACGT") + ReadRecord("b", "GGT") + ReadRecord("d", "ACG"),
         "a 1 U, b -2 C, d 5 U", ""},
        {"AFLineMissing", "AF a U 1\nAF d U 5\n",
         ReadRecord("a", "ACGT") + ReadRecord("b", "GGT") + ReadRecord("d", "ACG"),
         "a 1 U, b none, d 5 U", "WARNING: read b of contig c has no AF line; it has no start\n"},
        {"ReadRecordMissing", "AF a U 1\nAF b C -2\nAF d U 5\n",
         ReadRecord("a", "ACGT") + ReadRecord("d", "ACG"), "a 1 U, d 5 U",
         "WARNING: contig c has an AF line for b but no such read\n"
         "INCONSISTENT CONTIG READS: c Reads seen=2  reads reported=3\n"},
        {"TwoReadsOfOneNameTakeItsLinesInTurn", "AF a U 1\nAF b C -2\nAF a C 4\n",
         ReadRecord("a", "ACGT") + ReadRecord("b", "GGT") + ReadRecord("a", "AC"),
         "a 1 U, b -2 C, a 4 C", "WARNING: contig c holds two reads named a\n"},
        {"NoAFLines", "BS 1 8 a\n",
         ReadRecord("a", "ACGT") + ReadRecord("b", "GGT") + ReadRecord("d", "ACG"),
         "a none, b none, d none",
         "WARNING: read a of contig c has no AF line; it has no start\n"
         "WARNING: read b of contig c has no AF line; it has no start\n"
         "WARNING: read d of contig c has no AF line; it has no start\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AceFile ace;
        EXPECT_EQ(ReadAceText(ace, head + row.afLines + "\n" + row.reads), row.messages);
        EXPECT_EQ(ace.mIsConsistent,
                  std::string(row.messages).empty() ||
                      std::string(row.name).find("OneName") != std::string::npos);
        const Contig& c = ace.mContigs[0];
        EXPECT_EQ(Placements(c), row.placements);
        EXPECT_EQ(c.mAlignStart.size(), c.mReads.mSeqs.size());
        EXPECT_EQ(c.mAlignDir.size(), c.mReads.mSeqs.size());
    }
}

TEST(AceFileDamage, RecordsEndASequenceWithoutItsBlankLine)
{
    // The read r1 of 6 bases over two lines, then what follows its bases; the bases end as at a
    // blank line when a line starts a record. A line of only RD or BS, or of only DS while two
    // bases are still due, holds bases (all are base letters).
    const auto text = [](const std::string& bases, int count, const std::string& after) {
        return "AS 2 2\n\nCO c 4 1 0 U\nACGT\n\nBQ\n1 1 1 1\n\nAF r1 U 1\n\nRD r1 " +
               std::to_string(count) + " 0 0\n" + bases + after +
               "\nCO d 2 1 0 U\nAC\n\nBQ\n1 1\n\nAF r2 U 1\n\n" + ReadRecord("r2", "AC");
    };
    struct Row
    {
        const char* name;
        std::string text;
        const char* bases; // of r1
        const char* qa;    // the QA lines of c
        const char* messages;
    };
    const Row rows[] = {
        {"BlankLine", text("ACG\nTAC\n", 6, "\nQA 1 6 1 6\nDS x\n"), "ACGTAC", "QA 1 6 1 6", ""},
        {"QALine", text("ACG\nTAC\n", 6, "QA 1 6 1 6\nDS x\n"), "ACGTAC", "QA 1 6 1 6", ""},
        {"DSLine", text("ACG\nTAC\n", 6, "DS x\n"), "ACGTAC", "", ""},
        {"TagLine", text("ACG\nTAC\n", 6, "RT{\nr1 a b 1 2 3\n}\nDS x\n"), "ACGTAC", "", ""},
        {"NextContig", text("ACG\nTAC\n", 6, ""), "ACGTAC", "", ""},
        {"BaseLinesOfKeywordLetters", text("ACG\nRD\nBS\nDS\n", 9, "\nDS x\n"), "ACGRDBSDS", "",
         ""},
        {"DSLineWhenTheBasesAreComplete", text("ACG\nTAC\nDS\n", 6, ""), "ACGTAC", "", ""},
        {"LineOfBasesMissing", text("ACG\n", 6, "\nQA 1 6 1 6\nDS x\n"), "ACG", "QA 1 6 1 6",
         "WARNING: read r1 of contig c holds 3 bases; its RD line says 6\n"},
        {"KeywordInsideTheDescription",
         text("ACG\nTAC\n", 6, "\nDS TEMPLATE: tRD DIRECTION: fwd\n"), "ACGTAC", "", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AceFile ace;
        EXPECT_EQ(ReadAceText(ace, row.text), row.messages);
        EXPECT_EQ(ace.mIsConsistent, std::string(row.messages).empty());
        ASSERT_EQ(ace.mContigs.size(), 2u);
        ASSERT_EQ(ace.mContigs[0].mReads.mSeqs.size(), 1u);
        EXPECT_EQ(BasesOf(ace.mContigs[0].mReads.mSeqs[0]), row.bases);
        std::string qa;
        for (const std::string& line : ace.mContigs[0].mQALines)
        {
            qa += line;
        }
        EXPECT_EQ(qa, row.qa);
        EXPECT_EQ(ace.mContigs[1].mName, "d");
        EXPECT_EQ(Placements(ace.mContigs[1]), "r2 1 U");
    }
    // An RD line without the read's length is told, as a count that differs is.
    AceFile noLength;
    EXPECT_EQ(ReadAceText(noLength, "AS 1 1\n\nCO c 2 1 0 U\nAC\n\nBQ\n1 1\n\nAF r U 1\n\n"
                                    "RD r\nAC\n\nDS x\n"),
              "WARNING: read r of contig c holds 2 bases; its RD line gives no length\n");
    EXPECT_FALSE(noLength.mIsConsistent);

    // The template word of a description that holds the letters RD is recorded.
    AceFile ace;
    ReadAceText(ace, text("ACG\nTAC\n", 6, "\nDS TEMPLATE: tRD DIRECTION: fwd\n"));
    EXPECT_EQ(ace.mContigs[0].mReadTemplateMap.find("r1")->second, "tRD");
}

TEST(AceFileDamage, QALinesStayWithTheirReads)
{
    // The middle read has no QA line, and the QA and DS lines of a read whose RD line is gone
    // follow the last one: each read keeps its own line, an empty one when it has none.
    AceFile ace;
    EXPECT_EQ(ReadAceText(ace, "AS 1 3\n\nCO c 2 3 0 U\nAC\n\nBQ\n1 1\n\n"
                               "AF a U 1\nAF b U 1\nAF d U 1\nAF e U 1\n\n"
                               "RD a 2 0 0\nAC\n\nQA 1 2 1 2\nDS x\n\n"
                               "RD b 1 0 0\nA\n\nDS x\n\n"
                               "RD d 2 0 0\nAC\n\nQA 2 2 2 2\nDS x\n\n"
                               "AC\n\nQA 1 1 1 1\nDS x\n"),
              "WARNING: contig c has an AF line for e but no such read\n");
    const Contig& c = ace.mContigs[0];
    EXPECT_EQ(c.mQALines, (std::vector<std::string>{"QA 1 2 1 2", "", "QA 2 2 2 2"}));
    EXPECT_EQ(c.mReads.mSeqs.size(), 3u);
}

TEST(AceFileDamage, ConsensusQualitiesThatDoNotFit)
{
    const std::string reads = "AF r U 1\n\n" + ReadRecord("r", "AC");
    struct Row
    {
        const char* name;
        std::string section;
        std::vector<int> values;
        const char* messages;
    };
    const Row rows[] = {
        {"OneValuePerBase", "BQ\n5 6 7\n\n", {5, 0, 6, 7}, ""},
        {"ValuesMissing",
         "BQ\n5 6\n\n",
         {5, 0, 6},
         "WARNING: contig c has 2 BQ values for 3 unpadded bases\n"},
        {"ValuesOver",
         "BQ\n5 6 7 8\n\n",
         {5, 0, 6, 7, 8},
         "WARNING: contig c has 4 BQ values for 3 unpadded bases\n"},
        {"NoSection", "", {}, "WARNING: contig c has no BQ section\n"},
        {"NoSectionButItsValues", "5 6 7\n\n", {}, "WARNING: contig c has no BQ section\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AceFile ace;
        EXPECT_EQ(ReadAceText(ace, "AS 1 1\n\nCO c 4 1 0 U\nA*CG\n\n" + row.section + reads),
                  row.messages);
        EXPECT_EQ(ace.mIsConsistent, std::string(row.messages).empty());
        EXPECT_EQ(ace.mContigs[0].mQuality.mValues, row.values);
        EXPECT_EQ(Placements(ace.mContigs[0]), "r 1 U");
    }
}

TEST(AceFileDamage, ReadNamesThatStandTwice)
{
    const auto contig = [](const std::string& name, const std::vector<std::string>& reads) {
        std::string out =
            "CO " + name + " 2 " + std::to_string(reads.size()) + " 0 U\nAC\n\nBQ\n1 1\n\n";
        for (const std::string& r : reads)
        {
            out += "AF " + r + " U 1\n";
        }
        out += "\n";
        for (const std::string& r : reads)
        {
            out += ReadRecord(r, "AC");
        }
        return out;
    };
    AceFile ace;
    EXPECT_EQ(ReadAceText(ace, "AS 3 7\n\n" + contig("a", {"r1", "r2", "r1"}) +
                                   contig("b", {"r3", "r2"}) + contig("e", {"r2", "r4"})),
              "WARNING: contig a holds two reads named r1\n"
              "WARNING: read r2 stands in contig a and in contig b\n"
              "WARNING: read r2 stands in contig a and in contig e\n");
    // Both reads are kept; the counts agree with the file.
    EXPECT_TRUE(ace.mIsConsistent);
    EXPECT_EQ(ace.mContigs[0].mReads.mSeqs.size(), 3u);
    ace.BuildReadHash();
    EXPECT_EQ(ace.mContigs[0].mReadIdxMap.find("r1")->second, 2);
    EXPECT_EQ(ace.mReadContigMap.count("r2"), 3u);
}

// A contig of 8 columns with the reads a (at 1), nostart (no AF line) and far (at column 1000).
const char* const kWithoutStart = "AS 1 3\n\nCO c 8 3 0 U\nACGTACGT\n\nBQ\n"
                                  "30 30 30 30 30 30 30 30\n\nAF a U 1\nAF far C 1000\n\n"
                                  "RD a 8 0 0\nACGTACGT\n\nQA 1 8 1 8\nDS x\n\n"
                                  "RD nostart 4 0 0\nTTTT\n\nQA 1 4 1 4\nDS x\n\n"
                                  "RD far 4 0 0\nGGGG\n\nQA 1 4 1 4\nDS x\n";

TEST(AceFileDamage, ReadsWithoutAStartCoverNothing)
{
    AceFile ace;
    EXPECT_EQ(ReadAceText(ace, kWithoutStart),
              "WARNING: read nostart of contig c has no AF line; it has no start\n");
    ace.BuildReadHash();
    ace.AddFakeQualityValues();
    Contig& c = ace.mContigs[0];
    ASSERT_EQ(Placements(c), "a 1 U, nostart none, far 1000 C");
    EXPECT_EQ(c.mAlignStart[1], kNoAlignStart);
    for (int p = 0; p < 8; ++p)
    {
        EXPECT_EQ(c.CalcCoverage(p), 1) << p;
        EXPECT_EQ(c.GetAlignedCharacter(1, p), '.') << p;
    }
    std::vector<int> coverage;
    c.GetCoverage(coverage);
    EXPECT_EQ(coverage, std::vector<int>(8, 1));
    EXPECT_EQ(c.GetNumReadsInWindow(0, 7), 1);

    // Written without its AF line, the read reads back as it was, told again.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::ostringstream written;
    written << "AS 1 3\n";
    c.WriteAce(written);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(written.str().find("AF nostart"), std::string::npos);
    AceFile again;
    EXPECT_EQ(ReadAceText(again, written.str()),
              "WARNING: read nostart of contig c has no AF line; it has no start\n");
    EXPECT_EQ(Placements(again.mContigs[0]), Placements(c));

    // Reversed, the placed reads are mirrored; the read without a start keeps none.
    Contig reversed = c;
    testing::internal::CaptureStderr();
    reversed.ReverseComplementContig();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Placements(reversed), "a 1 C, nostart none, far -994 U");

    // Shifts take the least and greatest start of the placed reads only.
    Contig shifted = c;
    int least = 0;
    int greatest = 0;
    shifted.FixupAlignStarts(0, least, greatest);
    EXPECT_EQ(least, 1);
    EXPECT_EQ(greatest, 1000);
    EXPECT_EQ(Placements(shifted), "a 0 U, nostart none, far 999 C");
}

TEST(AceFileDamage, ReadsWithoutAStartMoveWithoutOne)
{
    // Copies of a read without a start, and so the pieces a split or a merge makes, keep no
    // start; a copy's consensus spans the placed reads only, however far they lie from column 1.
    AceFile ace;
    ReadAceText(ace, kWithoutStart);
    ace.BuildReadHash();
    Contig& c = ace.mContigs[0];
    c.mReadQualities.mQuals.resize(3);
    for (size_t i = 0; i < 3; ++i)
    {
        c.mReadQualities.mQuals[i].mValues.assign(c.mReads.mSeqs[i].mBases.size(), 30);
    }
    Contig piece;
    testing::internal::CaptureStderr();
    for (const char* name : {"far", "nostart"})
    {
        c.CopyRead(piece, name);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: read nostart has no start; copied without one\n");
    EXPECT_EQ(Placements(piece), "far 1000 C, nostart none");
    piece.CreateConsensusForCopy();
    EXPECT_EQ(Placements(piece), "far 0 C, nostart none");
    EXPECT_EQ(BasesOf(piece), "GGG");

    // Merged at an offset, the placed reads move; the copy without a start is told again.
    Contig merged = c;
    Contig other;
    c.CopyRead(other, "a");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    c.CopyRead(other, "nostart");
    merged.MergeContigRight(other, 4);
    const std::string told = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    const std::string copied = "WARNING: read nostart has no start; copied without one\n";
    EXPECT_EQ(told.substr(0, 2 * copied.size()), copied + copied);
    EXPECT_EQ(Placements(other), "a 5 U, nostart none");
    EXPECT_EQ(Placements(merged), "a 1 U, nostart none, far 1000 C, a 5 U, nostart none");
    EXPECT_EQ(merged.mBases.size(), 1003u);

    // Reads that a caller adds to a contig whose earlier reads lack starts leave those without.
    Contig added;
    added.mReads.mSeqs.resize(2);
    added.mAlignStart = {3};
    added.mAlignDir = {'U'};
    SequenceVector more;
    more.mSeqs.resize(1);
    more.mSeqs[0].mBases = {'A'};
    std::vector<int> offsets = {7};
    added.AddReadsNoBS(more, offsets);
    EXPECT_EQ(added.mAlignStart, (std::vector<int>{3, kNoAlignStart, 7}));
    EXPECT_FALSE(HasAlignStart(added, 1));

    // So does a read whose start entry is missing altogether, copied to another contig.
    Contig bare;
    bare.mReads.mSeqs.resize(1);
    bare.mReads.mSeqs[0].mName = "x";
    bare.RebuildTemplateInfo();
    Contig destination;
    testing::internal::CaptureStderr();
    bare.CopyRead(destination, "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: read x has no start; copied without one\n");
    EXPECT_EQ(Placements(destination), "x none");
    EXPECT_EQ(destination.mAlignStart, std::vector<int>{kNoAlignStart});
}

} // namespace
