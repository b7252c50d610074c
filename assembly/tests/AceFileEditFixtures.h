// Builders, stream capture and whole-contig comparison shared by the editing and splitting tests.
#pragma once

#include "assembly/AceFile.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace editfixtures {

struct ReadSpec
{
    ReadSpec() = default;
    ReadSpec(std::string n, std::string b, int s = 1, char d = 'U', std::string t = "",
             std::string w = "fwd")
        : name(std::move(n)), bases(std::move(b)), start(s), dir(d), templateName(std::move(t)),
          direction(std::move(w))
    {}
    std::string name;
    std::string bases;
    int start = 1;
    char dir = 'U';
    std::string templateName; // empty: the DS text names no template
    std::string direction = "fwd";
};

// prefix followed by the number (built through a stream: GCC 12 warns falsely on a short
// literal + std::to_string).
inline std::string Numbered(const std::string& prefix, int number)
{
    std::ostringstream s;
    s << prefix << number;
    return s.str();
}

inline std::string Text(const std::vector<char>& bases)
{
    return std::string(bases.begin(), bases.end());
}

inline std::string DSText(const ReadSpec& r)
{
    std::string ds = "CHROMAT_FILE: " + r.name + " PHD_FILE: " + r.name + ".phd.1";
    if (!r.templateName.empty())
    {
        ds += " TEMPLATE: " + r.templateName + " DIRECTION: " + r.direction;
    }
    return ds;
}

// A contig with the given consensus and reads, every quality value from quality(read, position)
// (30 by default, consensus included), full read clips, one QA line per read and current name
// and template maps.
inline Contig MakeContig(const std::string& name, const std::string& consensus,
                         const std::vector<ReadSpec>& reads, int quality = 30)
{
    Contig c;
    c.mName = name;
    c.mBases.assign(consensus.begin(), consensus.end());
    c.mQuality.mValues.assign(consensus.size(), quality);
    for (const ReadSpec& r : reads)
    {
        Sequence read;
        read.mName = r.name;
        read.mBases.assign(r.bases.begin(), r.bases.end());
        read.mDescription = DSText(r);
        c.mReads.mSeqs.push_back(read);
        SequenceQuality q;
        q.mValues.assign(r.bases.size(), quality);
        c.mReadQualities.mQuals.push_back(q);
        c.mAlignStart.push_back(r.start);
        c.mAlignDir.push_back(r.dir);
        c.mReadTrimStart.push_back(0);
        c.mReadTrimEnd.push_back(static_cast<int>(r.bases.size()) - 1);
        const std::string last = std::to_string(r.bases.size());
        c.mQALines.push_back("QA 1 " + last + " 1 " + last);
    }
    c.mNumPaddedBases = static_cast<int>(consensus.size());
    c.mNumReads = static_cast<int>(reads.size());
    c.RebuildTemplateInfo();
    return c;
}

// A good pair record of the template cache.
inline TemplateInfo GoodPair(const std::string& name)
{
    TemplateInfo t;
    t.mName = name;
    t.mIsPaired = 1;
    t.mIsGood = 1;
    return t;
}

// Standard output and standard error, as the library writes them, while the object lives.
class Capture
{
  public:
    Capture() : mOldOut(std::cout.rdbuf(mOut.rdbuf())), mOldErr(std::cerr.rdbuf(mErr.rdbuf())) {}
    ~Capture()
    {
        std::cout.rdbuf(mOldOut);
        std::cerr.rdbuf(mOldErr);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::string Out() const { return mOut.str(); }
    std::string Err() const { return mErr.str(); }

  private:
    std::ostringstream mOut;
    std::ostringstream mErr;
    std::streambuf* mOldOut;
    std::streambuf* mOldErr;
};

// A map's entries in iteration order, with its bucket count in front.
template <class Map> std::string Entries(const Map& map)
{
    std::ostringstream s;
    s << map.bucket_count() << ":";
    for (const auto& entry : map)
    {
        s << " " << entry.first << "=" << entry.second;
    }
    return s.str();
}

inline std::string Reads(const Contig& c)
{
    std::ostringstream s;
    for (const Sequence& r : c.mReads.mSeqs)
    {
        s << r.mName << "|" << Text(r.mBases) << "|" << r.mDescription << "\n";
    }
    return s.str();
}

inline std::string Qualities(const SequenceQualityVector& v)
{
    std::ostringstream s;
    for (const SequenceQuality& q : v.mQuals)
    {
        for (int value : q.mValues)
        {
            s << value << " ";
        }
        s << "\n";
    }
    return s.str();
}

inline std::string Segments(const Contig& c)
{
    std::ostringstream s;
    for (const BaseSegment& b : c.mBaseSegments)
    {
        s << b.mStart << "-" << b.mEnd << ":" << b.mReadName << " ";
    }
    return s.str();
}

// Every member of two contigs, maps by bucket count and iteration order.
inline void ExpectSameContig(const Contig& a, const Contig& b)
{
    EXPECT_EQ(a.mName, b.mName);
    EXPECT_EQ(a.mDescription, b.mDescription);
    EXPECT_EQ(Text(a.mBases), Text(b.mBases));
    EXPECT_EQ(a.mQuality.mValues, b.mQuality.mValues);
    EXPECT_EQ(a.mNumPaddedBases, b.mNumPaddedBases);
    EXPECT_EQ(a.mNumReads, b.mNumReads);
    EXPECT_EQ(a.mNumBaseSeqs, b.mNumBaseSeqs);
    EXPECT_EQ(Entries(a.mTemplateReadMap), Entries(b.mTemplateReadMap));
    EXPECT_EQ(Entries(a.mReadTemplateMap), Entries(b.mReadTemplateMap));
    EXPECT_EQ(Entries(a.mReadDirectionMap), Entries(b.mReadDirectionMap));
    EXPECT_EQ(Entries(a.mReadIdxMap), Entries(b.mReadIdxMap));
    EXPECT_EQ(Reads(a), Reads(b));
    EXPECT_EQ(Qualities(a.mReadQualities), Qualities(b.mReadQualities));
    EXPECT_EQ(a.mTemplates.size(), b.mTemplates.size());
    EXPECT_EQ(a.mAlignStart, b.mAlignStart);
    EXPECT_EQ(a.mAlignDir, b.mAlignDir);
    EXPECT_EQ(a.mReadTrimStart, b.mReadTrimStart);
    EXPECT_EQ(a.mReadTrimEnd, b.mReadTrimEnd);
    EXPECT_EQ(Segments(a), Segments(b));
    EXPECT_EQ(a.mQALines, b.mQALines);
    EXPECT_EQ(a.mClipStart, b.mClipStart);
    EXPECT_EQ(a.mClipEnd, b.mClipEnd);
    EXPECT_EQ(a.mShiftMinStart, b.mShiftMinStart);
    EXPECT_EQ(a.mShiftMaxStart, b.mShiftMaxStart);
}

// A seeded random contig: reads of 5 to 40 characters over a consensus of the given length,
// some sharing names or templates, some good pairs in the template cache, and per-read lists
// that may be out of step with the reads (no QA lines, short or long quality and clip lists).
inline Contig RandomContig(std::mt19937& rng, int length, int reads)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char letters[] = "ACGT*";
    std::string consensus;
    for (int p = 0; p < length; ++p)
    {
        consensus += letters[pick(0, 4)];
    }
    std::vector<ReadSpec> specs;
    for (int i = 0; i < reads; ++i)
    {
        ReadSpec r;
        r.name = Numbered("r", pick(0, reads + reads / 4));
        const int size = pick(5, 40);
        for (int j = 0; j < size; ++j)
        {
            r.bases += letters[pick(0, 4)];
        }
        r.start = pick(-10, length);
        r.dir = pick(0, 1) ? 'U' : 'C';
        if (pick(0, 3) != 0)
        {
            r.templateName = Numbered("t", pick(0, reads / 2));
            r.direction = pick(0, 1) ? "fwd" : "rev";
        }
        specs.push_back(r);
    }
    Contig c = MakeContig("Rand", consensus, specs, 0);
    for (SequenceQuality& q : c.mReadQualities.mQuals)
    {
        for (int& v : q.mValues)
        {
            v = pick(0, 60);
        }
    }
    for (int& v : c.mQuality.mValues)
    {
        v = pick(0, 60);
    }
    switch (pick(0, 4))
    {
    case 0:
        c.mQALines.clear();
        break;
    case 1:
        c.mReadQualities.mQuals.resize(static_cast<size_t>(pick(0, reads)));
        break;
    case 2:
        c.mReadTrimStart.resize(static_cast<size_t>(pick(0, reads)));
        c.mReadTrimEnd.push_back(7);
        break;
    case 3:
        c.mQuality.mValues.resize(static_cast<size_t>(pick(0, length)));
        break;
    default:
        break;
    }
    for (int t = 0; t <= reads / 2; t += pick(1, 4))
    {
        TemplateInfo info = GoodPair(Numbered("t", t));
        info.mIsGood = static_cast<char>(pick(0, 1));
        c.mTemplates.push_back(info);
    }
    return c;
}

} // namespace editfixtures
