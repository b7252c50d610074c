// Template profiles of a contig (coverage by good and bad pairs, span between mates), the mate
// queries and the templates that contigs of an assembly share.
#include "AceFile.h"
#include "AceFileCoverage.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Adds one count at each key of a counted record. Keys are clamped to 0 at least; a key whose
// sum leaves the int range is its wrapped value, clamped like any other.
template <typename Counted, typename StartKey, typename EndKey>
void CountKeys(std::vector<TemplateInfo>& templates, Int2IntMap& starts, Int2IntMap& ends,
               Counted&& counted, StartKey&& startKey, EndKey&& endKey)
{
    for (const TemplateInfo& t : templates)
    {
        if (counted(t))
        {
            starts[std::max(startKey(t), 0)] += 1;
            ends[std::max(endKey(t), 0)] += 1;
        }
    }
}

bool GoodPair(const TemplateInfo& t)
{
    return t.mIsPaired != 0 && t.mIsGood != 0;
}

bool BadPair(const TemplateInfo& t)
{
    return t.mIsPaired != 0 && t.mIsGood == 0;
}

int LeftStart(const TemplateInfo& t)
{
    return t.mLeftStart;
}

int RightEnd(const TemplateInfo& t)
{
    return WrapToInt(int64_t{t.mRightStart} + t.mRightLength);
}

int LeftEnd(const TemplateInfo& t)
{
    return WrapToInt(int64_t{t.mLeftStart} + t.mLeftLength);
}

int BeforeRightStart(const TemplateInfo& t)
{
    return WrapToInt(int64_t{t.mRightStart} - 1);
}

// The running count over positions 0..n-1: a start key adds before the position is stored, an
// end key subtracts after it, so both keys are inclusive. Keys at n or beyond never take part.
void RunningCount(const Int2IntMap& starts, const Int2IntMap& ends, std::vector<int>& out)
{
    const int n = static_cast<int>(out.size());
    std::vector<int> add(out.size(), 0);
    std::vector<int> drop(out.size(), 0);
    for (const auto& [key, count] : starts)
    {
        if (key < n)
        {
            add[key] += count;
        }
    }
    for (const auto& [key, count] : ends)
    {
        if (key < n)
        {
            drop[key] += count;
        }
    }
    int running = 0;
    for (int i = 0; i < n; ++i)
    {
        running += add[i];
        out[i] = running;
        running -= drop[i];
    }
}

// out = one value per consensus position: the running count of the records that build counts,
// taken from the template list computed into templates.
void FillProfile(Contig& c, std::vector<TemplateInfo>& templates,
                 void (Contig::*build)(std::vector<TemplateInfo>&, Int2IntMap&, Int2IntMap&),
                 std::vector<int>& out)
{
    out.assign(c.mBases.size(), 0);
    c.GetTemplateInfo(templates);
    Int2IntMap starts, ends;
    (c.*build)(templates, starts, ends);
    RunningCount(starts, ends, out);
}

} // namespace

void Contig::BuildTemplateStartEnd(std::vector<TemplateInfo>& templates, Int2IntMap& starts,
                                   Int2IntMap& ends)
{
    CountKeys(templates, starts, ends, GoodPair, LeftStart, RightEnd);
}

void Contig::BuildBadTemplateStartEnd(std::vector<TemplateInfo>& templates, Int2IntMap& starts,
                                      Int2IntMap& ends)
{
    CountKeys(templates, starts, ends, BadPair, LeftStart, RightEnd);
}

void Contig::BuildTemplateSpanStartEnd(std::vector<TemplateInfo>& templates, Int2IntMap& starts,
                                       Int2IntMap& ends)
{
    CountKeys(templates, starts, ends, GoodPair, LeftEnd, BeforeRightStart);
}

void Contig::GetTemplateCoverage(std::vector<int>& out)
{
    if (mBases.empty())
    {
        return;
    }
    std::vector<TemplateInfo> templates;
    FillProfile(*this, templates, &Contig::BuildTemplateStartEnd, out);
}

void Contig::GetBadTemplateCoverage(std::vector<int>& out)
{
    FillProfile(*this, mTemplates, &Contig::BuildBadTemplateStartEnd, out);
}

void Contig::GetTemplateSpan(std::vector<int>& out)
{
    FillProfile(*this, mTemplates, &Contig::BuildTemplateSpanStartEnd, out);
}

bool Contig::TemplateCoverIsZero()
{
    std::vector<int> coverage;
    GetTemplateCoverage(coverage);
    return std::none_of(coverage.begin(), coverage.end(), [](int v) { return v > 0; });
}

bool Contig::HasMateInContig(std::string readName)
{
    const auto it = mReadTemplateMap.find(readName);
    if (it == mReadTemplateMap.end())
    {
        std::cerr << readName << " does not have a template recorded in this contig." << std::endl;
        return false;
    }
    // Two reads are enough, whether or not a pair can be chosen from them.
    return mTemplateReadMap.count(it->second) >= 2;
}

bool Contig::HasGoodMateInContig(std::string readName)
{
    const auto it = mReadTemplateMap.find(readName);
    if (it == mReadTemplateMap.end())
    {
        return false;
    }
    // The answer comes from the cache as last refilled, which may be empty or stale.
    for (const TemplateInfo& t : mTemplates)
    {
        if (t.mName == it->second)
        {
            return GoodPair(t);
        }
    }
    return false;
}

void AceFile::GetContigsSharingTemplates(int contigIndex, std::vector<int>& out)
{
    const int contigs = static_cast<int>(mContigs.size());
    if (contigIndex < 0 || contigIndex >= contigs)
    {
        return;
    }
    Contig& own = mContigs[contigIndex];
    own.GetTemplateInfo(own.mTemplates);
    StringSet names;
    for (const TemplateInfo& t : own.mTemplates)
    {
        names.insert(t.mName);
    }
    for (int j = 0; j < contigs; ++j)
    {
        if (j != contigIndex)
        {
            mContigs[j].GetTemplateInfo(mContigs[j].mTemplates);
        }
    }
    IntSet sharing;
    for (int j = 0; j < contigs; ++j)
    {
        if (j == contigIndex)
        {
            continue;
        }
        for (const TemplateInfo& t : mContigs[j].mTemplates)
        {
            if (names.contains(t.mName))
            {
                sharing.insert(j);
            }
        }
    }
    out.insert(out.end(), sharing.begin(), sharing.end());
}

void AceFile::FindTemplatesBetween(Contig& a, Contig& b, std::vector<TemplateInfo>& out)
{
    a.GetTemplateInfo(a.mTemplates);
    b.GetTemplateInfo(b.mTemplates);
    StringSet namesA, namesB, shared;
    for (const TemplateInfo& t : a.mTemplates)
    {
        namesA.insert(t.mName);
    }
    for (const TemplateInfo& t : b.mTemplates)
    {
        namesB.insert(t.mName);
    }
    for (const std::string& name : namesA)
    {
        if (namesB.contains(name))
        {
            shared.insert(name);
        }
    }
    // Records are taken by whole name: a name that merely contains a shared one is not shared.
    for (const std::string& name : shared)
    {
        for (const TemplateInfo& t : a.mTemplates)
        {
            if (t.mName == name)
            {
                out.push_back(t);
            }
        }
    }
}

void AceFile::FindTemplatesBetween(int a, int b, std::vector<TemplateInfo>& out)
{
    const int contigs = static_cast<int>(mContigs.size());
    if (a < 0 || a >= contigs || b < 0 || b >= contigs)
    {
        return;
    }
    FindTemplatesBetween(mContigs[a], mContigs[b], out);
}
