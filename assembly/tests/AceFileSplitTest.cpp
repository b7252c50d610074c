// Tests of contig splitting: read sets, start normalisation, change points, moving reads into
// pieces, debug copies, splitting at several windows and carrying windows over.
#include "assembly/AceFile.h"
#include "assembly/AceFileEditing.h"
#include "assembly/tests/AceFileEditFixtures.h"
#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using editfixtures::Capture;
using editfixtures::ExpectSameContig;
using editfixtures::GoodPair;
using editfixtures::MakeContig;
using editfixtures::Numbered;
using editfixtures::ReadSpec;
using editfixtures::Text;

// A split piece for AdjustSplitPoints: only its read count, length and least start matter.
Contig PieceOf(int reads, int length, int shift)
{
    Contig c;
    c.mReads.mSeqs.resize(static_cast<size_t>(reads));
    c.mBases.assign(static_cast<size_t>(length), 'A');
    // AdjustSplitPoints subtracts this least start from a carried window that lands in the piece,
    // as the rows of its tests show.
    c.mShiftMinStart = shift;
    return c;
}

// Runs the test inside a fresh temporary folder as the current directory.
class InTempDir
{
  public:
    // The old directory is saved first so the destructor can return to it; if getcwd fails, mOld
    // stays empty and no return is made. Path("") names the temporary folder itself.
    InTempDir()
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer) != nullptr)
        {
            mOld = buffer;
        }
        EXPECT_TRUE(mDir.Ok());
        EXPECT_EQ(chdir(mDir.Path("").c_str()), 0);
    }
    // The destructor body runs before mDir is destroyed, so the process leaves the folder before
    // that member goes away.
    ~InTempDir()
    {
        if (!mOld.empty())
        {
            EXPECT_EQ(chdir(mOld.c_str()), 0);
        }
    }
    // Copies are deleted, so each temporary folder and saved directory belongs to a single object.
    InTempDir(const InTempDir&) = delete;
    InTempDir& operator=(const InTempDir&) = delete;
    const TempDir& Dir() const { return mDir; }

  private:
    TempDir mDir;
    std::string mOld;
};

// Names come in the order of mReads.mSeqs, so comparisons also pin the order of reads in a piece.
std::vector<std::string> Names(const Contig& c)
{
    std::vector<std::string> names;
    for (const Sequence& r : c.mReads.mSeqs)
    {
        names.push_back(r.mName);
    }
    return names;
}

// Standard output without the uncovered-column examples of the segment rebuild.
std::string WithoutExamples(const std::string& out)
{
    // rfind with position 0 only matches at the start, so only lines beginning with a tab and
    // "consensus " are dropped; each kept line ends with a newline, even a last line that had
    // none.
    std::istringstream in(out);
    std::string line;
    std::string kept;
    while (std::getline(in, line))
    {
        if (line.rfind("\tconsensus ", 0) != 0)
        {
            kept += line + "\n";
        }
    }
    return kept;
}

// Reads given by their 0-based extents s..e (start s + 1, length e - s + 1).
ReadSpec Extent(const std::string& name, int s, int e, const std::string& templateName = "")
{
    // Starts are 1-based: Extent("r", 50, 150) gives a read of 101 bases at start 51.
    return ReadSpec(name, std::string(static_cast<size_t>(e - s + 1), 'A'), s + 1, 'U',
                    templateName);
}

// With the window 100..200, a read that touches or crosses one edge goes to the middle unless it
// has a good mate, which keeps it on that edge's side; one crossing both edges goes right when
// mated, and one wholly inside stays in the middle either way.
TEST(ContigFindReadSets, WindowCasesWithAndWithoutGoodMates)
{
    struct Row
    {
        const char* name;
        int s;
        int e;
        bool mate;
        const char* side;
    };
    const Row rows[] = {
        {"AcrossStart", 50, 150, false, "middle"}, {"AcrossStartMated", 50, 150, true, "left"},
        {"AcrossEnd", 150, 250, false, "middle"},  {"AcrossEndMated", 150, 250, true, "right"},
        {"Inside", 120, 180, false, "middle"},     {"InsideMated", 120, 180, true, "middle"},
        {"BothEdges", 90, 300, false, "middle"},   {"BothEdgesMated", 90, 300, true, "right"},
        {"WhollyLeft", 10, 99, true, "left"},      {"WhollyRight", 201, 260, false, "right"},
        {"EndsAtStart", 10, 100, false, "middle"}, {"StartsAtEnd", 200, 260, true, "right"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = MakeContig("C", std::string(400, 'A'),
                              {Extent("r", row.s, row.e, "T"), Extent("other", 0, 1, "U")});
        if (row.mate)
        {
            // The reads' templates, U for "other" and T for "r", both get a good pair record,
            // which is the case the rows call mated.
            c.mTemplates = {GoodPair("U"), GoodPair("T")};
        }
        else
        {
            TemplateInfo bad = GoodPair("T");
            bad.mIsGood = 0;
            c.mTemplates = {bad, GoodPair("T")}; // the first record of a name decides
        }
        // left starts with a stale entry that the expected lists lack, so FindReadSets must clear
        // its output lists before filling them.
        std::vector<std::string> left = {"stale"};
        std::vector<std::string> middle;
        std::vector<std::string> right;
        Capture capture;
        c.FindReadSets(100, 200, left, middle, right);
        EXPECT_EQ(capture.Err(), "");
        const std::vector<std::string> wanted = {"r"};
        EXPECT_EQ(middle == wanted, std::string(row.side) == "middle");
        EXPECT_EQ(right == wanted, std::string(row.side) == "right");
        // "other" covers columns 0..1, before the window, so it is always left; r comes first
        // because it comes first in the contig.
        const std::vector<std::string> leftWanted = std::string(row.side) == "left"
                                                        ? std::vector<std::string>{"r", "other"}
                                                        : std::vector<std::string>{"other"};
        EXPECT_EQ(left, leftWanted);
    }
}

TEST(ContigFindReadSets, ReadWithoutStartHasNoHome)
{
    Contig c = MakeContig("C", std::string(30, 'A'), {Extent("a", 0, 4), Extent("b", 20, 25)});
    // Cutting mAlignStart to one entry leaves b without a start: it lands in no list, and the
    // total of 1 against 2 reads is reported on standard error.
    c.mAlignStart.resize(1);
    std::vector<std::string> left, middle, right;
    Capture capture;
    c.FindReadSets(10, 15, left, middle, right);
    EXPECT_EQ(left, std::vector<std::string>{"a"});
    EXPECT_EQ(capture.Err(), "\tERROR BUG  This read has no home: b\n"
                             "ERROR: Left+Middle+Right=1 mReads.size=2\n"
                             "ERROR: Left = 1\tMiddle=0\tRight=0\n");
}

TEST(ContigFindReadSets, GoodMatesAnswerAsTheMateQuery)
{
    // The fixed seed makes each round's random contig repeatable, and the trace names the seed and
    // round when a check fails.
    std::mt19937 rng(4120);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE("seed 4120 round " + std::to_string(round));
        Contig c = editfixtures::RandomContig(rng, 80, 30);
        // "ghost" is in the template map but is no read of the contig, and "nobody" is in neither;
        // GoodMates must agree with HasGoodMateInContig on the first and answer no for the second.
        c.mReadTemplateMap["ghost"] = "t0";
        const GoodMates mates(c);
        for (const Sequence& r : c.mReads.mSeqs)
        {
            EXPECT_EQ(mates.Has(r.mName), c.HasGoodMateInContig(r.mName)) << r.mName;
        }
        EXPECT_EQ(mates.Has("ghost"), c.HasGoodMateInContig("ghost"));
        EXPECT_FALSE(mates.Has("nobody"));
    }
}

// Starts move by the new least minus the old least: 15, 11 and 40 become 4, 0 and 29; for D, -3 -
// (-7) + 5 = 9 and -7 - (-7) + 5 = 5.
TEST(ContigFixupAlignStarts, NormalisesToTheNewLeastAndRecordsTheShift)
{
    Contig c = MakeContig("C", "", {{"a", "AAAA", 15}, {"b", "AA", 11}, {"c", "A", 40}});
    int least = -1;
    int greatest = -1;
    c.FixupAlignStarts(0, least, greatest);
    EXPECT_EQ(least, 11);
    EXPECT_EQ(greatest, 40);
    EXPECT_EQ(c.mShiftMinStart, 11);
    EXPECT_EQ(c.mShiftMaxStart, 40);
    EXPECT_EQ(c.mAlignStart, (std::vector<int>{4, 0, 29}));
    // Negative starts, and a contig without reads.
    Contig d = MakeContig("D", "", {{"a", "A", -3}, {"b", "A", -7}});
    d.FixupAlignStarts(5, least, greatest);
    EXPECT_EQ(d.mAlignStart, (std::vector<int>{9, 5}));
    // The greatest start begins at 0, so with only negative starts it stays 0.
    EXPECT_EQ(greatest, 0);
    Contig empty;
    empty.FixupAlignStarts(0, least, greatest);
    // Without reads, the least and mShiftMinStart are both set to 99999999.
    EXPECT_EQ(least, 99999999);
    EXPECT_EQ(empty.mShiftMinStart, 99999999);
}

// Reads that all start far right of column 1 move all the way to the new least start, wherever
// they lie in the int range.
TEST(ContigFixupAlignStarts, ReadsFarRightMoveAllTheWay)
{
    struct Row
    {
        const char* name;
        std::vector<int> starts;
        int newLeast;
        std::vector<int> want;
    };
    const Row rows[] = {
        {"least just below 10^8", {99999999, 100000004}, 0, {0, 5}},
        {"least at 10^8", {100000000, 100000005}, 0, {0, 5}},
        {"least read second", {150000005, 150000000}, 0, {5, 0}},
        {"to a new least of 7", {100000000, 100000005}, 7, {7, 12}},
        {"near the greatest int", {INT_MAX, INT_MAX - 5}, 0, {5, 0}},
        {"one read at the greatest int", {INT_MAX}, -3, {-3}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<ReadSpec> reads;
        for (int start : row.starts)
        {
            reads.push_back(ReadSpec(Numbered("r", start), "ACGTACGTAC", start));
        }
        Contig c = MakeContig("C", "", reads);
        int least = -1;
        int greatest = -1;
        c.FixupAlignStarts(row.newLeast, least, greatest);
        // The reported least and greatest are the starts as given, before normalisation, and the
        // two shift fields record the same values.
        const int wantLeast = *std::min_element(row.starts.begin(), row.starts.end());
        const int wantGreatest = *std::max_element(row.starts.begin(), row.starts.end());
        EXPECT_EQ(c.mAlignStart, row.want);
        EXPECT_EQ(least, wantLeast);
        EXPECT_EQ(greatest, wantGreatest);
        EXPECT_EQ(c.mShiftMinStart, wantLeast);
        EXPECT_EQ(c.mShiftMaxStart, wantGreatest);
    }
}

// Reads at the ends of the int range: their extents are taken whole, and their normalised starts
// keep the wrapped values.
TEST(ContigSplitting, StartsAtTheEndsOfTheIntRange)
{
    // low, mid and high start at INT_MIN, 12 and INT_MAX, so the window 10..20 puts them left,
    // middle and right, while a window over the whole int range holds all three.
    Contig c =
        MakeContig("C", std::string(30, 'A'),
                   {{"low", "AAAA", INT_MIN}, {"mid", "AAAA", 12}, {"high", "AAAA", INT_MAX}});
    struct Row
    {
        const char* name;
        int a, b;
        std::vector<std::string> left, middle, right;
    };
    const Row rows[] = {
        {"window inside the contig", 10, 20, {"low"}, {"mid"}, {"high"}},
        {"window over the whole int range", INT_MIN, INT_MAX, {}, {"low", "mid", "high"}, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<std::string> left, middle, right;
        Capture capture;
        c.FindReadSets(row.a, row.b, left, middle, right);
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(middle, row.middle);
        EXPECT_EQ(right, row.right);
        EXPECT_EQ(capture.Err(), "");
    }

    int least = 0;
    int greatest = 0;
    c.FixupAlignStarts(0, least, greatest);
    EXPECT_EQ(least, INT_MIN);
    EXPECT_EQ(greatest, INT_MAX);
    // Normalising to 0 subtracts INT_MIN: 12 - INT_MIN wraps to INT_MIN + 12, and INT_MAX -
    // INT_MIN wraps to -1.
    EXPECT_EQ(c.mAlignStart, (std::vector<int>{0, INT_MIN + 12, -1}));
    Contig lone = MakeContig("D", "", {{"low", "A", INT_MIN}});
    lone.FixupAlignStarts(5, least, greatest);
    // For a lone read, INT_MIN - INT_MIN + 5 gives 5.
    EXPECT_EQ(lone.mAlignStart, std::vector<int>{5});
}

// The low point is the least start among the named reads and the high point the greatest start +
// length - 1, both clamped to the consensus columns 0..19: a at 5, and b at 8 with three bases,
// give 5 and 8 + 3 - 1 = 10.
TEST(ContigFindConsensusChangePoints, StartsAndEndsClampedToTheConsensus)
{
    Contig c = MakeContig("C", std::string(20, 'A'),
                          {{"a", "AAAAA", 5},
                           {"b", "AAA", 8},
                           {"left", "AAAA", -2},
                           {"long", std::string(30, 'A'), 3},
                           {"top", "AAAA", INT_MAX},
                           {"bottom", "AAAA", INT_MIN}});
    struct Row
    {
        const char* name;
        std::vector<std::string> reads;
        int low;
        int high;
        std::string err;
    };
    // Names missing from mReadIdxMap are reported and skipped; when none is found, low stays at
    // the last column, 19, and high at 0, and top's huge start likewise clamps low to 19.
    const Row rows[] = {
        {"TwoReads", {"a", "b"}, 5, 10, ""},
        {"NegativeStartIsZero", {"left"}, 0, 1, ""},
        {"PastTheEndIsLast", {"long"}, 3, 19, ""},
        {"Missing", {"zz", "b"}, 8, 10, "ERROR: mReadIdxMap does not contain zz\n"},
        {"NoneFound", {"zz"}, 19, 0, "ERROR: mReadIdxMap does not contain zz\n"},
        // The last column of top wraps below 0.
        {"AtTheGreatestInt", {"top"}, 19, 0, ""},
        {"AtTheLeastInt", {"bottom"}, 0, 0, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<std::string> names = row.reads;
        // Both outputs start at -9, so each expectation shows a value written by the call.
        int low = -9;
        int high = -9;
        Capture capture;
        c.FindConsensusChangePoints(names, low, high);
        EXPECT_EQ(low, row.low);
        EXPECT_EQ(high, row.high);
        EXPECT_EQ(capture.Err(), row.err);
    }
}

// Contig5 over 30 columns with a lower-case consensus (a vote only writes upper case): two reads
// left of the window 10..19, two in it and two right of it.
Contig Contig5()
{
    // In 0-based columns, L1 and L2 end by column 7, M1 (8..13) crosses the window start, M2
    // (12..16) lies inside it, and R1 and R2 begin at 21 and 23.
    return MakeContig("Contig5", "abcdefghijklmnopqrstuvwxyz0123",
                      {{"L1", "AAAAAAAA", 1},
                       {"L2", "AAAAAA", 3},
                       {"M1", "CCCCCC", 9, 'U', "TM"},
                       {"M2", "GGGGG", 13, 'C', "TM"},
                       {"R1", "TTTTTTTT", 22},
                       {"R2", "AAAAAAA", 24}});
}

std::string AceBlock(const Contig& piece)
{
    // WriteAce runs on a copy, so the piece passed in stays as it was, and its console output goes
    // into the Capture.
    Contig copy = piece;
    std::ostringstream out;
    Capture capture;
    copy.WriteAce(out);
    return out.str();
}

TEST(ContigSplitContig, PiecesNamedAndBuiltWithDebugCopiesOnlyIntoAnExistingFolder)
{
    std::string firstOut;
    for (const bool folder : {false, true})
    {
        SCOPED_TRACE(folder ? "with zvbtest/" : "without zvbtest/");
        InTempDir cwd;
        // A zero umask makes the file mode checked below the one the split itself requests.
        const mode_t oldMask = umask(0);
        if (folder)
        {
            ASSERT_EQ(mkdir("zvbtest", 0775), 0);
        }
        Contig c = Contig5();
        Contig middle;
        Contig right;
        Capture capture;
        c.SplitContig(10, 19, middle, right);
        umask(oldMask);
        // The right piece is built first, then the middle; each move prints the new piece, then
        // the source before and after its re-vote and pad-tail trim.
        EXPECT_EQ(WithoutExamples(capture.Out()),
                  "\tContig5\tSplitContig: 10\t19\t2\t2\t2\n"
                  "Contig5R\tNewC size=8 NumReads: 2\n"
                  "Contig5\tsize=30 NumReads: 4\n"
                  "After compute consensus: Contig5\tsize=22 NumReads: 4\n"
                  "Contig5M\tNewC size=8 NumReads: 2\n"
                  "Contig5\tsize=22 NumReads: 2\n"
                  "After compute consensus: Contig5\tsize=9 NumReads: 2\n");
        EXPECT_EQ(c.mName, "Contig5L");
        EXPECT_EQ(middle.mName, "Contig5M");
        EXPECT_EQ(right.mName, "Contig5R");
        EXPECT_EQ(Names(c), (std::vector<std::string>{"L1", "L2"}));
        EXPECT_EQ(Names(middle), (std::vector<std::string>{"M1", "M2"}));
        EXPECT_EQ(Names(right), (std::vector<std::string>{"R1", "R2"}));
        // The source's re-votes begin one column right of the moved reads' first columns, so
        // column 8 (under M1 only) keeps its old character.
        EXPECT_EQ(Text(c.mBases), "abcdefghi");
        EXPECT_EQ(c.mNumPaddedBases, 9);
        EXPECT_EQ(c.mNumReads, 2);
        EXPECT_EQ(c.mNumBaseSeqs, static_cast<int>(c.mBaseSegments.size()));
        EXPECT_EQ(c.mReadIdxMap.size(), 2u);
        // Starts normalised to 0: the first character of the least read is lost.
        EXPECT_EQ(middle.mAlignStart, (std::vector<int>{0, 4}));
        EXPECT_EQ(middle.mShiftMinStart, 9);
        // Both pieces get 8 columns: for the middle, m = max(6 + 0 - 2, 5 + 4 - 2) = 7, and for
        // the right, with R1 and R2 normalised to 0 and 2, m = max(8 + 0 - 2, 7 + 2 - 2) = 7.
        EXPECT_EQ(Text(middle.mBases), "CCCNNGGG");
        EXPECT_EQ(Text(right.mBases), "TNNNNNNA");
        EXPECT_EQ(right.mAlignStart, (std::vector<int>{0, 2}));
        EXPECT_EQ(right.mNumPaddedBases, 8);
        EXPECT_EQ(right.mNumReads, 2);
        EXPECT_EQ(right.mNumBaseSeqs, static_cast<int>(right.mBaseSegments.size()));
        EXPECT_EQ(right.mClipStart, 0);
        EXPECT_EQ(right.mReadTemplateMap.size(), 2u); // template "" for reads without one
        // The first pass's standard output is kept, so the second pass must print the same lines
        // whether or not debug copies are written.
        if (firstOut.empty())
        {
            firstOut = capture.Out();
        }
        EXPECT_EQ(capture.Out(), firstOut);
        struct stat info;
        // Debug copies named after the pieces appear only when zvbtest exists, with mode 0664
        // under the zero umask.
        for (const char* piece : {"Contig5R", "Contig5M"})
        {
            const std::string path = cwd.Dir().Path(std::string("zvbtest/") + piece);
            EXPECT_EQ(stat(path.c_str(), &info) == 0, folder) << piece;
            if (folder)
            {
                EXPECT_EQ(info.st_mode & 0777, 0664u);
            }
        }
        if (folder)
        {
            // Each copy holds exactly the WriteAce block of its piece.
            EXPECT_EQ(cwd.Dir().Read("zvbtest/Contig5R"), AceBlock(right));
            EXPECT_EQ(cwd.Dir().Read("zvbtest/Contig5M"), AceBlock(middle));
        }
    }
}

TEST(ContigSplitContig, NoRightReadsNoRightPieceAndTheNameStillTakesL)
{
    InTempDir cwd;
    ASSERT_EQ(mkdir("zvbtest", 0775), 0);
    Contig c = Contig5();
    Contig middle;
    Contig right;
    Capture capture;
    // Window 10..40 reaches past the last column, so R1 and R2 lie inside it and join the middle;
    // with no right reads, right keeps an empty name and no Contig5R copy is written.
    c.SplitContig(10, 40, middle, right);
    EXPECT_EQ(right.mName, "");
    EXPECT_TRUE(right.mReads.mSeqs.empty());
    EXPECT_EQ(Names(middle), (std::vector<std::string>{"M1", "M2", "R1", "R2"}));
    struct stat info;
    EXPECT_NE(stat("zvbtest/Contig5R", &info), 0);
    EXPECT_EQ(stat("zvbtest/Contig5M", &info), 0);
    // Nothing moves: the name still changes.
    Contig d = Contig5();
    // Window 40..50 lies past every read, so all six stay in the source.
    d.SplitContig(40, 50, middle, right);
    EXPECT_EQ(d.mName, "Contig5L");
    EXPECT_EQ(d.mReads.mSeqs.size(), 6u);
}

TEST(ContigSplitContig, PieceNamesThatLeaveTheFolderWriteNothing)
{
    InTempDir cwd;
    ASSERT_EQ(mkdir("zvbtest", 0775), 0);
    ASSERT_EQ(mkdir("zvbtest/sub", 0775), 0);
    // "../esc" would put its right copy at escR in the current directory, and "sub/x" would put it
    // into zvbtest/sub; the split still runs, but neither file may appear.
    for (const char* name : {"../esc", "sub/x"})
    {
        SCOPED_TRACE(name);
        Contig c = Contig5();
        c.mName = name;
        Contig middle;
        Contig right;
        Capture capture;
        c.SplitContig(10, 19, middle, right);
        EXPECT_EQ(Names(right), (std::vector<std::string>{"R1", "R2"}));
    }
    struct stat info;
    EXPECT_NE(stat("escR", &info), 0);
    EXPECT_NE(stat("zvbtest/sub/xR", &info), 0);
}

TEST(ContigSplitContigRight, SecondFormMovesOneListAndDropsTheOther)
{
    InTempDir cwd;
    ASSERT_EQ(mkdir("zvbtest", 0775), 0);
    Contig c = Contig5();
    Contig dest;
    std::vector<std::string> drop = {"R1", "zz"};
    std::vector<std::string> move = {"M1", "M2"};
    Capture capture;
    // In this form the moved reads go to a piece named with an "A" suffix, the dropped ones are
    // removed, and the source keeps its name; "zz", which is no read, gives a "Can't remove"
    // error, and no debug copy is written even though zvbtest exists.
    c.SplitContigRight(drop, move, 10, 12345, dest);
    EXPECT_EQ(dest.mName, "Contig5A");
    EXPECT_EQ(Names(dest), (std::vector<std::string>{"M1", "M2"}));
    EXPECT_EQ(Text(dest.mBases), "CCCNNGGG");
    EXPECT_EQ(dest.mNumPaddedBases, 8);
    EXPECT_EQ(dest.mNumBaseSeqs, static_cast<int>(dest.mBaseSegments.size()));
    EXPECT_EQ(Names(c), (std::vector<std::string>{"L1", "L2", "R2"}));
    EXPECT_EQ(c.mName, "Contig5");
    EXPECT_EQ(c.mNumReads, 3);
    // Voted from 10 on; R2 still covers the end, so no pad tail.
    EXPECT_EQ(Text(c.mBases), "abcdefghij*************AAAAAAA");
    EXPECT_EQ(c.mNumPaddedBases, 30);
    // newRight=7 is the last column of the moved piece, m = max(6 + 0 - 2, 5 + 4 - 2) = 7.
    EXPECT_EQ(WithoutExamples(capture.Out()), "newRight=7\n");
    EXPECT_EQ(capture.Err().find("Can't remove zz Not in index.\n") != std::string::npos, true);
    struct stat info;
    EXPECT_NE(stat("zvbtest/Contig5A", &info), 0);
}

TEST(ContigSplitContigRight, SecondFormBuildsSegmentsBeforeTheTrim)
{
    Contig c = Contig5();
    Contig dest;
    std::vector<std::string> drop = {"R1", "R2"};
    std::vector<std::string> move = {"M1"};
    Capture capture;
    // Dropping R1 and R2 and moving M1 leaves L1, L2 and M2; the re-vote from column 12 writes
    // M2's Gs at 12..16, and trimming the pad tail leaves 17 columns.
    c.SplitContigRight(drop, move, 12, 0, dest);
    EXPECT_EQ(Text(c.mBases), "abcdefghijklGGGGG");
    EXPECT_EQ(c.mNumPaddedBases, 17);
    // The segments were rebuilt over all 30 columns: 4 uncovered inside, 13 in the pad tail.
    EXPECT_NE(capture.Err().find("Unable to find read for 17 consensus positions."),
              std::string::npos);
}

TEST(ContigSplitContigRight, SecondFormMatchesTheStepByStepFormOnRandomContigs)
{
    std::mt19937 rng(4127);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE("seed 4127 round " + std::to_string(round));
        const int length = pick(30, 120);
        Contig c = editfixtures::RandomContig(rng, length, pick(5, 50));
        // Extends mAlignStart with starts of 1 where it is shorter than the read list, so every
        // read has a start.
        c.mAlignStart.resize(c.mReads.mSeqs.size(), 1);
        const int reads = static_cast<int>(c.mReads.mSeqs.size());
        std::vector<std::string> drop;
        std::vector<std::string> move;
        // Names drawn up to reads + 3 may repeat or name no read, and x from -3 to length + 3 may
        // also fall outside the consensus.
        for (int j = pick(0, reads); j > 0; --j)
        {
            (pick(0, 1) ? drop : move).push_back(Numbered("r", pick(0, reads + 3)));
        }
        const int x = pick(-3, length + 3);
        Contig expected = c;
        Contig expectedDest;
        std::string expectedOut;
        {
            Capture capture;
            expectedDest.mName = expected.mName + "A";
            for (const std::string& name : move)
            {
                expected.CopyRead(expectedDest, name);
            }
            // Without moved reads the least is 99999999; otherwise it starts at INT_MAX, and the
            // greatest starts at 0.
            int least = expectedDest.mAlignStart.empty() ? 99999999 : INT_MAX;
            int greatest = 0;
            for (int start : expectedDest.mAlignStart)
            {
                least = std::min(least, start);
                greatest = std::max(greatest, start);
            }
            expectedDest.mShiftMinStart = least;
            expectedDest.mShiftMaxStart = greatest;
            int m = 0;
            for (size_t i = 0; i < expectedDest.mReads.mSeqs.size(); ++i)
            {
                expectedDest.mAlignStart[i] -= least;
                m = std::max(m, static_cast<int>(expectedDest.mReads.mSeqs[i].mBases.size()) +
                                    expectedDest.mAlignStart[i] - 2);
            }
            // The piece ends at column m, the greatest normalised start + length - 2; bases and
            // quality values are sized together.
            expectedDest.mBases.resize(static_cast<size_t>(m) + 1);
            expectedDest.mQuality.mValues.resize(static_cast<size_t>(m) + 1);
            std::cout << "newRight=" << m << "\n";
            expectedDest.ComputeConsensus(0, m);
            expectedDest.mNumPaddedBases = static_cast<int>(expectedDest.mBases.size());
            expectedDest.mNumReads = static_cast<int>(expectedDest.mReads.mSeqs.size());
            expectedDest.ComputeSyntheticBS();
            // The source loses the moved reads, then the dropped ones, is recounted, re-voted from
            // x to its end, and gets its segments before its pad tail is trimmed.
            for (const std::string& name : move)
            {
                expected.RemoveRead(name);
            }
            for (const std::string& name : drop)
            {
                expected.RemoveRead(name);
            }
            expected.mNumPaddedBases = static_cast<int>(expected.mBases.size());
            expected.mNumReads = static_cast<int>(expected.mReads.mSeqs.size());
            expected.ComputeConsensus(x, static_cast<int>(expected.mBases.size()) - 1);
            expected.ComputeSyntheticBS();
            expected.TrimPadTail();
            // Standard output and error are joined with "|" so that one comparison checks both.
            expectedOut = capture.Out() + "|" + capture.Err();
        }
        Contig dest;
        Capture capture;
        c.SplitContigRight(drop, move, x, 0, dest);
        EXPECT_EQ(capture.Out() + "|" + capture.Err(), expectedOut);
        ExpectSameContig(c, expected);
        ExpectSameContig(dest, expectedDest);
    }
}

// Twenty-three reads of ten 'A's every five columns over 120 columns: read i covers 5i..5i+9.
Contig Tiled()
{
    // Read i covers 5i..5i+9, so the last one, r22, ends at 119, and every column from 5 to 114
    // lies under two reads.
    std::vector<ReadSpec> reads;
    for (int i = 0; i < 23; ++i)
    {
        reads.push_back(Extent(Numbered("r", i), 5 * i, 5 * i + 9));
    }
    return MakeContig("Contig5", std::string(120, 'A'), reads);
}

std::vector<std::string> ContigNames(const AceFile& ace)
{
    std::vector<std::string> names;
    for (const Contig& c : ace.mContigs)
    {
        names.push_back(c.mName);
    }
    return names;
}

// Keeps only the lines about splits, added pieces, deletions, piece sizes and read counts, and
// drops the rest of each split's output.
std::vector<std::string> SplitLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.find("SplitContig:") != std::string::npos ||
            line.find("Add C") != std::string::npos || line.find("Deleting") != std::string::npos ||
            line.find(".size=") != std::string::npos || line.find("reads=") != std::string::npos)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(AceFileMultiSplitContig, ThreeWindowsFollowTheirOwners)
{
    InTempDir cwd;
    AceFile ace;
    ace.mContigs = {Tiled()};
    // The counts and one quality record are set beforehand so the test can show that the split
    // leaves them unchanged.
    ace.mNumContigs = 1;
    ace.mNumReads = 23;
    ace.mContigQualities.mQuals.resize(1);
    std::vector<int> starts = {40, 55, 30};
    std::vector<int> ends = {49, 60, 35};
    Capture capture;
    // Later windows are carried into their new owners' coordinates, so starts and ends are changed
    // in place.
    ace.MultiSplitContig(0, 0, starts, ends);
    // The second window moves to the right piece (shift 51); the third stays with the left
    // piece in its own coordinates, untouched by the split of the right piece (whose right part
    // has more reads and would also hold column 30 - 15).
    EXPECT_EQ(SplitLines(capture.Out()), (std::vector<std::string>{
                                             "\tContig5\tSplitContig: 40\t49\t7\t3\t13",
                                             "\tC.size=40\tNewC1.size=19\tNewC2.size()=69",
                                             "\tCreads=7\tNewC1reads=3\tNewC2Reads=13",
                                             "\tAdd C1 Contig5M",
                                             "\tAdd C2 Contig5R",
                                             "\tContig5R\tSplitContig: 4\t9\t0\t3\t10",
                                             "\tC.size=0\tNewC1.size=19\tNewC2.size()=54",
                                             "\tCreads=0\tNewC1reads=3\tNewC2Reads=10",
                                             "\tAdd C1 Contig5RM",
                                             "\tAdd C2 Contig5RR",
                                             "\tContig5L\tSplitContig: 30\t35\t5\t2\t0",
                                             "\tC.size=30\tNewC1.size=14\tNewC2.size()=0",
                                             "\tCreads=5\tNewC1reads=2\tNewC2Reads=0",
                                             "\tAdd C1 Contig5LM",
                                             "\tDeleting Contig5RL...done.",
                                         }));
    // Window two moved into Contig5R's coordinates, 55 - 51 = 4 and 60 - 51 = 9, while window
    // three kept its columns in the left piece.
    EXPECT_EQ(starts, (std::vector<int>{40, 4, 30}));
    EXPECT_EQ(ends, (std::vector<int>{49, 9, 35}));
    // Contig5RL had no columns and is the only deletion; the other pieces keep the order in which
    // they were appended.
    EXPECT_EQ(ContigNames(ace), (std::vector<std::string>{"Contig5LL", "Contig5M", "Contig5RM",
                                                          "Contig5RR", "Contig5LM"}));
    // The read index follows the last deletion; the AS counts and qualities are left alone.
    EXPECT_EQ(ace.mReadContigMap.find("r22")->second, 3);
    EXPECT_EQ(ace.mNumContigs, 1);
    EXPECT_EQ(ace.mNumReads, 23);
    EXPECT_EQ(ace.mContigQualities.mQuals.size(), 1u);
}

TEST(AceFileMultiSplitContig, KeepsPiecesByTemplateCoverageOrSize)
{
    InTempDir cwd;
    AceFile ace;
    Contig c = Tiled();
    // r7 and r9 form a good pair (U then C) of the middle piece.
    c.mReads.mSeqs[7].mDescription += " TEMPLATE: TM DIRECTION: fwd";
    c.mReads.mSeqs[9].mDescription += " TEMPLATE: TM DIRECTION: rev";
    c.mAlignDir[9] = 'C';
    c.RebuildTemplateInfo();
    ace.mContigs = {MakeContig("Other", "AC", {{"o", "AC", 1}}), c};
    std::vector<int> starts = {40};
    std::vector<int> ends = {49};
    Capture capture;
    // With a minimum size of 1000, no piece is large enough: the left has no template coverage and
    // is deleted, the right is never added, and only the middle, which holds the TM pair, is kept.
    ace.MultiSplitContig(1000, 1, starts, ends);
    const std::vector<std::string> lines = SplitLines(capture.Out());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "\tContig5\tSplitContig: 40\t49\t7\t3\t13",
                         "\tC.size=40\tNewC1.size=19\tNewC2.size()=69",
                         "\tCreads=7\tNewC1reads=3\tNewC2Reads=13",
                         "\tAdd C1 Contig5M",
                         "\tDeleting Contig5L...done.",
                     }));
    EXPECT_EQ(ContigNames(ace), (std::vector<std::string>{"Other", "Contig5M"}));
    // r8 now lives in contig 1, the kept middle piece, and r20, a read of the discarded right
    // piece, is in no contig.
    EXPECT_EQ(ace.mReadContigMap.find("r8")->second, 1);
    EXPECT_EQ(ace.mReadContigMap.find("r20"), ace.mReadContigMap.end());
    // With a minimum size of 0 every piece with a consensus is kept.
    AceFile all;
    all.mContigs = {Tiled()};
    std::vector<int> s2 = {40};
    std::vector<int> e2 = {49};
    all.MultiSplitContig(0, 0, s2, e2);
    EXPECT_EQ(ContigNames(all), (std::vector<std::string>{"Contig5L", "Contig5M", "Contig5R"}));
}

TEST(AceFileMultiSplitContig, DeletesByNameContainmentAndReportsAMiss)
{
    InTempDir cwd;
    AceFile ace;
    ace.mContigs = {Tiled()};
    std::vector<int> starts = {40, 10};
    std::vector<int> ends = {49, 19};
    Capture capture;
    // The first split marks Contig5L for deletion and drops its middle and right pieces; the
    // second window, carried into the left piece, splits it again into Contig5LL.
    ace.MultiSplitContig(1000, 0, starts, ends);
    // The second window splits the left piece again; deleting "Contig5L" finds "Contig5LL",
    // and "Contig5LL" is then gone.
    const std::string out = capture.Out();
    const std::string tail = "\tDeleting Contig5L...done.\n\tDeleting Contig5LL...";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // The miss is reported with -1 for the index and the number of contigs left, which is 0.
    EXPECT_NE(capture.Err().find("ERROR: Trying to delete contig Contig5LL -1 out of 0\n"),
              std::string::npos);
    EXPECT_TRUE(ace.mContigs.empty());
}

// A contig whose reads lie past column 10^8 (a chromosome-scale assembly), or near the end of the
// int range, splits as the same reads do near column 1000: the pieces get the same columns, and
// their least starts carry a later window to the same column of the right piece.
TEST(AceFileMultiSplitContig, ReadsFarRightSplitAsNearOnes)
{
    InTempDir cwd;
    // Only M1 and the R reads move with the offset; L1 stays at start 1 and goes left of every
    // window.
    auto contig = [](int offset) {
        return MakeContig("Big", "abcdefghijklmnopqrstuvwxyz0123",
                          {{"L1", "AAAAAAAA", 1},
                           {"M1", "CCCCCCCCCC", offset + 1001},
                           {"R1", "TTTTTTTTTT", offset + 1021},
                           {"R2", "TTTTTGGGGG", offset + 1026},
                           {"R3", "GGGGGAAAAA", offset + 1031}});
    };
    struct Result
    {
        Contig left, middle, right;
        std::vector<std::string> names;
        std::vector<std::string> consensus;
        std::vector<std::vector<int>> alignStarts;
        std::vector<int> starts, ends;
    };
    auto split = [&](int offset) {
        Result result;
        Capture capture;
        result.left = contig(offset);
        // The plain split at the first window is kept for comparison; MultiSplitContig then
        // repeats it on a fresh contig with a second window.
        result.left.SplitContig(offset + 1005, offset + 1012, result.middle, result.right);
        AceFile ace;
        ace.mContigs = {contig(offset)};
        // The second window lies in the right piece, at its columns 9 and 10 (R1 starts at
        // column 1021): R1 stays, R2 and R3 move on.
        result.starts = {offset + 1005, offset + 1030};
        result.ends = {offset + 1012, offset + 1031};
        ace.MultiSplitContig(0, 0, result.starts, result.ends);
        for (const Contig& c : ace.mContigs)
        {
            result.names.push_back(c.mName);
            result.consensus.push_back(Text(c.mBases));
            result.alignStarts.push_back(c.mAlignStart);
        }
        return result;
    };
    const Result near = split(0);
    // The right piece's reads normalise to 0, 5 and 10, so it ends at column 10 + 10 - 2 = 18 and
    // holds 19 columns.
    EXPECT_EQ(Text(near.right.mBases), "TTTTTTTTTGGGGGAAAAA");
    EXPECT_EQ(near.right.mAlignStart, (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(near.right.mShiftMinStart, 1021);
    EXPECT_EQ(near.middle.mShiftMinStart, 1001);
    // The second window is shifted by the right piece's least start: 1030 - 1021 = 9 and 1031 -
    // 1021 = 10.
    EXPECT_EQ(near.starts[1], 9);
    EXPECT_EQ(near.ends[1], 10);
    EXPECT_EQ(near.names, (std::vector<std::string>{"BigL", "BigM", "BigRL", "BigRM"}));
    // The first offset puts the last read at 99999999.
    for (const int offset : {99999999 - 1031, 100000000 - 1000, 149999000, INT_MAX - 2100})
    {
        SCOPED_TRACE("offset " + std::to_string(offset));
        // With the last offset, R3's last column, INT_MAX - 2100 + 1040, stays below INT_MAX.
        Result far = split(offset);
        ASSERT_EQ(far.middle.mBases.size(), near.middle.mBases.size());
        ASSERT_EQ(far.right.mBases.size(), near.right.mBases.size());
        ExpectSameContig(far.left, near.left);
        for (Contig* piece : {&far.middle, &far.right})
        {
            // The shifts carry the offset; it is taken off so that the far pieces must match the
            // near ones field by field.
            piece->mShiftMinStart -= offset;
            piece->mShiftMaxStart -= offset;
        }
        ExpectSameContig(far.middle, near.middle);
        ExpectSameContig(far.right, near.right);
        EXPECT_EQ(far.names, near.names);
        EXPECT_EQ(far.consensus, near.consensus);
        EXPECT_EQ(far.alignStarts, near.alignStarts);
        EXPECT_EQ(far.starts[1], near.starts[1]);
        EXPECT_EQ(far.ends[1], near.ends[1]);
    }
}

// ReadSize compares by read count only, most reads first, so stable_sort keeps equal counts in
// their input order: the two 9s, then the three 3s, then the 0.
TEST(ReadSizeOrdering, MostReadsFirstAndEqualCountsInTheirOrder)
{
    std::vector<ReadSize> sizes = {{0, 3}, {1, 9}, {2, 3}, {-1, 0}, {4, 9}, {5, 3}};
    std::stable_sort(sizes.begin(), sizes.end());
    std::vector<int> order;
    for (const ReadSize& s : sizes)
    {
        order.push_back(s.mContigIndex);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 4, 0, 2, 5, -1}));
    // {7, 2} sorts before {0, 1} because it has more reads; with equal counts neither is less,
    // whatever the index.
    EXPECT_TRUE((ReadSize{7, 2} < ReadSize{0, 1}));
    EXPECT_FALSE((ReadSize{7, 2} < ReadSize{0, 2}));
}

TEST(AceFileAdjustSplitPoints, MostReadsFirstShiftedByTheirLeastStart)
{
    // Read counts 5, 5 and 9 rank the right piece first, then the split contig, then the middle,
    // since the tie keeps the split contig ahead; contig 3 is no candidate.
    AceFile ace;
    // 0: split contig (shift ignored, it keeps its coordinates), 1: middle, 2: right, 3: other.
    ace.mContigs = {PieceOf(5, 50, 7), PieceOf(5, 40, 30), PieceOf(9, 60, 100),
                    PieceOf(50, 500, 0)};
    struct Row
    {
        const char* name;
        int middle;
        int right;
        int start;
        int owner;
        int wantOwner;
        int wantStart;
    };
    // RightHasMostReads: 120 - 100 = 20 fits the right piece's 60 columns. Tie: 35 misses the
    // right piece and fits the split contig's 50 columns unchanged. Middle: 69 misses both, and 69
    // - 30 = 39 fits the middle's 40. SplitContigKeeps: 52 is past the split contig's 50 columns
    // although 52 - 7 would fit, so the middle takes it at 22. Nothing: 170 fits none and keeps
    // its value with owner -1.
    const Row rows[] = {
        {"RightHasMostReads", 1, 2, 120, 0, 2, 20},
        {"TieKeepsTheSplitContigFirst", 1, 2, 35, 0, 0, 35},
        {"MiddleWhenOnlyItHoldsTheStart", 1, 2, 69, 0, 1, 39},
        {"SplitContigKeepsItsCoordinates", 1, 2, 52, 0, 1, 22},
        {"NothingHoldsIt", 1, 2, 170, 0, -1, 170},
        {"NegativeIsSkipped", -1, 2, 10, 0, 0, 10},
        {"InvalidIndexes", 7, -1, 30, 0, 0, 30},
        {"OtherOwnerUntouched", 1, 2, 120, 3, 3, 120},
        {"SkippedStaysSkipped", 1, 2, 120, -1, -1, 120},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The first window is the one just applied and must stay as it was; only the second is
        // re-homed, and only when its owner is contig 0.
        std::vector<int> starts = {5, row.start};
        std::vector<int> ends = {6, row.start + 4};
        std::vector<int> owners = {0, row.owner};
        ace.AdjustSplitPoints(0, 0, row.middle, row.right, starts, ends, owners);
        EXPECT_EQ(owners, (std::vector<int>{0, row.wantOwner}));
        EXPECT_EQ(starts, (std::vector<int>{5, row.wantStart}));
        EXPECT_EQ(ends, (std::vector<int>{6, row.wantStart + 4}));
    }
}

// Pieces shifted by least starts at the ends of the int range: the shift is taken whole, and a
// carried-over end keeps its wrapped value.
TEST(AceFileAdjustSplitPoints, ShiftsAtTheEndsOfTheIntRange)
{
    struct Row
    {
        const char* name;
        int shift, start, end;
        int wantOwner, wantStart, wantEnd;
    };
    // Row 1: INT_MIN + 10 - INT_MIN = 10 fits the piece's 40 columns. Row 2: 5 - INT_MIN is far
    // above them, so the split contig keeps 5. Row 3: INT_MIN + 3 - INT_MAX is taken exactly, far
    // below 0 rather than wrapping to 4, so nothing holds it. Row 4: -5 + 10 = 5 fits, and INT_MAX
    // + 10 wraps to INT_MIN + 9.
    const Row rows[] = {
        {"piece shifted by the least int", INT_MIN, INT_MIN + 10, INT_MIN + 14, 1, 10, 14},
        {"start far from the least-int piece", INT_MIN, 5, 9, 0, 5, 9},
        {"piece shifted by the greatest int", INT_MAX, INT_MIN + 3, 0, -1, INT_MIN + 3, 0},
        {"end wraps past the greatest int", -10, -5, INT_MAX, 1, 5, INT_MIN + 9},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AceFile ace;
        ace.mContigs = {PieceOf(1, 50, 0), PieceOf(5, 40, row.shift)};
        std::vector<int> starts = {5, row.start};
        std::vector<int> ends = {6, row.end};
        std::vector<int> owners = {0, 0};
        // The split contig, with one read, ranks behind the piece with five; -1 marks that there
        // is no right piece.
        ace.AdjustSplitPoints(0, 0, 1, -1, starts, ends, owners);
        EXPECT_EQ(owners, (std::vector<int>{0, row.wantOwner}));
        EXPECT_EQ(starts, (std::vector<int>{5, row.wantStart}));
        EXPECT_EQ(ends, (std::vector<int>{6, row.wantEnd}));
    }
}

// The splitting written out step by step: one HasGoodMateInContig per read, one RemoveRead per
// name, no debug copies.
void LiteralReadSets(Contig& c, int a, int b, std::vector<std::string>& left,
                     std::vector<std::string>& middle, std::vector<std::string>& right)
{
    left.clear();
    middle.clear();
    right.clear();
    for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
    {
        const std::string name = c.mReads.mSeqs[i].mName;
        // Starts are 1-based, so s is the read's first 0-based column and e its last.
        const int s = c.mAlignStart[i] - 1;
        const int e = s + static_cast<int>(c.mReads.mSeqs[i].mBases.size()) - 1;
        const bool g = c.HasGoodMateInContig(name);
        // A read touching the window start or end without a good mate, or lying strictly inside,
        // goes to the middle; the right test comes before the left one, so a read across both
        // edges with a good mate goes right.
        if ((s <= a && a <= e && !g) || (a < s && e < b) || (s <= b && b <= e && !g))
        {
            middle.push_back(name);
        }
        else if (b < s || (s <= b && b <= e && g))
        {
            right.push_back(name);
        }
        else if (e < a || (s <= a && a <= e && g))
        {
            left.push_back(name);
        }
        else
        {
            std::cerr << "\tERROR BUG  This read has no home: " << name << "\n";
        }
    }
}

void LiteralMoveRight(Contig& c, std::vector<std::string>& names, Contig& d)
{
    // low starts at the consensus length, so if no name is found it clamps to the last column.
    int low = static_cast<int>(c.mBases.size());
    for (const std::string& name : names)
    {
        if (c.mReadIdxMap.find(name) == c.mReadIdxMap.end())
        {
            std::cerr << "ERROR: mReadIdxMap does not contain " << name << "\n";
            continue;
        }
        low = std::min(low, c.mAlignStart[c.mReadIdxMap.find(name)->second]);
    }
    // The re-vote of the source starts at the least start of the moved reads, clamped into
    // 0..size-1, so a start of -2 becomes 0.
    low = std::min(std::max(low, 0), static_cast<int>(c.mBases.size()) - 1);
    for (const std::string& name : names)
    {
        c.CopyRead(d, name);
    }
    // 99999999 is the least for a piece without reads.
    int least = d.mAlignStart.empty() ? 99999999 : INT_MAX;
    int greatest = 0;
    for (int start : d.mAlignStart)
    {
        least = std::min(least, start);
        greatest = std::max(greatest, start);
    }
    d.mShiftMinStart = least;
    d.mShiftMaxStart = greatest;
    for (int& start : d.mAlignStart)
    {
        start -= least;
    }
    int m = 0;
    for (size_t i = 0; i < d.mReads.mSeqs.size(); ++i)
    {
        // With starts read as 1-based, a read's last 0-based column is start + length - 2; for
        // starts 0 and 4 and lengths 6 and 5, m = 7 and the piece gets 8 columns.
        m = std::max(m, static_cast<int>(d.mReads.mSeqs[i].mBases.size()) + d.mAlignStart[i] - 2);
    }
    d.mBases.resize(static_cast<size_t>(m) + 1);
    d.mQuality.mValues.resize(static_cast<size_t>(m) + 1);
    d.ComputeConsensus(0, m);
    d.mNumPaddedBases = static_cast<int>(d.mBases.size());
    d.mNumReads = static_cast<int>(d.mReads.mSeqs.size());
    std::cout << d.mName << "\tNewC size=" << d.mBases.size()
              << " NumReads: " << d.mReads.mSeqs.size() << "\n";
    d.ComputeSyntheticBS();
    for (const std::string& name : names)
    {
        c.RemoveRead(name);
    }
    c.mNumPaddedBases = static_cast<int>(c.mBases.size());
    c.mNumReads = static_cast<int>(c.mReads.mSeqs.size());
    std::cout << c.mName << "\tsize=" << c.mBases.size() << " NumReads: " << c.mReads.mSeqs.size()
              << "\n";
    // An emptied consensus is neither re-voted nor trimmed, but its segments are still rebuilt.
    if (!c.mBases.empty())
    {
        c.ComputeConsensus(low, static_cast<int>(c.mBases.size()) - 1);
        c.TrimPadTail();
    }
    c.ComputeSyntheticBS();
    std::cout << "After compute consensus: " << c.mName << "\tsize=" << c.mBases.size()
              << " NumReads: " << c.mReads.mSeqs.size() << "\n";
}

void LiteralSplit(Contig& c, int a, int b, Contig& middle, Contig& right)
{
    std::vector<std::string> l;
    std::vector<std::string> m;
    std::vector<std::string> r;
    LiteralReadSets(c, a, b, l, m, r);
    std::cout << "\t" << c.mName << "\tSplitContig: " << a << "\t" << b << "\t" << l.size() << "\t"
              << m.size() << "\t" << r.size() << "\n";
    // Right reads move first, then middle ones, each into a piece named with its suffix only when
    // it gets reads; the source always takes "L".
    if (!r.empty())
    {
        right.mName = c.mName + "R";
        LiteralMoveRight(c, r, right);
    }
    if (!m.empty())
    {
        middle.mName = c.mName + "M";
        LiteralMoveRight(c, m, middle);
    }
    c.mName += "L";
}

TEST(ContigSplitContig, MatchesTheStepByStepSplitOnRandomContigs)
{
    InTempDir cwd;
    std::mt19937 rng(4125);
    for (int round = 0; round < 80; ++round)
    {
        SCOPED_TRACE("seed 4125 round " + std::to_string(round));
        const int length = 40 + round * 2;
        Contig c = editfixtures::RandomContig(rng, length, 10 + round);
        c.mAlignStart.resize(c.mReads.mSeqs.size(), 1);
        const int a = std::uniform_int_distribution<int>(-5, length)(rng);
        // The window starts between -5 and the length and spans up to half the contig, so it may
        // begin before column 0 or past the end.
        const int b = a + std::uniform_int_distribution<int>(0, length / 2)(rng);
        Contig expected = c;
        Contig expectedMiddle;
        Contig expectedRight;
        std::string expectedOut;
        {
            Capture capture;
            // The step-by-step split runs on a copy under its own capture, so its output can be
            // compared with that of the real split.
            LiteralSplit(expected, a, b, expectedMiddle, expectedRight);
            expectedOut = capture.Out() + "|" + capture.Err();
        }
        Contig middle;
        Contig right;
        Capture capture;
        c.SplitContig(a, b, middle, right);
        EXPECT_EQ(capture.Out() + "|" + capture.Err(), expectedOut);
        ExpectSameContig(c, expected);
        ExpectSameContig(middle, expectedMiddle);
        ExpectSameContig(right, expectedRight);
    }
}

// Several windows written out step by step; the owner of the window just applied stands first
// among the candidates, in its own coordinates, and only its later windows move.
void LiteralMultiSplit(AceFile& ace, int z, int c, std::vector<int>& starts, std::vector<int>& ends)
{
    // Every window starts owned by contig c; an owner of -1 means no candidate holds the window,
    // and it is skipped.
    std::vector<int> owners(starts.size(), c);
    std::vector<std::string> deletions;
    for (size_t k = 0; k < starts.size(); ++k)
    {
        const int o = owners[k];
        if (o < 0)
        {
            continue;
        }
        Contig m;
        Contig r;
        ace.mContigs[o].SplitContig(starts[k], ends[k], m, r);
        // These lines report the sizes after the split in the form SplitLines keeps.
        std::cout << "\tC.size=" << ace.mContigs[o].mBases.size()
                  << "\tNewC1.size=" << m.mBases.size() << "\tNewC2.size()=" << r.mBases.size()
                  << "\n";
        std::cout << "\tCreads=" << ace.mContigs[o].mReads.mSeqs.size()
                  << "\tNewC1reads=" << m.mReads.mSeqs.size()
                  << "\tNewC2Reads=" << r.mReads.mSeqs.size() << "\n";
        const int size = static_cast<int>(ace.mContigs[o].mBases.size());
        // A source left with no columns, or with no template coverage and fewer than z columns, is
        // only recorded here; erasing waits until the end, so the indexes stored in owners stay
        // valid during the loop.
        if (size == 0 || (ace.mContigs[o].TemplateCoverIsZero() && size < z))
        {
            deletions.push_back(ace.mContigs[o].mName);
        }
        int indexes[3] = {o, -1, -1};
        Contig* pieces[2] = {&m, &r};
        const char* labels[2] = {"\tAdd C1 ", "\tAdd C2 "};
        for (int p = 0; p < 2; ++p)
        {
            Contig& piece = *pieces[p];
            const int length = static_cast<int>(piece.mBases.size());
            // A piece is appended only if it has columns and either some template coverage or at
            // least z columns.
            if (length > 0 && (!piece.TemplateCoverIsZero() || length >= z))
            {
                std::cout << labels[p] << piece.mName << "\n";
                ace.mContigs.push_back(piece);
                indexes[p + 1] = static_cast<int>(ace.mContigs.size()) - 1;
            }
        }
        // The read index and contig stats are rebuilt after every split, before any later window
        // is re-homed.
        ace.BuildReadHash();
        ace.ComputeAllContigStats();
        int counts[3];
        for (int x = 0; x < 3; ++x)
        {
            const bool valid =
                indexes[x] >= 0 && indexes[x] < static_cast<int>(ace.mContigs.size());
            counts[x] = valid ? static_cast<int>(ace.mContigs[indexes[x]].mReads.mSeqs.size()) : 0;
        }
        std::vector<int> order = {0, 1, 2};
        // Candidates sort by read count, most first; the stable sort keeps the split contig first
        // on a tie, then the middle, then the right.
        std::stable_sort(order.begin(), order.end(),
                         [&](int x, int y) { return counts[x] > counts[y]; });
        for (size_t j = k + 1; j < starts.size(); ++j)
        {
            // Only later windows owned by the contig just split move; all others keep their owner
            // and columns.
            if (owners[j] != o)
            {
                continue;
            }
            // A window that fits no candidate keeps owner -1 and its old columns, and is skipped
            // when its turn comes.
            owners[j] = -1;
            for (int x : order)
            {
                const int index = indexes[x];
                if (index < 0 || index >= static_cast<int>(ace.mContigs.size()))
                {
                    continue;
                }
                // The split contig keeps its coordinates and a new piece shifts by its least
                // start; a window fits where the shifted start lies in 0..size-1.
                const int shift = x == 0 ? 0 : ace.mContigs[index].mShiftMinStart;
                const int d = starts[j] - shift;
                if (0 <= d && d < static_cast<int>(ace.mContigs[index].mBases.size()))
                {
                    owners[j] = index;
                    starts[j] -= shift;
                    ends[j] -= shift;
                    break;
                }
            }
        }
    }
    for (const std::string& name : deletions)
    {
        std::cout << "\tDeleting " << name << "..." << std::flush;
        size_t j = 0;
        // Matching is by containment, so a recorded "Contig5L" takes the first contig whose name
        // contains it, such as "Contig5LL".
        while (j < ace.mContigs.size() && ace.mContigs[j].mName.find(name) == std::string::npos)
        {
            ++j;
        }
        // A name that matches no contig is reported with index -1 and skipped.
        if (j == ace.mContigs.size())
        {
            std::cerr << "ERROR: Trying to delete contig " << name << " " << -1 << " out of "
                      << ace.mContigs.size() << "\n";
            continue;
        }
        ace.mContigs.erase(ace.mContigs.begin() + static_cast<long>(j));
        ace.BuildReadHash();
        ace.ComputeAllContigStats();
        std::cout << "done.\n";
    }
}

TEST(AceFileMultiSplitContig, MatchesTheStepByStepSplitOnRandomContigs)
{
    InTempDir cwd;
    std::mt19937 rng(4126);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE("seed 4126 round " + std::to_string(round));
        AceFile ace;
        const int contigs = pick(1, 3);
        for (int x = 0; x < contigs; ++x)
        {
            const int length = pick(40, 160);
            Contig c = editfixtures::RandomContig(rng, length, pick(5, 60));
            c.mName = Numbered("Contig", x);
            c.mAlignStart.resize(c.mReads.mSeqs.size(), 1);
            ace.mContigs.push_back(c);
        }
        const int target = pick(0, contigs - 1);
        const int length = static_cast<int>(ace.mContigs[target].mBases.size());
        std::vector<int> starts;
        std::vector<int> ends;
        const int windows = pick(1, 4);
        for (int w = 0; w < windows; ++w)
        {
            starts.push_back(pick(0, length));
            ends.push_back(starts.back() + pick(0, 20));
        }
        // Half the rounds use z = 0, which keeps every piece with columns; the others use a
        // minimum of 10..120 columns.
        const int z = pick(0, 1) ? 0 : pick(10, 120);
        AceFile expected = ace;
        std::vector<int> expectedStarts = starts;
        std::vector<int> expectedEnds = ends;
        std::string expectedOut;
        {
            Capture capture;
            LiteralMultiSplit(expected, z, target, expectedStarts, expectedEnds);
            expectedOut = capture.Out() + "|" + capture.Err();
        }
        Capture capture;
        ace.MultiSplitContig(z, target, starts, ends);
        // Output, moved windows, contigs, read index and total length must all match the
        // step-by-step run.
        EXPECT_EQ(capture.Out() + "|" + capture.Err(), expectedOut);
        EXPECT_EQ(starts, expectedStarts);
        EXPECT_EQ(ends, expectedEnds);
        ASSERT_EQ(ace.mContigs.size(), expected.mContigs.size());
        for (size_t x = 0; x < ace.mContigs.size(); ++x)
        {
            ExpectSameContig(ace.mContigs[x], expected.mContigs[x]);
        }
        EXPECT_EQ(editfixtures::Entries(ace.mReadContigMap),
                  editfixtures::Entries(expected.mReadContigMap));
        EXPECT_EQ(ace.mTotalLength, expected.mTotalLength);
    }
}

} // namespace
