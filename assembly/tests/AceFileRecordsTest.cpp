// Tests of the assembly records: the values of new records, their size, and deep copies.
#include "assembly/AceFile.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

// A default Contig starts with zero counts, the six clip and BAC positions at -1, a view width of
// 100 and empty data; each of its four maps, and the AceFile's read map, reports 193 buckets while
// still empty.
TEST(AceFileRecords, NewRecords)
{
    const Contig c;
    EXPECT_EQ(c.mNumPaddedBases, 0);
    EXPECT_EQ(c.mNumReads, 0);
    EXPECT_EQ(c.mNumBaseSeqs, 0);
    for (int v : {c.mClipStart, c.mClipEnd, c.mBACStart, c.mBACEnd, c.mBACTrimStart, c.mBACTrimEnd})
    {
        EXPECT_EQ(v, -1);
    }
    EXPECT_EQ(c.mShiftMinStart, 0);
    EXPECT_EQ(c.mShiftMaxStart, 0);
    EXPECT_EQ(c.mViewWidth, 100);
    EXPECT_TRUE(c.mBases.empty());
    EXPECT_TRUE(c.mReads.mSeqs.empty());
    EXPECT_TRUE(c.mDescription.empty());
    EXPECT_EQ(c.mTemplateReadMap.bucket_count(), 193u);
    EXPECT_EQ(c.mReadTemplateMap.bucket_count(), 193u);
    EXPECT_EQ(c.mReadDirectionMap.bucket_count(), 193u);
    EXPECT_EQ(c.mReadIdxMap.bucket_count(), 193u);

    const TemplateInfo t;
    // The numeric fields are summed so that one check covers them all; the test expects each of
    // them to start at 0.
    EXPECT_EQ(
        t.mSpan + t.mInsertSize + t.mLeftLength + t.mLeftStart + t.mRightLength + t.mRightStart, 0);
    EXPECT_EQ(t.mIsGood + t.mIsPaired + t.mFlag3 + t.mLeftAlign + t.mRightAlign, 0);
    EXPECT_TRUE(t.mName.empty() && t.mLeftName.empty() && t.mLeftDir.empty() &&
                t.mRightName.empty() && t.mRightDir.empty());

    const BaseSegment s;
    EXPECT_EQ(s.mStart, 0);
    EXPECT_EQ(s.mEnd, 0);
    EXPECT_TRUE(s.mReadName.empty());

    const AceFile a;
    EXPECT_TRUE(a.mIsConsistent);
    EXPECT_EQ(a.mNumReads + a.mNumContigs + a.mStatReads + a.mStatTIReads + a.mStatContigs +
                  a.mStatTrimmedContigs + a.mStatBases + a.mStatTrimmedBases + a.mN50 +
                  a.mN50Trimmed + a.mTotalLength + a.mTotalTrimmedLength + a.mMaxLength +
                  a.mMaxTrimmedLength,
              0);
    EXPECT_EQ(a.mAvgCoverage, 0.0f);
    EXPECT_EQ(a.mAvgTrimmedCoverage, 0.0f);
    EXPECT_EQ(a.mReadTrimQuality, 20);
    EXPECT_EQ(a.mContigTrimQuality, 20);
    EXPECT_EQ(a.mMinContigLength, 0);
    EXPECT_EQ(a.mReadContigMap.bucket_count(), 193u);
}

TEST(AceFileRecords, NewContigsAreSmall)
{
    // Assemblies hold tens of thousands of contigs: an empty one takes no heap memory, its maps
    // included, and well under a kilobyte in all.
    EXPECT_LT(sizeof(Contig), 1000u);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps no glibc statistics";
#else
    // Static, aligned storage keeps the contigs themselves off the heap, so only allocations made
    // by their constructor, copy and assignment can change the malloc statistics.
    alignas(Contig) static unsigned char storage[8][sizeof(Contig)];
    const struct mallinfo2 before = mallinfo2();
    for (auto& place : storage)
    {
        Contig* c = ::new (place) Contig;
        // The copy is destroyed at the end of each pass, so its memory is returned before the
        // second reading; what remains is whatever the eight live contigs hold.
        Contig copy(*c);
        *c = copy;
    }
    const struct mallinfo2 after = mallinfo2();
    for (auto& place : storage)
    {
        // Objects built with placement new need their destructors called by hand.
        reinterpret_cast<Contig*>(place)->~Contig();
    }
    // uordblks counts bytes in use in the arena and hblkhd those in separately mapped blocks;
    // equal sums before and after mean the live contigs hold no heap memory.
    EXPECT_EQ(after.uordblks + after.hblkhd, before.uordblks + before.hblkhd);
#endif
}

TEST(AceFileRecords, CopiesAreDeep)
{
    Contig source;
    source.mName = "c1";
    source.mBases = {'A', 'C', 'G'};
    Sequence read;
    read.mName = "r1";
    read.mBases = {'A', 'C'};
    read.mDescription = "TEMPLATE: t1 DIRECTION: fwd";
    source.mReads.mSeqs.push_back(read);
    source.mAlignStart.push_back(1);
    source.mAlignDir.push_back('U');
    source.mReadFlags.push_back('f');
    source.mQALines.push_back("QA 1 2 1 2");
    source.mBaseSegments.push_back({1, 3, "r1"});
    // The check of mReadTemplateMap below expects this rebuild to map r1 to t1, the template named
    // in the read's description.
    source.RebuildTemplateInfo();
    TemplateInfo t;
    t.mFlag3 = 7;
    source.mTemplates.push_back(t);

    // Each change to the copy, including one inside a nested read, must leave the source as it
    // was.
    Contig copy(source);
    copy.mBases[0] = 'T';
    copy.mReads.mSeqs[0].mBases.push_back('G');
    copy.mReadIdxMap["r2"] = 1;
    copy.mReadFlags.clear();
    EXPECT_EQ(source.mBases[0], 'A');
    EXPECT_EQ(source.mReads.mSeqs[0].mBases.size(), 2u);
    EXPECT_FALSE(source.mReadIdxMap.contains("r2"));
    EXPECT_EQ(source.mReadFlags, (std::vector<char>{'f'}));

    Contig assigned;
    assigned = copy;
    // Changing the source after the assignment must not reach the assigned contig.
    source.mName = "changed";
    EXPECT_EQ(assigned.mName, "c1");
    EXPECT_EQ(assigned.mTemplates.size(), 1u);
    EXPECT_EQ(assigned.mTemplates[0].mFlag3, 7);
    EXPECT_EQ(assigned.mBaseSegments[0].mReadName, "r1");
    EXPECT_EQ(assigned.mReadTemplateMap.find("r1")->second, "t1");

    // Assigning through a reference is self-assignment; the contig must keep its name and both
    // read-index entries it had, one of them the "r2" added to the copy.
    Contig& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.mName, "c1");
    EXPECT_EQ(assigned.mReadIdxMap.size(), 2u);
}

} // namespace
