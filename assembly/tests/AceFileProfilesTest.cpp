// Template profiles, mate queries and the templates that contigs share.
#include "AceFileConsensusFixtures.h"

#include "assembly/AceFile.h"
#include "assembly/tests/AceFileExtremeStarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace consensusfix;

// A read of the template (empty name: none) with the given placement.
void AddMate(Contig& c, const std::string& name, int start, int length, char dir,
             const std::string& templateName)
{
    // The bases are length copies of 'A', so mates differ only in placement, direction and
    // template.
    AddRead(c, name, std::string(static_cast<size_t>(length), 'A'), start, 30, dir);
    if (!templateName.empty())
    {
        // The tests group reads into templates through this TEMPLATE: field of the last read's
        // description, so reads given the same name here become mates.
        c.mReads.mSeqs.back().mDescription = "CHROMAT_FILE: x TEMPLATE: " + templateName;
    }
}

// Every profile returned for this contig has one entry per consensus character, so `length` also
// fixes the expected vector sizes.
Contig Sized(const std::string& name, int length)
{
    return MakeContig(name, std::string(static_cast<size_t>(length), 'A'));
}

// Value v over first..last (inclusive), 0 elsewhere.
std::vector<int> Filled(int n, int first, int last, int v)
{
    std::vector<int> out(static_cast<size_t>(n), 0);
    // The range is clamped to 0..n-1, so a range hanging off either end is cut: Filled(1000, -5,
    // 2000, 1) gives 1000 ones.
    for (int i = std::max(first, 0); i <= last && i < n; ++i)
    {
        out[i] = v;
    }
    return out;
}

TEST(AceFileProfiles, OnePairProfiles)
{
    struct Row
    {
        const char* name;
        int leftStart, leftLength, rightStart, rightLength;
        std::vector<int> coverage, span;
    };
    // Coverage runs from the left start through right start + right length, and span from left
    // start + left length through right start - 1, both clipped to the consensus. For "apart" that
    // is 11..400 and 211..299. For overlapping mates the span start 411 falls after its end 299,
    // so positions 300..410 see the end key but not the start key and drop to -1. A left start of
    // -5 counts from index 0.
    const Row rows[] = {
        {"apart", 11, 200, 300, 100, Filled(1000, 11, 400, 1), Filled(1000, 211, 299, 1)},
        {"overlapping mates", 11, 400, 300, 100, Filled(1000, 11, 400, 1),
         Filled(1000, 300, 410, -1)},
        {"left start before the consensus", -5, 20, 300, 100, Filled(1000, 0, 400, 1),
         Filled(1000, 15, 299, 1)},
        {"right mate past the end", 900, 50, 980, 100, Filled(1000, 900, 999, 1),
         Filled(1000, 950, 979, 1)},
        // The span's start key lies past the end while its end key does not: only the end key
        // takes part.
        {"long left mate near the end", 500, 600, 700, 50, Filled(1000, 500, 750, 1),
         Filled(1000, 700, 999, -1)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Contig c = Sized("c", 1000);
        AddMate(c, "left", row.leftStart, row.leftLength, 'U', "T1");
        AddMate(c, "right", row.rightStart, row.rightLength, 'C', "T1");
        // T2 has one read and no mate, so only T1 adds to any profile.
        AddMate(c, "single", 40, 30, 'U', "T2");
        c.RebuildTemplateInfo();

        // The two stale entries are discarded: the call leaves exactly one entry per consensus
        // character.
        std::vector<int> coverage{7, 7};
        c.GetTemplateCoverage(coverage);
        EXPECT_EQ(coverage, row.coverage);
        EXPECT_TRUE(c.mTemplates.empty()); // the coverage keeps its own list
        std::vector<int> span;
        c.GetTemplateSpan(span);
        EXPECT_EQ(span, row.span);
        // GetTemplateSpan, unlike the coverage, leaves its template list in mTemplates: one entry
        // each for T1 and the single-read T2.
        EXPECT_EQ(c.mTemplates.size(), 2u);
        std::vector<int> bad{1};
        // The only pair is 'U' on the left and 'C' on the right, so it is good and the bad profile
        // is all zeros; the stale {1} is replaced by 1000 entries.
        c.GetBadTemplateCoverage(bad);
        EXPECT_EQ(bad, std::vector<int>(1000, 0));
        EXPECT_FALSE(c.TemplateCoverIsZero());
    }
}

TEST(AceFileProfiles, BadPairsAndSingleReads)
{
    Contig c = Sized("c", 50);
    AddMate(c, "a1", 5, 10, 'U', "Tuu");
    AddMate(c, "a2", 20, 10, 'U', "Tuu");
    // Tuu has both mates 'U', so neither pair is good and both land in the bad profile while the
    // good coverage stays at zero.
    AddMate(c, "b1", 10, 10, 'C', "Tcu"); // inverted: the left mate is the complemented one
    AddMate(c, "b2", 30, 10, 'U', "Tcu");
    AddMate(c, "s", 1, 10, 'U', "Tone");
    c.RebuildTemplateInfo();
    EXPECT_TRUE(c.TemplateCoverIsZero());
    std::vector<int> bad;
    c.GetBadTemplateCoverage(bad);
    std::vector<int> want(50, 0);
    // Bad coverage uses the same keys as good coverage: left start through right start + right
    // length, inclusive.
    for (int i = 5; i <= 30; ++i)
    {
        ++want[i]; // Tuu: 5 .. 20 + 10
    }
    for (int i = 10; i <= 40; ++i)
    {
        ++want[i]; // Tcu: 10 .. 30 + 10
    }
    EXPECT_EQ(bad, want);
    std::vector<int> span{3};
    // Span counts good pairs only, so with none here it is all zeros; Tone's single read adds
    // nothing.
    c.GetTemplateSpan(span);
    EXPECT_EQ(span, std::vector<int>(50, 0));
}

TEST(AceFileProfiles, EmptyConsensus)
{
    Contig c = Sized("c", 0);
    AddMate(c, "l", 1, 10, 'U', "T");
    AddMate(c, "r", 5, 10, 'C', "T");
    c.RebuildTemplateInfo();
    std::vector<int> coverage{4, 5};
    c.GetTemplateCoverage(coverage);
    // With a zero-length consensus the coverage vector keeps its earlier contents, while the span
    // and bad profiles below are emptied.
    EXPECT_EQ(coverage, (std::vector<int>{4, 5}));
    std::vector<int> span{4}, bad{5};
    c.GetTemplateSpan(span);
    c.GetBadTemplateCoverage(bad);
    EXPECT_TRUE(span.empty());
    EXPECT_TRUE(bad.empty());
    EXPECT_TRUE(c.TemplateCoverIsZero());
}

// The sweep against the per-position count: records whose start key is at or before i, less
// those whose end key lies before i.
TEST(AceFileProfiles, ProfilesMatchPerPositionCounts)
{
    for (unsigned seed = 1; seed <= 150; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Sizes from 0 to 120 include the empty consensus, and starts from -20 to n + 20 hang
        // reads off both ends.
        const int n = pick(0, 120);
        Contig c = Sized("c", n);
        const int reads = pick(0, 30);
        for (int i = 0; i < reads; ++i)
        {
            // One read in six gets no template; the rest share ten names, so a template may
            // collect one, two or more reads.
            const std::string t = pick(0, 5) == 0 ? "" : Numbered("T", pick(0, 9));
            AddMate(c, Numbered("r", i), pick(-20, n + 20), pick(1, 60), pick(0, 1) ? 'U' : 'C', t);
        }
        c.RebuildTemplateInfo();
        // Templates of three reads without a pair are reported on standard output.
        testing::internal::CaptureStdout();
        std::vector<int> coverage, bad, span;
        c.GetTemplateCoverage(coverage);
        c.GetBadTemplateCoverage(bad);
        // The expected profiles are computed from this copy, so each comparison checks the sweep
        // against the very templates the contig listed.
        const std::vector<TemplateInfo> templates = c.mTemplates;
        c.GetTemplateSpan(span);
        const bool zero = c.TemplateCoverIsZero();
        testing::internal::GetCapturedStdout();

        // Each counted record adds 1 at every i at or after its start key and takes 1 away at
        // every i past its end key. Start ≤ end covers start..end inclusive, while start > end
        // gives -1 over end+1..start-1. For example, start 411 and end 299 at i = 350 give 0 - 1 =
        // -1.
        auto expect = [&](bool (*counted)(const TemplateInfo&), int (*s)(const TemplateInfo&),
                          int (*e)(const TemplateInfo&)) {
            std::vector<int> out(static_cast<size_t>(n), 0);
            for (int i = 0; i < n; ++i)
            {
                for (const TemplateInfo& t : templates)
                {
                    if (counted(t))
                    {
                        // Keys below 0 act as 0, and keys at or past n never satisfy either test
                        // for i < n, so they drop out.
                        out[i] += (std::max(s(t), 0) <= i) - (std::max(e(t), 0) < i);
                    }
                }
            }
            return out;
        };
        auto good = [](const TemplateInfo& t) { return t.mIsPaired && t.mIsGood; };
        auto badPair = [](const TemplateInfo& t) { return t.mIsPaired && !t.mIsGood; };
        auto leftStart = [](const TemplateInfo& t) { return t.mLeftStart; };
        auto rightEnd = [](const TemplateInfo& t) { return t.mRightStart + t.mRightLength; };
        auto spanStart = [](const TemplateInfo& t) { return t.mLeftStart + t.mLeftLength; };
        auto spanEnd = [](const TemplateInfo& t) { return t.mRightStart - 1; };
        // An empty consensus leaves the coverage vector as it was (see EmptyConsensus), so it is
        // compared only when n is positive.
        if (n > 0)
        {
            ASSERT_EQ(coverage, expect(good, leftStart, rightEnd));
        }
        ASSERT_EQ(bad, expect(badPair, leftStart, rightEnd));
        ASSERT_EQ(span, expect(good, spanStart, spanEnd));
        // Zero and negative coverage entries both count as uncovered, so an empty coverage vector
        // also gives true.
        ASSERT_EQ(zero,
                  std::none_of(coverage.begin(), coverage.end(), [](int v) { return v > 0; }));
    }
}

TEST(AceFileProfiles, Builders)
{
    // The three templates share one placement: two are good pairs and one is a bad pair.
    std::vector<TemplateInfo> templates(3);
    templates[0].mIsPaired = 1;
    templates[0].mIsGood = 1;
    templates[0].mLeftStart = -4;
    templates[0].mLeftLength = 10;
    templates[0].mRightStart = 20;
    templates[0].mRightLength = 5;
    templates[1] = templates[0];
    templates[2] = templates[0];
    templates[2].mIsGood = 0;
    Contig c;
    Int2IntMap starts, ends;
    starts[0] = 5; // maps are not emptied first
    c.BuildTemplateStartEnd(templates, starts, ends);
    EXPECT_EQ(starts.size(), 1u);
    // The start key -4 is clamped to 0 and gets one count from each good template on top of the 5
    // already there: 5 + 2 = 7. The bad template adds nothing.
    EXPECT_EQ(starts[0], 7);
    // The end key is 20 + 5 = 25.
    EXPECT_EQ(ends[25], 2);
    Int2IntMap badStarts, badEnds;
    c.BuildBadTemplateStartEnd(templates, badStarts, badEnds);
    // Only templates[2], the pair with mIsGood cleared, is counted.
    EXPECT_EQ(badStarts[0], 1);
    EXPECT_EQ(badEnds[25], 1);
    Int2IntMap spanStarts, spanEnds;
    c.BuildTemplateSpanStartEnd(templates, spanStarts, spanEnds);
    // The span keys are -4 + 10 = 6 and 20 - 1 = 19. Both are positive, so each map holds a single
    // key.
    EXPECT_EQ(spanStarts[6], 2);
    EXPECT_EQ(spanEnds[19], 2);
    EXPECT_EQ(spanStarts.size() + spanEnds.size(), 2u);
}

// The mates at the two ends of the int range: the bad pair's end key 2147483647 + 4 wraps below
// 0 and is clamped to 0, so the bad coverage counts the pair at index 0 only.
TEST(AceFileProfiles, MatesAtTheEndsOfTheIntRange)
{
    AceFile ace;
    extremestarts::Load(ace);
    Contig& c = ace.mContigs[0];
    std::vector<int> coverage;
    c.GetTemplateCoverage(coverage);
    // All three profiles have four entries, one per character of the loaded contig's consensus.
    EXPECT_EQ(coverage, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(c.TemplateCoverIsZero());
    std::vector<int> bad;
    c.GetBadTemplateCoverage(bad);
    EXPECT_EQ(bad, (std::vector<int>{1, 0, 0, 0}));
    std::vector<int> span;
    c.GetTemplateSpan(span);
    EXPECT_EQ(span, (std::vector<int>{0, 0, 0, 0}));
}

// Keys whose sums leave the int range are the wrapped sums, clamped to 0 at least.
TEST(AceFileProfiles, BuilderKeysWrapPastTheIntRange)
{
    // Row keys are worked through the wrapped sums. For "right mate at the greatest int", the
    // coverage end INT_MAX + 10 wraps below 0 and becomes 0, while the span runs 11..INT_MAX - 1.
    // For "both at the least int", the span end INT_MIN - 1 wraps to INT_MAX. For "left mate
    // reaching past the greatest int", the span start INT_MAX - 2 + 5 wraps and is clamped to 0.
    struct Row
    {
        const char* name;
        int leftStart, leftLength, rightStart, rightLength;
        int coverageStart, coverageEnd, spanStart, spanEnd;
    };
    const Row rows[] = {
        {"right mate at the greatest int", 1, 10, INT_MAX, 10, 1, 0, 11, INT_MAX - 1},
        {"both at the least int", INT_MIN, 10, INT_MIN, 10, 0, 0, 0, INT_MAX},
        {"left mate reaching past the greatest int", INT_MAX - 2, 5, INT_MAX, 3, INT_MAX - 2, 0, 0,
         INT_MAX - 1},
        {"the two ends", INT_MIN, 5, INT_MAX, 10, 0, 0, 0, INT_MAX - 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<TemplateInfo> templates(2);
        for (TemplateInfo& t : templates)
        {
            t.mIsPaired = 1;
            t.mLeftStart = row.leftStart;
            t.mLeftLength = row.leftLength;
            t.mRightStart = row.rightStart;
            t.mRightLength = row.rightLength;
        }
        // The good builder and the span builder take templates[0], and the bad builder takes
        // templates[1]. Both have the same placement, so the coverage and bad keys agree.
        templates[0].mIsGood = 1;
        templates[1].mIsGood = 0;
        Contig c;
        Int2IntMap starts, ends, badStarts, badEnds, spanStarts, spanEnds;
        c.BuildTemplateStartEnd(templates, starts, ends);
        c.BuildBadTemplateStartEnd(templates, badStarts, badEnds);
        c.BuildTemplateSpanStartEnd(templates, spanStarts, spanEnds);
        for (const Int2IntMap* map : {&starts, &ends, &badStarts, &badEnds, &spanStarts, &spanEnds})
        {
            // Each builder saw exactly one counted template, so each map holds a single key.
            EXPECT_EQ(map->size(), 1u);
        }
        EXPECT_EQ(starts.begin()->first, row.coverageStart);
        EXPECT_EQ(ends.begin()->first, row.coverageEnd);
        EXPECT_EQ(badStarts.begin()->first, row.coverageStart);
        EXPECT_EQ(badEnds.begin()->first, row.coverageEnd);
        EXPECT_EQ(spanStarts.begin()->first, row.spanStart);
        EXPECT_EQ(spanEnds.begin()->first, row.spanEnd);
    }
}

TEST(AceFileProfiles, MateQueries)
{
    Contig c = Sized("c", 100);
    AddMate(c, "good.f", 1, 20, 'U', "TG");
    AddMate(c, "good.r", 60, 20, 'C', "TG");
    // TB has both mates complemented, so it is a pair that is not good.
    AddMate(c, "bad.f", 10, 20, 'C', "TB");
    AddMate(c, "bad.r", 50, 20, 'C', "TB");
    AddMate(c, "three.a", 5, 10, 'U', "T3"); // three reads, all 'U': no pair can be chosen
    AddMate(c, "three.b", 25, 10, 'U', "T3");
    AddMate(c, "three.c", 45, 10, 'U', "T3");
    AddMate(c, "single", 5, 10, 'U', "T1");
    AddMate(c, "none", 5, 10, 'U', "");
    c.RebuildTemplateInfo();

    struct Row
    {
        const char* read;
        bool mate, goodBefore, goodAfter;
        const char* err;
    };
    const Row rows[] = {
        {"good.f", true, false, true, ""},
        {"good.r", true, false, true, ""},
        {"bad.f", true, false, false, ""},
        {"three.b", true, false, false, ""},
        {"single", false, false, false, ""},
        {"none", false, false, false, "none does not have a template recorded in this contig.\n"},
        {"missing", false, false, false,
         "missing does not have a template recorded in this contig.\n"},
    };
    // The good-mate answer comes from the cache: false for every read before it is filled.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.read);
        testing::internal::CaptureStderr();
        // Within a row the two queries together write the message once. A read with a template but
        // no mate ("single") writes nothing, while a read with no template, or one not in the
        // contig, is reported.
        EXPECT_EQ(c.HasMateInContig(row.read), row.mate);
        EXPECT_EQ(c.HasGoodMateInContig(row.read), row.goodBefore);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.err);
    }
    testing::internal::CaptureStdout();
    std::vector<int> span;
    c.GetTemplateSpan(span);
    // T3 is the only template where no pair of two reads can be chosen, so this is the only line
    // written.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: After ChooseBestTemplatePair, there are not 2 reads.\n");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.read);
        testing::internal::CaptureStderr();
        // Once the cache is filled, only TG's two reads answer true, and no read is reported on
        // standard error, not even one without a template.
        EXPECT_EQ(c.HasGoodMateInContig(row.read), row.goodAfter);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // Querying an unknown read does not add it to the read-to-template index.
    EXPECT_EQ(c.mReadTemplateMap.find("missing"), c.mReadTemplateMap.end());
}

// Read k of a contig sits at 1 + 10k and alternates 'U' and 'C' by its place in the list. A
// template named twice gets a 'U' and a 'C' mate only when its entries fall at an even and an odd
// index.
AceFile Assembly(const std::vector<std::vector<std::string>>& templatesPerContig)
{
    AceFile ace;
    for (size_t j = 0; j < templatesPerContig.size(); ++j)
    {
        Contig c = Sized(Numbered("Contig", static_cast<int>(j)), 100);
        int k = 0;
        for (const std::string& t : templatesPerContig[j])
        {
            AddMate(c, Numbered(t + ".", k), 1 + 10 * k, 10, k % 2 ? 'C' : 'U', t);
            ++k;
        }
        c.RebuildTemplateInfo();
        ace.mContigs.push_back(c);
    }
    return ace;
}

TEST(AceFileProfiles, ContigsSharingTemplates)
{
    AceFile ace = Assembly({{"T1", "T2"}, {"T3"}, {"T2", "T1", "T2"}, {"T1"}, {}, {"T10"}});
    std::vector<int> out{-1};
    // Results are appended to out, which keeps its -1. Contigs 2 and 3 share T1 or T2 with contig
    // 0, while T10 does not match T1, so names are compared whole.
    ace.GetContigsSharingTemplates(0, out);
    EXPECT_EQ(out, (std::vector<int>{-1, 2, 3}));
    // Every contig's cache is refilled.
    const size_t cached[] = {2, 1, 2, 1, 0, 1};
    for (size_t j = 0; j < ace.mContigs.size(); ++j)
    {
        EXPECT_EQ(ace.mContigs[j].mTemplates.size(), cached[j]) << j;
    }
    out.clear();
    ace.GetContigsSharingTemplates(1, out);
    EXPECT_TRUE(out.empty());
    ace.GetContigsSharingTemplates(3, out);
    EXPECT_EQ(out, (std::vector<int>{0, 2}));
    // Indexes past the last contig and below 0 append nothing.
    ace.GetContigsSharingTemplates(6, out);
    ace.GetContigsSharingTemplates(-1, out);
    EXPECT_EQ(out, (std::vector<int>{0, 2}));
}

TEST(AceFileProfiles, TemplatesBetween)
{
    AceFile ace = Assembly({{"T1", "T10", "T2"}, {"T1", "T1"}, {"T3"}});
    std::vector<TemplateInfo> out(1);
    // The default entry in out stays and T1 is appended; contig 0's T10 and T2 do not match contig
    // 1's templates.
    ace.FindTemplatesBetween(0, 1, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].mName, "T1");
    EXPECT_EQ(out[1].mLeftName, "T1.0");
    // Contig 1's two reads of T1 form one template.
    EXPECT_EQ(ace.mContigs[1].mTemplates.size(), 1u);
    // Contig 2 shares nothing with contig 0, and the out-of-range index calls leave out unchanged.
    ace.FindTemplatesBetween(0, 2, out);
    ace.FindTemplatesBetween(0, 3, out);
    ace.FindTemplatesBetween(-1, 0, out);
    EXPECT_EQ(out.size(), 2u);
    std::vector<TemplateInfo> direct;
    // The overload taking contigs starts from an empty vector here and returns T1 as a pair, since
    // contig 1 holds a 'U' and a 'C' read of it.
    ace.FindTemplatesBetween(ace.mContigs[1], ace.mContigs[0], direct);
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].mName, "T1");
    EXPECT_EQ(direct[0].mIsPaired, 1);
}

} // namespace
