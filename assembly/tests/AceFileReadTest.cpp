// Tests of the ACE reader: sections, keyword rules, messages and the read-name indexes.
#include "assembly/AceFile.h"
#include "assembly/tests/AceFileReadFixtures.h"

#include <gtest/gtest.h>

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
                                "RD r2 12 0 1\n"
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

TEST(AceFileRead, TwoContigsWhole)
{
    AceFile ace;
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
    EXPECT_EQ(BasesOf(c), "ACG*Tacg");
    EXPECT_EQ(c.mQuality.mValues, (std::vector<int>{10, 20, 30, 0, 40, 50, 60, 70}));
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
    EXPECT_EQ(BasesOf(c.mReads.mSeqs[1]), "AAAAAAGTACG");
    EXPECT_EQ(c.mQALines, (std::vector<std::string>{"QA 1 5 1 5", "QA 1 12 1 12"}));
    EXPECT_EQ(c.mTemplateReadMap.count("t1"), 2u);
    EXPECT_EQ(c.mReadDirectionMap.find(1)->second, 1);

    const Contig& d = ace.mContigs[1];
    EXPECT_EQ(d.mName, "Contig2");
    EXPECT_EQ(BasesOf(d), "TTT");
    ASSERT_EQ(d.mReads.mSeqs.size(), 1u);
    EXPECT_EQ(d.mReads.mSeqs[0].mDescription, "CHROMAT_FILE: r3");
    EXPECT_TRUE(d.mTemplateReadMap.empty());
}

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

} // namespace
