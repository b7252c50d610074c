// Template records of a contig: the template, direction and insert-size words of the reads' DS
// text, the pairing of a template's reads and the template report.
#include "assembly/AceFile.h"
#include "assembly/AceFileCoverage.h"
#include "foundation/ParseUtils.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Per-read values as the template records see them. A read index that one of the per-read
// vectors does not reach (reads added without their starts) reads as start 0, no letter and no
// bases, so stale or out-of-step data never reads outside the vectors; a read without a start
// reads as start 0 too.
int StartOf(const Contig& c, int r)
{
    int start = 0;
    return r >= 0 && ReadAlignStart(c, static_cast<size_t>(r), start) ? start : 0;
}

char LetterOf(const Contig& c, int r)
{
    return r >= 0 && static_cast<size_t>(r) < c.mAlignDir.size() ? c.mAlignDir[r] : '\0';
}

int LengthOf(const Contig& c, int r)
{
    return r >= 0 && static_cast<size_t>(r) < c.mReads.mSeqs.size()
               ? static_cast<int>(c.mReads.mSeqs[r].mBases.size())
               : 0;
}

bool IsRead(const Contig& c, int r)
{
    return r >= 0 && static_cast<size_t>(r) < c.mReads.mSeqs.size();
}

// The token that starts `offset` characters after the first occurrence of word in text (the
// character right after the word's colon is skipped that way); found tells whether the word
// occurs at all.
std::string WordValue(const std::string& text, const char* word, int offset, bool& found)
{
    const size_t at = text.find(word);
    found = at != std::string::npos;
    if (!found)
    {
        return std::string();
    }
    int next = 0;
    return GetNextWSDelimitedString(text, static_cast<int>(at) + offset, next);
}

// Fills the name, direction word, letter and start of one side of a record from read r.
void FillSide(Contig& c, int r, std::string& name, std::string& dir, char& align, int& start)
{
    // The index operator: a read without a direction entry gets the entry 0 ("fwd").
    dir = c.mReadDirectionMap[r] != 0 ? "rev" : "fwd";
    name = c.mReads.mSeqs[r].mName;
    align = LetterOf(c, r);
    start = StartOf(c, r);
}

} // namespace

void Contig::RecordTemplateInfo(int readIndex)
{
    if (!IsRead(*this, readIndex))
    {
        return;
    }
    const Sequence& read = mReads.mSeqs[readIndex];
    bool found = false;
    // "TEMPLATE:" has 9 characters; the scan starts at the second one after the colon.
    std::string templateName = WordValue(read.mDescription, "TEMPLATE:", 10, found);
    if (!found || templateName.empty() || ContainsOnlyWS(templateName))
    {
        return;
    }
    int flag = 0;
    const std::string direction = WordValue(read.mDescription, "DIRECTION:", 11, found);
    if (found)
    {
        // An empty word (DIRECTION: ending the text) lacks "fwd" too.
        flag = Contains(direction, "fwd") ? 0 : 1;
    }
    mTemplateReadMap.insert(templateName, readIndex);
    mReadTemplateMap[read.mName] = templateName;
    mReadDirectionMap[readIndex] = flag;
}

void Contig::RebuildTemplateInfo()
{
    mReadIdxMap.clear();
    const int n = static_cast<int>(mReads.mSeqs.size());
    for (int i = 0; i < n; ++i)
    {
        mReadIdxMap[mReads.mSeqs[i].mName] = i;
    }
    mTemplateReadMap.clear();
    mReadTemplateMap.clear();
    mReadDirectionMap.clear();
    for (int i = 0; i < n; ++i)
    {
        RecordTemplateInfo(i);
    }
}

void Contig::ChooseBestTemplatePair(std::vector<int>& reads, int& best)
{
    std::vector<int> uReads;
    std::vector<int> cReads;
    for (int r : reads)
    {
        (LetterOf(*this, r) == 'U' ? uReads : cReads).push_back(r);
    }
    reads.clear();
    best = 0;
    if (uReads.empty() || cReads.empty())
    {
        return;
    }
    int bestValue = -9999;
    int bestU = -1;
    int bestC = -1;
    for (int u : uReads)
    {
        int value = -9999;
        int partner = -1;
        const int64_t uEnd = int64_t(StartOf(*this, u)) + LengthOf(*this, u);
        for (int c : cReads)
        {
            // The gap from the end of the U-read to the start of the C-read.
            const int64_t gap = int64_t(StartOf(*this, c)) - uEnd - 1;
            if (gap > value)
            {
                value = static_cast<int>(gap);
                partner = c;
            }
        }
        // Strictly greater only: ties keep the earlier U-read, and -9999 is never chosen.
        if (value > bestValue)
        {
            bestValue = value;
            bestU = u;
            bestC = partner;
        }
    }
    if (bestU >= 0)
    {
        reads.push_back(bestU);
        reads.push_back(bestC);
        best = bestValue;
    }
}

void Contig::GetTemplateInfo(std::vector<TemplateInfo>& out)
{
    out.clear();
    if (mTemplateReadMap.empty())
    {
        return;
    }
    // Templates come in the order of a set of their names, not in the map's own order.
    StringSet names;
    for (const auto& entry : mTemplateReadMap)
    {
        names.insert(entry.first);
    }
    std::vector<int> reads;
    for (const std::string& name : names)
    {
        reads.clear();
        const auto range = mTemplateReadMap.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
        {
            // Entries of a map left stale by an edit may name reads that are gone.
            if (IsRead(*this, it->second))
            {
                reads.push_back(it->second);
            }
        }
        if (reads.size() > 2)
        {
            int best = 0;
            ChooseBestTemplatePair(reads, best);
            if (reads.size() != 2)
            {
                std::cout << "ERROR: After ChooseBestTemplatePair, there are not 2 reads.\n";
                continue;
            }
        }
        if (reads.empty())
        {
            std::cerr << " ERROR: No reads for template.\n";
            continue;
        }
        TemplateInfo t;
        t.mName = name;
        int pos = 0;
        const std::string& firstText = mReads.mSeqs[reads[0]].mDescription;
        const size_t insertAt = firstText.find("INSERT_SIZE:");
        if (insertAt != std::string::npos)
        {
            // "INSERT_SIZE:" has 12 characters; the number is the next digit run from the
            // second character after the colon on.
            pos = static_cast<int>(insertAt) + 13;
            t.mInsertSize = NextInt(firstText, pos);
        }
        int left = reads[0];
        int right = -1;
        if (reads.size() == 2)
        {
            right = reads[1];
            // On equal starts the first listed read is the left one.
            if (StartOf(*this, reads[0]) > StartOf(*this, reads[1]))
            {
                left = reads[1];
                right = reads[0];
            }
            t.mIsPaired = 1;
            // From the first column of the left read to the last of the right one; starts far
            // apart give a span past the int range, which the record keeps wrapped.
            t.mSpan = WrapToInt(int64_t(StartOf(*this, right)) - StartOf(*this, left) +
                                LengthOf(*this, right));
            t.mLeftLength = LengthOf(*this, left);
            t.mRightLength = LengthOf(*this, right);
        }
        else
        {
            t.mIsPaired = 0;
            t.mSpan = LengthOf(*this, left);
            t.mLeftLength = t.mSpan;
        }
        FillSide(*this, left, t.mLeftName, t.mLeftDir, t.mLeftAlign, t.mLeftStart);
        if (right >= 0)
        {
            FillSide(*this, right, t.mRightName, t.mRightDir, t.mRightAlign, t.mRightStart);
            t.mIsGood = t.mLeftAlign == 'U' && t.mRightAlign == 'C' ? 1 : 0;
        }
        out.push_back(std::move(t));
    }
}

void Contig::PrintTemplateInfo(std::ostream& out)
{
    std::vector<TemplateInfo> templates;
    GetTemplateInfo(templates);
    double spans = 0.0;
    for (const TemplateInfo& t : templates)
    {
        out << t.mName << " (" << t.mSpan << ")\t" << t.mLeftName << "(" << t.mLeftDir << ","
            << t.mLeftAlign << ")\t" << t.mLeftStart << "\t" << t.mLeftLength << "\t";
        if (!t.mRightName.empty())
        {
            out << t.mRightName << "(" << t.mRightDir << "," << t.mRightAlign << ")\t"
                << t.mRightStart << "\t" << t.mRightLength << "\t";
        }
        out << "\n";
        spans += t.mSpan;
    }
    const int count = static_cast<int>(templates.size());
    // No templates give 0/0, written as the stream writes a quotient that is not a number.
    out << "\n"
        << "Total pairs: " << count << "\tAverage insert size: " << spans / count << "\n"
        << "\n";
}
