// The library's road through the assembly model on one generated assembly: load a gzip ACE file
// with its quality file, measure it, judge checkpoints, split, trim, remove, write and read back.
#include "assembly/AceFile.h"
#include "assembly/ContigEvalUtils.h"
#include "assembly/ContigFixupUtils.h"
#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned kSeed = 20261216;

// One read of a generated contig: its 1-based start, padded length, orientation letter and the
// template it names in its DS text (none when empty).
struct PlannedRead
{
    std::string name;
    int start;
    int length;
    char dir;
    std::string templateName;
};

struct PlannedContig
{
    std::string name;
    int length;
    std::vector<PlannedRead> reads;
};

// prefix followed by the number (appended in place: GCC 12 warns wrongly about a literal + string
// at -O3).
std::string Numbered(const char* prefix, int number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

// Contig1, 4000 columns: five mate pairs on 0..1799 and five on 2100..3899 (template coverage 0 on
// 1802..2100), four BAC reads bridging 1700..2499 and one BAC read on 3500..3999.
// Contig2, 1000 columns: one read alone on each end (0..99, 900..999) and seven groups of three
// reads over 100..899 (read coverage 3 at both ends of that stretch, 6 inside it).
// Contig3, 600 columns: two reads end to end, coverage 1.
std::vector<PlannedContig> Plan()
{
    PlannedContig one{"Contig1", 4000, {}};
    auto pairs = [&one](int firstTemplate, int firstStart) {
        for (int k = 0; k < 5; ++k)
        {
            const int t = firstTemplate + k;
            one.reads.push_back({Numbered("gnl|ti|", 1000 + 2 * t), firstStart + 100 * k, 500, 'U',
                                 Numbered("T", t)});
        }
        for (int k = 0; k < 5; ++k)
        {
            const int t = firstTemplate + k;
            one.reads.push_back({Numbered("gnl|ti|", 1001 + 2 * t), firstStart + 900 + 100 * k, 500,
                                 'C', Numbered("T", t)});
        }
    };
    pairs(0, 1);
    for (int k = 0; k < 4; ++k)
    {
        one.reads.push_back({Numbered("c1b", k), 1701 + 100 * k, 500, 'U', ""});
    }
    pairs(5, 2101);
    one.reads.push_back({"c1x", 3501, 500, 'C', ""});

    PlannedContig two{"Contig2", 1000, {}};
    two.reads.push_back({"c2a", -99, 200, 'U', ""});
    for (int j = 0; j < 7; ++j)
    {
        for (int k = 0; k < 3; ++k)
        {
            two.reads.push_back({Numbered("c2t", j) + Numbered("_", k), 101 + 100 * j, 200,
                                 k == 1 ? 'C' : 'U', ""});
        }
    }
    two.reads.push_back({"c2z", 901, 200, 'U', ""});

    PlannedContig three{"Contig3", 600, {{"c3a", 1, 300, 'U', ""}, {"c3b", 301, 300, 'U', ""}}};
    return {one, two, three};
}

std::string In50s(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i += 50)
    {
        out += text.substr(i, 50) + "\n";
    }
    return out.empty() ? "\n" : out;
}

// The ACE text and the quality file of the planned contigs, from a seeded generator: random
// bases with a pad in about every 25th column, reads copied from the consensus (random bases
// where they hang over an end), qualities 20 to 59.
void Generate(const std::vector<PlannedContig>& plan, std::string& ace, std::string& qual)
{
    std::mt19937 rng(kSeed);
    auto base = [&rng]() { return "ACGT"[rng() % 4]; };
    int totalReads = 0;
    for (const PlannedContig& c : plan)
    {
        totalReads += static_cast<int>(c.reads.size());
    }
    ace = "AS " + std::to_string(plan.size()) + " " + std::to_string(totalReads) + "\n\n";
    qual.clear();
    for (const PlannedContig& c : plan)
    {
        std::string consensus;
        for (int i = 0; i < c.length; ++i)
        {
            consensus += rng() % 25 == 0 ? '*' : base();
        }
        ace += "CO " + c.name + " " + std::to_string(c.length) + " " +
               std::to_string(c.reads.size()) + " 1 U\n" + In50s(consensus) + "\nBQ\n";
        int values = 0;
        for (char b : consensus)
        {
            if (b != '*')
            {
                ace += std::to_string(20 + rng() % 40) + (++values % 50 == 0 ? "\n" : " ");
            }
        }
        ace += "\n\n";
        for (const PlannedRead& r : c.reads)
        {
            ace += "AF " + r.name + " " + r.dir + " " + std::to_string(r.start) + "\n";
        }
        ace += "BS 1 " + std::to_string(c.length) + " " + c.reads[0].name + "\n\n";
        for (const PlannedRead& r : c.reads)
        {
            std::string bases;
            for (int k = 0; k < r.length; ++k)
            {
                const int column = r.start - 1 + k;
                bases += column >= 0 && column < c.length ? consensus[column] : base();
            }
            const std::string length = std::to_string(r.length);
            ace += "RD " + r.name + " " + length + " 0 0\n" + In50s(bases) + "\nQA 1 " + length +
                   " 1 " + length + "\nDS CHROMAT_FILE: " + r.name + " PHD_FILE: " + r.name +
                   ".phd.1";
            if (!r.templateName.empty())
            {
                ace += std::string(" TEMPLATE: ") + r.templateName +
                       " DIRECTION: " + (r.dir == 'U' ? "fwd" : "rev");
            }
            ace += "\n\n";
            qual += ">" + r.name + "\n";
            for (char b : bases)
            {
                if (b != '*')
                {
                    qual += std::to_string(20 + rng() % 40) + " ";
                }
            }
            qual += "\n";
        }
    }
}

bool WriteGzip(const std::string& path, const std::string& bytes)
{
    gzFile f = gzopen(path.c_str(), "wb");
    if (f == nullptr)
    {
        return false;
    }
    const int written = gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
    return gzclose(f) == Z_OK && written == static_cast<int>(bytes.size());
}

// Runs the splitting in a folder of its own, so that debug copies of pieces land there.
class InFolder
{
  public:
    explicit InFolder(const std::string& path) : mOld(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~InFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(mOld, ignored);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::filesystem::path mOld;
};

std::vector<std::string> Names(const AceFile& assembly)
{
    std::vector<std::string> names;
    for (const Contig& c : assembly.mContigs)
    {
        names.push_back(c.mName + "/" + std::to_string(c.mReads.mSeqs.size()));
    }
    return names;
}

ContigCheck Checkpoint(const std::string& contig, const std::string& side, int start, int end)
{
    ContigCheck c;
    c.mContigName = contig;
    c.mSide = side;
    c.mStart = start;
    c.mEnd = end;
    return c;
}

// The written contig, as read back, holds what the edited contig held.
void ExpectSameContig(const Contig& back, const Contig& mine)
{
    SCOPED_TRACE(mine.mName);
    EXPECT_EQ(back.mName, mine.mName);
    EXPECT_EQ(back.mBases, mine.mBases);
    EXPECT_EQ(back.mNumPaddedBases, mine.mNumPaddedBases);
    EXPECT_EQ(mine.mNumPaddedBases, static_cast<int>(mine.mBases.size()));
    EXPECT_EQ(back.mNumReads, mine.mNumReads);
    EXPECT_EQ(mine.mNumReads, static_cast<int>(mine.mReads.mSeqs.size()));
    EXPECT_EQ(back.mNumBaseSeqs, mine.mNumBaseSeqs);
    ASSERT_EQ(back.mBaseSegments.size(), mine.mBaseSegments.size());
    for (size_t k = 0; k < mine.mBaseSegments.size(); ++k)
    {
        EXPECT_EQ(back.mBaseSegments[k].mStart, mine.mBaseSegments[k].mStart);
        EXPECT_EQ(back.mBaseSegments[k].mEnd, mine.mBaseSegments[k].mEnd);
        EXPECT_EQ(back.mBaseSegments[k].mReadName, mine.mBaseSegments[k].mReadName);
    }
    ASSERT_EQ(back.mReads.mSeqs.size(), mine.mReads.mSeqs.size());
    for (size_t i = 0; i < mine.mReads.mSeqs.size(); ++i)
    {
        EXPECT_EQ(back.mReads.mSeqs[i].mName, mine.mReads.mSeqs[i].mName);
        EXPECT_EQ(back.mReads.mSeqs[i].mBases, mine.mReads.mSeqs[i].mBases);
        EXPECT_EQ(back.mReads.mSeqs[i].mDescription, mine.mReads.mSeqs[i].mDescription);
    }
    EXPECT_EQ(back.mAlignStart, mine.mAlignStart);
    EXPECT_EQ(back.mAlignDir, mine.mAlignDir);
    EXPECT_EQ(back.mQALines, mine.mQALines);
    // Pads carry no value in the file; every other column keeps its quality.
    const size_t n = std::min(mine.mQuality.mValues.size(), mine.mBases.size());
    for (size_t p = 0; p < n; ++p)
    {
        if (mine.mBases[p] != '*')
        {
            ASSERT_LT(p, back.mQuality.mValues.size());
            EXPECT_EQ(back.mQuality.mValues[p], mine.mQuality.mValues[p]) << "column " << p;
        }
    }
}

} // namespace

TEST(AssemblyRoad, LoadJudgeSplitTrimRemoveWriteAndReadBack)
{
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::vector<PlannedContig> plan = Plan();
    std::string ace;
    std::string qual;
    Generate(plan, ace, qual);
    ASSERT_TRUE(WriteGzip(dir.Path("road.ace.gz"), ace));
    dir.Write("road.qual", qual);

    // Load: the compressed ACE file is taken because road.ace.gz exists, the quality file plain.
    AceFile assembly;
    testing::internal::CaptureStderr();
    assembly.ReadAll(dir.Path("road"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(assembly.mIsConsistent);
    EXPECT_EQ(Names(assembly), (std::vector<std::string>{"Contig1/25", "Contig2/23", "Contig3/2"}));
    for (const Contig& c : assembly.mContigs)
    {
        ASSERT_EQ(c.mReadQualities.mQuals.size(), c.mReads.mSeqs.size());
        for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
        {
            // One value per padded position: the quality file held one per base.
            EXPECT_EQ(c.mReadQualities.mQuals[i].mValues.size(), c.mReads.mSeqs[i].mBases.size());
        }
    }

    // Statistics.
    assembly.ComputeAllContigStats();
    EXPECT_EQ(assembly.mStatContigs, 3);
    EXPECT_EQ(assembly.mStatReads, 50);
    EXPECT_EQ(assembly.mStatTIReads, 20);
    EXPECT_EQ(assembly.mTotalLength, 5600);
    EXPECT_EQ(assembly.mMaxLength, 4000);
    EXPECT_EQ(assembly.mN50, 4000);

    // Template profiles: Contig1's mate pairs leave a gap in the template coverage.
    std::vector<int> coverage;
    assembly.mContigs[0].GetTemplateCoverage(coverage);
    int gap = -1;
    ASSERT_TRUE(FeatureBetween(coverage, 0, 1000, 3000, gap));
    int gapLeft = gap;
    int gapRight = gap;
    ExpandFeature(coverage, 0, gapLeft, gapRight);
    EXPECT_EQ(gapLeft, 1801);
    EXPECT_EQ(gapRight, 2101);
    EXPECT_TRUE(assembly.mContigs[1].TemplateCoverIsZero());

    // Checkpoints: a left and a right one about the gap pair up; a lone right one stays.
    ContigChecks checks;
    checks.mChecks = {Checkpoint("Contig1", "left", 1850, 1900),
                      Checkpoint("Contig1", "right", 1950, 2000),
                      Checkpoint("Contig1", "right", 3000, 3050)};
    testing::internal::CaptureStdout();
    checks.MergePairs(500);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Merging Checkpoints: Contig1 left 1850-1900\tContig1 right 1950-2000\n");
    std::vector<std::vector<int>> starts(assembly.mContigs.size());
    std::vector<std::vector<int>> ends(assembly.mContigs.size());
    testing::internal::CaptureStdout();
    for (size_t c = 0; c < assembly.mContigs.size(); ++c)
    {
        IdentifySplits(assembly.mContigs[c], checks, starts[c], ends[c]);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Contig1\tMergedCheckpoint 1850:2000  -->\t\tRULE 1 TEMPLATE0    1801:2101\n"
              "Contig1\tCheckpoint 3000:3050  -->\t\tRULE NONE\n");
    EXPECT_EQ(starts, (std::vector<std::vector<int>>{{1801}, {}, {}}));
    EXPECT_EQ(ends, (std::vector<std::vector<int>>{{2101}, {}, {}}));

    // Splitting at the rule window: the bridging reads form a middle piece without template
    // coverage, shorter than 1000 columns, which is dropped; the right piece is appended.
    {
        InFolder inDir(dir.Path("."));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        assembly.MultiSplitContig(1000, 0, starts[0], ends[0]);
        testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("\tAdd C2 Contig1R\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("\tAdd C1 "), std::string::npos) << out;
    }
    EXPECT_EQ(Names(assembly),
              (std::vector<std::string>{"Contig1L/10", "Contig2/23", "Contig3/2", "Contig1R/11"}));

    // Tails by read coverage. Contig1L's tail reads have good mates in its template cache and
    // stay; the new right piece has an empty cache, so its tail reads go, as do Contig2's lone
    // end reads; Contig3 never reaches the threshold and is marked.
    std::vector<std::string> removed;
    StringSet marked;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (Contig& c : assembly.mContigs)
    {
        std::vector<int> readCoverage;
        c.GetCoverage(readCoverage);
        TrimTails(c, removed, marked, readCoverage);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Total removed reads: 0\n"
                                                      "Total removed reads: 2\n"
                                                      "Mark for removal: Contig3\n"
                                                      "Total removed reads: 4\n");
    EXPECT_EQ(removed, (std::vector<std::string>{"c2a", "c2z", "gnl|ti|1010", "c1x"}));
    EXPECT_EQ(marked.size(), 1u);
    EXPECT_TRUE(marked.contains("Contig3"));

    std::vector<std::string> markedNames(marked.begin(), marked.end());
    testing::internal::CaptureStdout();
    RemoveContigs(assembly, markedNames);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Remove contigs Beforesize=4\t\n"
                                                      "size=4\tRemove Contig3\tsize=3\n"
                                                      "Remove contigs Aftersize=3\t\n");
    EXPECT_EQ(Names(assembly),
              (std::vector<std::string>{"Contig1L/10", "Contig2/21", "Contig1R/9"}));

    // Write every contig behind an AS line and read the file back whole.
    int reads = 0;
    for (const Contig& c : assembly.mContigs)
    {
        reads += static_cast<int>(c.mReads.mSeqs.size());
    }
    {
        std::ofstream out(dir.Path("edited.ace"), std::ios::binary);
        out << "AS " << assembly.mContigs.size() << " " << reads << "\n\n";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        for (Contig& c : assembly.mContigs)
        {
            c.WriteAce(out);
        }
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
    }
    AceFile back;
    testing::internal::CaptureStderr();
    back.Read(dir.Path("edited.ace"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("INCONSISTENT"), std::string::npos) << err;
    EXPECT_EQ(err.find("WARNING"), std::string::npos) << err;
    EXPECT_TRUE(back.mIsConsistent);
    EXPECT_EQ(back.mNumContigs, 3);
    EXPECT_EQ(back.mNumReads, reads);
    ASSERT_EQ(back.mContigs.size(), assembly.mContigs.size());
    for (size_t c = 0; c < back.mContigs.size(); ++c)
    {
        ExpectSameContig(back.mContigs[c], assembly.mContigs[c]);
    }
}
