// Tests of a contig's template records: DS words, pairing, the record list and the report.
#include "assembly/AceFile.h"
#include "assembly/tests/AceFileExtremeStarts.h"
#include "assembly/tests/AceFileReadFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Appends a read of the given padded length with its placement and DS text.
void AddRead(Contig& c, const std::string& name, int length, int start, char letter,
             const std::string& ds)
{
    // The three vectors grow together, so index i of mSeqs, mAlignStart and mAlignDir describe the
    // same read. The bases are filler; only their count enters spans.
    Sequence read;
    read.mName = name;
    read.mBases.assign(static_cast<size_t>(length), 'a');
    read.mDescription = ds;
    c.mReads.mSeqs.push_back(read);
    c.mAlignStart.push_back(start);
    c.mAlignDir.push_back(letter);
}

// Captures PrintTemplateInfo's whole output so that expected reports can be compared as one
// string.
std::string Report(Contig& c)
{
    std::ostringstream out;
    c.PrintTemplateInfo(out);
    return out.str();
}

// The report's last lines for the given records' spans.
std::string Footer(int count, double mean)
{
    std::ostringstream out;
    // The mean goes through default double formatting, so 1670.0 prints as "1670" and a NaN as the
    // stream writes it.
    out << "\nTotal pairs: " << count << "\tAverage insert size: " << mean << "\n\n";
    return out.str();
}

// Read 0 carries another template but only read 1 is recorded, so every map ends with at most one
// entry. The rows show the character right after a colon is skipped: "TEMPLATE:T12" records "12",
// and "DIRECTION:fwd" reads "wd". Any direction word other than one containing fwd gives flag 1,
// while a missing DIRECTION word gives 0. Keywords are matched case by case, so "template:"
// records nothing.
TEST(AceFileTemplates, DescriptionWords)
{
    struct Row
    {
        const char* ds;
        const char* templateName; // nullptr: nothing recorded
        int flag;
    };
    const Row rows[] = {
        {"TEMPLATE: T1 DIRECTION: fwd", "T1", 0},
        {"TEMPLATE: T1 DIRECTION: rev", "T1", 1},
        {"CHROMAT_FILE: x TEMPLATE: T1 TIME: y", "T1", 0},
        {"TEMPLATE: T1 DIRECTION:", "T1", 1},
        {"TEMPLATE: T1 DIRECTION: xfwdx", "T1", 0},
        {"TEMPLATE: T1 DIRECTION:fwd", "T1", 1}, // the word read is "wd"
        {"TEMPLATE:T12", "12", 0},
        {"TEMPLATE:  T3\tDIRECTION: fwd", "T3", 0},
        {"TEMPLATE: ", nullptr, 0},
        {"TEMPLATE:", nullptr, 0},
        {"DIRECTION: rev", nullptr, 0},
        {"", nullptr, 0},
        {"template: T1", nullptr, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.ds);
        Contig c;
        AddRead(c, "r0", 10, 1, 'U', "TEMPLATE: other DIRECTION: fwd");
        AddRead(c, "r1", 10, 1, 'U', row.ds);
        // Index 1 is the only read recorded, so template "other" on read 0 must never show up in
        // the maps.
        c.RecordTemplateInfo(1);
        if (row.templateName == nullptr)
        {
            EXPECT_TRUE(c.mTemplateReadMap.empty());
            EXPECT_TRUE(c.mReadTemplateMap.empty());
            EXPECT_TRUE(c.mReadDirectionMap.empty());
            continue;
        }
        ASSERT_EQ(c.mTemplateReadMap.size(), 1u);
        EXPECT_EQ(c.mTemplateReadMap.begin()->first, row.templateName);
        // mTemplateReadMap is keyed by template name and holds read indexes, while
        // mReadTemplateMap goes from read name back to template.
        EXPECT_EQ(c.mTemplateReadMap.begin()->second, 1);
        EXPECT_EQ(c.mReadTemplateMap.find("r1")->second, row.templateName);
        ASSERT_EQ(c.mReadDirectionMap.size(), 1u);
        EXPECT_EQ(c.mReadDirectionMap.find(1)->second, row.flag);
    }
}

// A second recording adds another template entry ("a" stays beside "b"), but the read's name entry
// and direction flag are replaced.
TEST(AceFileTemplates, RecordingTwiceOverwritesTheNameAndFlag)
{
    Contig c;
    AddRead(c, "r", 10, 1, 'U', "TEMPLATE: a DIRECTION: fwd");
    c.RecordTemplateInfo(0);
    c.mReads.mSeqs[0].mDescription = "TEMPLATE: b DIRECTION: rev";
    c.RecordTemplateInfo(0);
    EXPECT_EQ(c.mTemplateReadMap.size(), 2u);
    EXPECT_EQ(c.mReadTemplateMap.size(), 1u);
    EXPECT_EQ(c.mReadTemplateMap.find("r")->second, "b");
    EXPECT_EQ(c.mReadDirectionMap.find(0)->second, 1);
}

// Rows trace the integer reading: "INSERT_SIZE:5123" skips the 5 and gives 123, and "x y 77"
// reaches past words to 77. A word without digits gives 0, and 99999999999 stops at INT_MAX. Only
// the first INSERT_SIZE counts.
TEST(AceFileTemplates, InsertSizeWord)
{
    struct Row
    {
        const char* words;
        int insertSize;
    };
    const Row rows[] = {
        {"INSERT_SIZE: 300", 300},
        {"INSERT_SIZE: -300", -300},
        {"INSERT_SIZE:5123", 123},
        {"INSERT_SIZE: x y 77", 77},
        {"INSERT_SIZE: none", 0},
        {"INSERT_SIZE:", 0},
        {"", 0},
        {"INSERT_SIZE: 99999999999", 2147483647},
        {"INSERT_SIZE: 4 INSERT_SIZE: 5", 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.words);
        Contig c;
        AddRead(c, "r", 10, 1, 'U', std::string("TEMPLATE: t ") + row.words);
        c.RecordTemplateInfo(0);
        std::vector<TemplateInfo> list;
        c.GetTemplateInfo(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].mInsertSize, row.insertSize);
    }
}

// Span = right start + right length - left start: 1200 + 480 - 10 = 1670. Each report line gives
// name (span), then name(direction,letter), start and length per read. No INSERT_SIZE word leaves
// mInsertSize at 0.
TEST(AceFileTemplates, ReportOfAPairAndASingleRead)
{
    Contig c;
    AddRead(c, "r1", 500, 10, 'U', "TEMPLATE: T7 DIRECTION: fwd");
    AddRead(c, "r2", 480, 1200, 'C', "TEMPLATE: T7 DIRECTION: rev");
    c.RebuildTemplateInfo();
    EXPECT_EQ(Report(c),
              "T7 (1670)\tr1(fwd,U)\t10\t500\tr2(rev,C)\t1200\t480\t\n" + Footer(1, 1670));

    std::vector<TemplateInfo> list;
    c.GetTemplateInfo(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mIsPaired, 1);
    EXPECT_EQ(list[0].mIsGood, 1);
    EXPECT_EQ(list[0].mInsertSize, 0);
    // GetTemplateInfo fills the caller's vector; the contig's own mTemplates stays empty.
    EXPECT_TRUE(c.mTemplates.empty()); // the cache is not touched

    Contig single;
    // A lone read's span is its own length, 321, and it still counts as one pair in the footer.
    // The fields for a right read are left empty.
    AddRead(single, "s1", 321, -4, 'C', "TEMPLATE: S DIRECTION: rev");
    single.RebuildTemplateInfo();
    EXPECT_EQ(Report(single), "S (321)\ts1(rev,C)\t-4\t321\t\n" + Footer(1, 321));
    single.GetTemplateInfo(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mIsPaired, 0);
    EXPECT_EQ(list[0].mIsGood, 0);
    EXPECT_EQ(list[0].mRightName, "");
    EXPECT_EQ(list[0].mRightDir, "");
}

// No template gives a count of 0 and a mean of 0/0. The second check makes sure the footer really
// holds NaN's text and not a number.
TEST(AceFileTemplates, ReportWithoutTemplatesPrintsTheStreamsMeanOfNothing)
{
    Contig c;
    AddRead(c, "r", 10, 1, 'U', "no template here");
    c.RebuildTemplateInfo();
    const std::string report = Report(c);
    volatile double zero = 0.0;
    EXPECT_EQ(report, Footer(0, zero / zero));
    EXPECT_TRUE(report.find("nan") != std::string::npos) << report;
}

// The left mate is the read with the smaller start, and equal starts keep list order.
// "RightListedFirst" gives 300 + 100 - 1 = 399 and "EqualStartsKeepListOrder" 5 + 50 - 5 = 50. A
// pair is good only with a U read on the left and a C read on the right.
TEST(AceFileTemplates, PairOrientationAndOrder)
{
    struct Row
    {
        const char* name;
        int start0, start1;
        char letter0, letter1;
        const char* left;
        int span;
        char good;
    };
    // Read a has length 100, read b length 50; a is listed first.
    const Row rows[] = {
        {"UThenC", 1, 300, 'U', 'C', "a", 349, 1},
        {"RightListedFirst", 300, 1, 'C', 'U', "b", 399, 1},
        {"EqualStartsKeepListOrder", 5, 5, 'U', 'C', "a", 50, 1},
        {"BothU", 1, 300, 'U', 'U', "a", 349, 0},
        {"LeftC", 1, 300, 'C', 'U', "a", 349, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c;
        AddRead(c, "a", 100, row.start0, row.letter0, "TEMPLATE: t DIRECTION: fwd");
        AddRead(c, "b", 50, row.start1, row.letter1, "TEMPLATE: t DIRECTION: rev");
        c.RebuildTemplateInfo();
        std::vector<TemplateInfo> list;
        c.GetTemplateInfo(list);
        ASSERT_EQ(list.size(), 1u);
        const TemplateInfo& t = list[0];
        EXPECT_EQ(t.mLeftName, row.left);
        EXPECT_EQ(t.mRightName, std::string(row.left) == "a" ? "b" : "a");
        EXPECT_EQ(t.mLeftDir, std::string(row.left) == "a" ? "fwd" : "rev");
        EXPECT_EQ(t.mSpan, row.span);
        EXPECT_EQ(t.mIsGood, row.good);
        EXPECT_EQ(t.mIsPaired, 1);
    }
}

// Starts at the ends of the int range give spans past it; the record keeps the wrapped value.
TEST(AceFileTemplates, MatesAtTheEndsOfTheIntRangeKeepTheWrappedSpan)
{
    // extremestarts places r1 at INT_MAX and r2 at -INT_MAX, each 4 long. 2147483647 + 4 +
    // 2147483647 taken modulo 2^32 is 2.
    AceFile ace;
    extremestarts::Load(ace);
    Contig& c = ace.mContigs[0];
    std::vector<TemplateInfo> list;
    c.GetTemplateInfo(list);
    ASSERT_EQ(list.size(), 1u);
    const TemplateInfo& t = list[0];
    EXPECT_EQ(t.mSpan, 2); // 2147483647 + 2147483647 + 4, wrapped
    EXPECT_EQ(t.mLeftName, "r2");
    EXPECT_EQ(t.mLeftStart, -2147483647);
    EXPECT_EQ(t.mRightName, "r1");
    EXPECT_EQ(t.mRightStart, 2147483647);
    EXPECT_EQ(t.mIsPaired, 1);
    EXPECT_EQ(t.mIsGood, 0); // the left mate is the complemented one
    EXPECT_EQ(Report(c),
              "t (2)\tr2(rev,C)\t-2147483647\t4\tr1(fwd,U)\t2147483647\t4\t\n" + Footer(1, 2));

    struct Row
    {
        const char* name;
        int startA, startB; // a has length 100 and is listed first, b has length 50
        int span;
    };
    // Each span is right start + right length - left start, modulo 2^32. For example, INT_MAX + 50
    // - 0 = 2147483697 - 4294967296 = -2147483599, and INT_MAX + 100 - INT_MIN wraps to 99.
    const Row rows[] = {
        {"right mate at the greatest int", 0, INT_MAX, -2147483599},
        {"left mate at the least int", INT_MIN, 10, -2147483588},
        {"the two ends", INT_MIN, INT_MAX, 49},
        {"the two ends, right mate listed first", INT_MAX, INT_MIN, 99},
        {"near the top without wrapping", INT_MAX - 200, INT_MAX - 100, 150},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig pair;
        AddRead(pair, "a", 100, row.startA, 'U', "TEMPLATE: t DIRECTION: fwd");
        AddRead(pair, "b", 50, row.startB, 'C', "TEMPLATE: t DIRECTION: rev");
        pair.RebuildTemplateInfo();
        pair.GetTemplateInfo(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].mSpan, row.span);
    }
}

// Only U to C gaps count, and the widest wins. Both expected gaps here and in the ties test equal
// C start - U start - U length - 1: 400 - 1 - 100 - 1 = 298 beats U2's 400 - 50 - 100 - 1 = 249.
// The chosen left read's DS text gives insert size 11.
TEST(AceFileTemplates, ThreeReadsPairTheWidestGap)
{
    Contig c;
    AddRead(c, "U1", 100, 1, 'U', "TEMPLATE: t INSERT_SIZE: 11");
    AddRead(c, "U2", 100, 50, 'U', "TEMPLATE: t INSERT_SIZE: 22");
    AddRead(c, "C1", 80, 400, 'C', "TEMPLATE: t INSERT_SIZE: 33");
    c.RebuildTemplateInfo();

    std::vector<int> reads = {0, 1, 2};
    int best = 0;
    // ChooseBestTemplatePair rewrites reads to the chosen U index then C index, and sets best to
    // their gap.
    c.ChooseBestTemplatePair(reads, best);
    EXPECT_EQ(reads, (std::vector<int>{0, 2}));
    EXPECT_EQ(best, 298);

    std::vector<TemplateInfo> list;
    c.GetTemplateInfo(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mLeftName, "U1");
    EXPECT_EQ(list[0].mRightName, "C1");
    EXPECT_EQ(list[0].mSpan, 400 - 1 + 80);
    EXPECT_EQ(list[0].mInsertSize, 11);
}

// best starts at 12345 to show every outcome overwrites it, with 0 when no pair is chosen. A list
// with only one letter, or whose gaps stay at or below the floor (c4 at -20000), comes back empty.
// On equal gaps the earlier-listed U or C read is kept.
TEST(AceFileTemplates, ChooseBestTemplatePairTies)
{
    struct Row
    {
        const char* name;
        std::vector<int> reads;
        std::vector<int> chosen;
        int best;
    };
    // Reads: 0 U at 1 (len 10), 1 U at 1 (len 10), 2 C at 100, 3 C at 100, 4 C at -20000.
    const Row rows[] = {
        {"EarlierUWinsATie", {0, 1, 2}, {0, 2}, 88},
        {"EarlierCWinsATie", {1, 3, 2}, {1, 3}, 88},
        {"OnlyU", {0, 1}, {}, 0},
        {"OnlyC", {2, 3}, {}, 0},
        {"GapsNeverAboveTheFloor", {0, 4}, {}, 0},
        {"FloorGapSkipped", {4, 0, 2}, {0, 2}, 88},
        {"Empty", {}, {}, 0},
    };
    Contig c;
    AddRead(c, "u0", 10, 1, 'U', "");
    AddRead(c, "u1", 10, 1, 'U', "");
    AddRead(c, "c2", 10, 100, 'C', "");
    AddRead(c, "c3", 10, 100, 'C', "");
    AddRead(c, "c4", 10, -20000, 'C', "");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<int> reads = row.reads;
        int best = 12345;
        c.ChooseBestTemplatePair(reads, best);
        EXPECT_EQ(reads, row.chosen);
        EXPECT_EQ(best, row.best);
    }
}

TEST(AceFileTemplates, ListedOrderDecidesPairingAndInsertSize)
{
    // Three reads of one template read back first, then newest to second: r0, r2, r1. With
    // equal gaps the first listed U-read wins, and its DS text gives the insert size.
    Contig c;
    // The map returns this template's indexes as 0, 2, 1. r1 and r2 give equal gaps to r0, so r2,
    // met first, becomes the left read and supplies insert size 3.
    AddRead(c, "r0", 10, 100, 'C', "TEMPLATE: t INSERT_SIZE: 1");
    AddRead(c, "r1", 10, 1, 'U', "TEMPLATE: t INSERT_SIZE: 2");
    AddRead(c, "r2", 10, 1, 'U', "TEMPLATE: t INSERT_SIZE: 3");
    c.RebuildTemplateInfo();
    // ValuesOf lists the map's values for the key in the map's iteration order.
    EXPECT_EQ(ValuesOf(c.mTemplateReadMap, "t"), (std::vector<int>{0, 2, 1}));
    std::vector<TemplateInfo> list;
    c.GetTemplateInfo(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mLeftName, "r2");
    EXPECT_EQ(list[0].mInsertSize, 3);
}

// Three C reads give no U to C pair. The template is left out of the list and a message goes to
// standard output, while "good" is still listed.
TEST(AceFileTemplates, UnpairableTemplateIsReportedAndSkipped)
{
    Contig c;
    AddRead(c, "c0", 10, 1, 'C', "TEMPLATE: bad");
    AddRead(c, "c1", 10, 50, 'C', "TEMPLATE: bad");
    AddRead(c, "c2", 10, 90, 'C', "TEMPLATE: bad");
    AddRead(c, "g0", 10, 1, 'U', "TEMPLATE: good");
    AddRead(c, "g1", 10, 90, 'C', "TEMPLATE: good");
    c.RebuildTemplateInfo();
    std::vector<TemplateInfo> list;
    testing::internal::CaptureStdout();
    c.GetTemplateInfo(list);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: After ChooseBestTemplatePair, there are not 2 reads.\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mName, "good");
}

TEST(AceFileTemplates, StaleEntriesAreSkipped)
{
    Contig c;
    AddRead(c, "a", 10, 1, 'U', "TEMPLATE: t DIRECTION: fwd");
    AddRead(c, "b", 10, 50, 'C', "TEMPLATE: t DIRECTION: rev");
    AddRead(c, "z", 10, 50, 'C', "TEMPLATE: gone");
    c.RebuildTemplateInfo();
    // The reads go without a rebuild: the map still names read 1 and read 2.
    c.mReads.mSeqs.resize(1);
    std::vector<TemplateInfo> list;
    testing::internal::CaptureStderr();
    c.GetTemplateInfo(list);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " ERROR: No reads for template.\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mName, "t");
    EXPECT_EQ(list[0].mIsPaired, 0);
    EXPECT_EQ(list[0].mLeftName, "a");
}

TEST(AceFileTemplates, MissingDirectionEntryIsAddedAsForward)
{
    Contig c;
    AddRead(c, "a", 10, 1, 'U', "TEMPLATE: t DIRECTION: rev");
    c.RebuildTemplateInfo();
    // With the direction entry cleared, GetTemplateInfo inserts flag 0 for read 0 and lists it as
    // fwd, although its DS said rev.
    c.mReadDirectionMap.clear();
    std::vector<TemplateInfo> list;
    c.GetTemplateInfo(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mLeftDir, "fwd");
    ASSERT_EQ(c.mReadDirectionMap.size(), 1u);
    EXPECT_EQ(c.mReadDirectionMap.find(0)->second, 0);
}

TEST(AceFileTemplates, RebuildFollowsTheReads)
{
    Contig c;
    AddRead(c, "a", 10, 1, 'U', "TEMPLATE: ta DIRECTION: fwd");
    AddRead(c, "b", 10, 5, 'C', "TEMPLATE: tb DIRECTION: rev");
    AddRead(c, "a", 10, 9, 'C', "TEMPLATE: tc");
    // Rebuilding drops this stale name; of the two reads named "a", index 2 is kept. A DS with no
    // DIRECTION word records flag 0.
    c.mReadIdxMap["stale"] = 7;
    c.RebuildTemplateInfo();
    EXPECT_EQ(c.mReadIdxMap.size(), 2u);
    EXPECT_EQ(c.mReadIdxMap.find("a")->second, 2); // the later read of a name wins
    EXPECT_FALSE(c.mReadIdxMap.contains("stale"));
    EXPECT_EQ(c.mReadTemplateMap.find("a")->second, "tc");
    EXPECT_EQ(c.mTemplateReadMap.size(), 3u);
    EXPECT_EQ(c.mReadDirectionMap.find(1)->second, 1);
    EXPECT_EQ(c.mReadDirectionMap.find(2)->second, 0);

    // Dropping the first read and rebuilding renumbers everything; bucket counts stay.
    c.mReads.mSeqs.erase(c.mReads.mSeqs.begin());
    c.mAlignStart.erase(c.mAlignStart.begin());
    c.mAlignDir.erase(c.mAlignDir.begin());
    c.RebuildTemplateInfo();
    EXPECT_FALSE(c.mTemplateReadMap.contains("ta"));
    EXPECT_EQ(c.mTemplateReadMap.find("tb")->second, 0);
    EXPECT_EQ(c.mReadIdxMap.find("a")->second, 1);
    EXPECT_EQ(c.mTemplateReadMap.bucket_count(), 193u);
}

TEST(AceFileTemplates, TemplatesComeInTheOrderOfASetOfTheirNames)
{
    // Two reads per template: the map grows past 193 buckets while a set of the 150 names does
    // not, so the two orders differ.
    Contig c;
    // 150 templates of two reads each make 300 entries, pushing the map past 193 buckets. The list
    // is checked to follow StringSet's iteration order, not the map's.
    for (int i = 0; i < 150; ++i)
    {
        const std::string n = std::to_string(i);
        AddRead(c, std::string("a").append(n), 10, 1, 'U', std::string("TEMPLATE: T").append(n));
        AddRead(c, std::string("b").append(n), 10, 100, 'C', std::string("TEMPLATE: T").append(n));
    }
    c.RebuildTemplateInfo();
    ASSERT_GT(c.mTemplateReadMap.bucket_count(), 193u);
    StringSet set;
    std::vector<std::string> mapOrder;
    for (const auto& entry : c.mTemplateReadMap)
    {
        set.insert(entry.first);
        // Keeps one entry per run of equal keys, giving the map's key order.
        if (mapOrder.empty() || mapOrder.back() != entry.first)
        {
            mapOrder.push_back(entry.first);
        }
    }
    const std::vector<std::string> setOrder(set.begin(), set.end());
    ASSERT_NE(mapOrder, setOrder);
    std::vector<TemplateInfo> list;
    c.GetTemplateInfo(list);
    std::vector<std::string> listed;
    for (const TemplateInfo& t : list)
    {
        listed.push_back(t.mName);
    }
    EXPECT_EQ(listed, setOrder);
}

// Many templates, so that the maps grow past their first bucket count.
Contig ManyTemplates(int count)
{
    Contig c;
    for (int i = 0; i < count; ++i)
    {
        // 7919 and 1000 share no factor, so i < 700 gives 700 distinct names, one read each. Every
        // third read is a C read, lengths run 20 to 32 and starts 1 to 97.
        const std::string t = "T" + std::to_string(i * 7919 % 1000);
        AddRead(c, "r" + std::to_string(i), 20 + i % 13, 1 + i % 97, i % 3 == 0 ? 'C' : 'U',
                "TEMPLATE: " + t + " DIRECTION: " + (i % 2 ? "fwd" : "rev") +
                    " INSERT_SIZE: " + std::to_string(i));
    }
    c.RebuildTemplateInfo();
    return c;
}

TEST(AceFileTemplates, CopiesListTemplatesInTheSameOrder)
{
    Contig source = ManyTemplates(700);
    ASSERT_GT(source.mTemplateReadMap.bucket_count(), 193u);
    const std::string expected = Report(source);

    // The copy is expected to keep the source's bucket count, and copies, assignment and
    // self-assignment must all print the same report.
    Contig copy(source);
    EXPECT_EQ(copy.mTemplateReadMap.bucket_count(), source.mTemplateReadMap.bucket_count());
    EXPECT_EQ(Report(copy), expected);

    Contig assigned = ManyTemplates(3);
    assigned = source;
    EXPECT_EQ(Report(assigned), expected);

    Contig& self = assigned;
    assigned = self;
    EXPECT_EQ(Report(assigned), expected);

    // Editing the copy leaves the source alone.
    copy.mReads.mSeqs[0].mDescription = "TEMPLATE: zzz";
    copy.RebuildTemplateInfo();
    EXPECT_NE(Report(copy), expected);
    EXPECT_EQ(Report(source), expected);
}

} // namespace
