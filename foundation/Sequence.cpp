// DNA sequences with padded/depadded coordinate maps, quality records and their collections.
#include "Sequence.h"

#include "foundation/ParseUtils.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iostream>

namespace {

// Appends from to the end of to; from may be to itself, whose values are then repeated once.
template <typename T> void AppendValues(std::vector<T>& to, const std::vector<T>& from)
{
    if (&from == &to)
    {
        const size_t length = to.size();
        to.resize(2 * length);
        std::copy_n(to.begin(), length, to.begin() + static_cast<ptrdiff_t>(length));
        return;
    }
    to.insert(to.end(), from.begin(), from.end());
}

bool IsPad(char c)
{
    return c == '*' || c == '-';
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// value + delta in 32 bits, wrapping at the ends of the range as 32-bit positions always have.
int Offset(int value, int64_t delta)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(value) + delta));
}

// "[start,end]" as the sub-sequence descriptions carry it.
std::string RangeText(int start, int end)
{
    char text[32];
    snprintf(text, sizeof text, "[%d,%d]", start, end);
    return text;
}

// Cuts [start, start + count) to [0, length); the callers promise ranges inside the sequence,
// and cutting keeps a careless one from reading outside it.
void ClampRange(int length, int start, int count, int& first, int& last)
{
    int64_t lo = std::clamp<int64_t>(start, 0, length);
    int64_t hi = std::min<int64_t>(static_cast<int64_t>(start) + count, length);
    first = static_cast<int>(lo);
    last = static_cast<int>(std::max(lo, hi));
}

// Complement of every byte: the strict bases swap, everything else maps to itself. A table,
// because a contig's complement runs over megabases.
constexpr std::array<char, 256> gComplement = [] {
    std::array<char, 256> table{};
    for (int i = 0; i < 256; i++)
    {
        table[static_cast<size_t>(i)] = static_cast<char>(i);
    }
    const char* from = "ACGTacgt";
    const char* to = "TGCAtgca";
    for (int i = 0; i < 8; i++)
    {
        table[static_cast<unsigned char>(from[i])] = to[i];
    }
    return table;
}();

} // namespace

void Sequence::ComputePadded2Depadded()
{
    mPadded2Depadded.resize(mBases.size());
    int count = 0;
    for (size_t i = 0; i < mBases.size(); i++)
    {
        if (!IsPad(mBases[i]))
        {
            count++;
        }
        mPadded2Depadded[i] = count;
    }
}

void Sequence::ComputeDepadded2Padded()
{
    if (mPadded2Depadded.size() != mBases.size())
    {
        ComputePadded2Depadded();
    }
    // With no characters the map is the single entry 0.
    const int bases = mPadded2Depadded.empty() ? 0 : mPadded2Depadded.back();
    mDepadded2Padded.assign(static_cast<size_t>(bases) + 1, 0);
    // Walking backwards, the last write to an entry comes from the first position holding its
    // value; this avoids a hard-to-predict branch per character.
    for (size_t i = mPadded2Depadded.size(); i-- > 0;)
    {
        const int value = mPadded2Depadded[i];
        if (value >= 0 && value <= bases)
        {
            mDepadded2Padded[static_cast<size_t>(value)] = static_cast<int>(i);
        }
    }
}

int Sequence::Padded2Depadded(int padded)
{
    if (mPadded2Depadded.size() != mBases.size())
    {
        ComputePadded2Depadded();
    }
    if (padded < 0 || mPadded2Depadded.empty())
    {
        return Offset(padded, 1);
    }
    const int last = static_cast<int>(mPadded2Depadded.size()) - 1;
    if (padded <= last)
    {
        return mPadded2Depadded[static_cast<size_t>(padded)];
    }
    return Offset(mPadded2Depadded[static_cast<size_t>(last)], static_cast<int64_t>(padded) - last);
}

int Sequence::Depadded2Padded(int depadded)
{
    if (mDepadded2Padded.empty())
    {
        ComputeDepadded2Padded();
    }
    if (depadded < 1 || mBases.empty())
    {
        return Offset(depadded, -1);
    }
    const int bases = static_cast<int>(mDepadded2Padded.size()) - 1;
    if (depadded <= bases)
    {
        return mDepadded2Padded[static_cast<size_t>(depadded)];
    }
    return Offset(mDepadded2Padded[static_cast<size_t>(bases)],
                  static_cast<int64_t>(depadded) - bases);
}

void Sequence::InitFromCString(const char* text)
{
    mBases.assign(text, text + strlen(text));
}

void Sequence::InitFromCString(char* text)
{
    InitFromCString(static_cast<const char*>(text));
}

void Sequence::InitFromString(std::string& text)
{
    StripWhiteSpace(text);
    ConcatenateString(text);
}

void Sequence::ConcatenateCString(const char* text)
{
    mBases.insert(mBases.end(), text, text + strlen(text));
}

void Sequence::ConcatenateString(const std::string& text)
{
    mBases.insert(mBases.end(), text.begin(), text.end());
}

void Sequence::ConcatenateNonWhiteSpace(const std::string& text)
{
    mBases.reserve(mBases.size() + text.size());
    for (char c : text)
    {
        if (!IsWhiteSpace(c))
        {
            mBases.push_back(c);
        }
    }
}

void Sequence::ConcatenateStringSafe(const std::string& text)
{
    const size_t offset = mBases.size();
    mBases.resize(offset + text.size(), 0);
    for (size_t i = 0; i < text.size(); i++)
    {
        if (IsBase(text[i]))
        {
            mBases[offset + i] = text[i];
        }
    }
}

void Sequence::Concatenate(const Sequence& other)
{
    AppendValues(mBases, other.mBases);
}

void Sequence::GetSubSequence(Sequence& out, int start, int end) const
{
    const int length = static_cast<int>(mBases.size());
    if (end >= 0)
    {
        start = std::max(start, 0);
        end = std::min(end, length - 1);
    }
    if (end < 0 || end < start)
    {
        out.mBases.clear();
        return;
    }
    std::string description = mDescription + RangeText(start, end);
    if (&out == this)
    {
        out.mBases.erase(out.mBases.begin() + end + 1, out.mBases.end());
        out.mBases.erase(out.mBases.begin(), out.mBases.begin() + start);
    }
    else
    {
        out.mBases.assign(mBases.begin() + start, mBases.begin() + end + 1);
        out.mName = mName;
    }
    out.mDescription = std::move(description);
}

void Sequence::CopyToString(std::string& out) const
{
    out.append(mBases.begin(), mBases.end());
}

void Sequence::CopyToCString(char* buffer) const
{
    std::copy(mBases.begin(), mBases.end(), buffer);
    buffer[mBases.size()] = '\0';
}

void Sequence::Reverse()
{
    std::reverse(mBases.begin(), mBases.end());
}

void Sequence::Complement()
{
    for (char& c : mBases)
    {
        c = ComplementBase(c);
    }
}

void Sequence::ReverseComplement()
{
    Reverse();
    Complement();
}

char Sequence::ComplementBase(char c)
{
    return gComplement[static_cast<unsigned char>(c)];
}

void Sequence::ToLowerCase()
{
    for (char& c : mBases)
    {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
}

void Sequence::ToUpperCase()
{
    for (char& c : mBases)
    {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
}

void Sequence::Nify()
{
    for (char& c : mBases)
    {
        if (!IsBase(c))
        {
            c = 'n';
        }
    }
}

void Sequence::Trim(int left, int right)
{
    const int length = static_cast<int>(mBases.size());
    if (left >= 0)
    {
        std::fill(mBases.begin(),
                  mBases.begin() +
                      static_cast<int>(std::min<int64_t>(static_cast<int64_t>(left) + 1, length)),
                  'X');
    }
    if (right >= 0 && right < length)
    {
        std::fill(mBases.begin() + right, mBases.end(), 'X');
    }
}

bool Sequence::IsBase(char c)
{
    switch (c)
    {
    case 'A':
    case 'C':
    case 'G':
    case 'T':
    case 'a':
    case 'c':
    case 'g':
    case 't':
        return true;
    default:
        return false;
    }
}

bool Sequence::IsBaseNX(char c)
{
    return IsBase(c) || c == 'N' || c == 'X' || c == 'n' || c == 'x';
}

bool Sequence::ContainsOnlyBasesSafe() const
{
    return std::all_of(mBases.begin(), mBases.end(), IsBase);
}

bool Sequence::ContainsOnlyBasesSafe(int start, int count) const
{
    int first = 0;
    int last = 0;
    ClampRange(static_cast<int>(mBases.size()), start, count, first, last);
    return std::all_of(mBases.begin() + first, mBases.begin() + last, IsBase);
}

bool Sequence::ContainsNonBaseSafe(int start, int count) const
{
    return !ContainsOnlyBasesSafe(start, count);
}

bool Sequence::OnlyUpperCaseBases() const
{
    return OnlyUpperCaseBases(0, static_cast<int>(mBases.size()));
}

bool Sequence::OnlyUpperCaseBases(int start, int count) const
{
    int first = 0;
    int last = 0;
    ClampRange(static_cast<int>(mBases.size()), start, count, first, last);
    // A bit test, not a list: lower case has 0x20 set, N and X have 0x08 set.
    return std::none_of(mBases.begin() + first, mBases.begin() + last,
                        [](char c) { return (static_cast<unsigned char>(c) & 0x28) != 0; });
}

void Sequence::ComputeGCStats(int& length, int& gc, int& cpg)
{
    length = static_cast<int>(mBases.size());
    gc = 0;
    cpg = 0;
    ToLowerCase();
    for (size_t i = 0; i < mBases.size(); i++)
    {
        const char c = mBases[i];
        if (c == 'c' || c == 'g')
        {
            gc++;
        }
        if (c == 'c' && i + 1 < mBases.size() && mBases[i + 1] == 'g')
        {
            cpg++;
        }
    }
}

int Sequence::Find(const char* first, const char* last) const
{
    const size_t patternLength = static_cast<size_t>(last - first);
    if (patternLength == 0)
    {
        return 0;
    }
    if (patternLength > mBases.size())
    {
        return -1;
    }
    // glibc's memmem is linear in the worst case, which matters on megabase contigs.
    const void* hit = memmem(mBases.data(), mBases.size(), first, patternLength);
    if (hit == nullptr)
    {
        return -1;
    }
    return static_cast<int>(static_cast<const char*>(hit) - mBases.data());
}

int Sequence::Find(const Sequence& other) const
{
    const char* first = other.mBases.data();
    return Find(first, first + other.mBases.size());
}

int Sequence::FindEndOf(Sequence tag, bool& reversed)
{
    tag.ToLowerCase();
    ToLowerCase();
    const int tagLength = static_cast<int>(tag.mBases.size());
    int hit = Find(tag);
    if (hit >= 0)
    {
        reversed = false;
        return hit + (tagLength - 1);
    }
    tag.ReverseComplement();
    hit = Find(tag);
    if (hit >= 0)
    {
        reversed = true;
        return hit + (tagLength - 1);
    }
    return -1;
}

void Sequence::FindEndOfTag(Sequence& tag, int from, int to, int& position, bool& reversed)
{
    reversed = false;
    const int tagLength = static_cast<int>(tag.mBases.size());
    if (from < 0 || to < from || from > tagLength || to > tagLength)
    {
        return;
    }
    tag.ToLowerCase();
    ToLowerCase();
    const char* window = tag.mBases.data();
    const int hit = Find(window + from, window + to);
    if (hit >= 0)
    {
        position = hit + (to - from);
        return;
    }
    // The window's exact image on the reverse complement: tag positions L-to .. L-from-1.
    tag.ReverseComplement();
    window = tag.mBases.data();
    position = Find(window + (tagLength - to), window + (tagLength - from));
    reversed = true;
    tag.ReverseComplement();
}

void Sequence::Print(std::ostream& out) const
{
    out << mName << " " << mDescription << std::endl;
    PrintSeq(out);
}

void Sequence::PrintSeq(std::ostream& out) const
{
    out.write(mBases.data(), static_cast<std::streamsize>(mBases.size()));
    out << "\n";
}

void SequenceQuality::Concatenate(const SequenceQuality& other)
{
    AppendValues(mValues, other.mValues);
}

void SequenceQuality::Reverse()
{
    std::reverse(mValues.begin(), mValues.end());
}

void SequenceQuality::Trim(int left, int right)
{
    const int length = static_cast<int>(mValues.size());
    if (left >= 0)
    {
        std::fill(mValues.begin(),
                  mValues.begin() +
                      static_cast<int>(std::min<int64_t>(static_cast<int64_t>(left) + 1, length)),
                  0);
    }
    if (right >= 0 && right < length)
    {
        std::fill(mValues.begin() + right, mValues.end(), 0);
    }
}

int SequenceQuality::CountPhred20() const
{
    return static_cast<int>(
        std::count_if(mValues.begin(), mValues.end(), [](int v) { return v >= 20; }));
}

int SequenceQuality::FindPhred20(int start) const
{
    const int last = static_cast<int>(mValues.size()) - 1;
    if (start < 0 || start > last)
    {
        return last;
    }
    for (int i = start; i <= last; i++)
    {
        if (mValues[static_cast<size_t>(i)] >= 20)
        {
            return i;
        }
    }
    return last;
}

int SequenceQuality::RFindPhred20(int start) const
{
    // A start past the end is cut to the last value rather than read outside the values.
    for (int i = std::min(start, static_cast<int>(mValues.size()) - 1); i >= 0; i--)
    {
        if (mValues[static_cast<size_t>(i)] >= 20)
        {
            return i;
        }
    }
    return 0;
}

int SequenceQuality::RFindPhred20() const
{
    return RFindPhred20(static_cast<int>(mValues.size()) - 1);
}

void SequenceQuality::Print(std::ostream& out) const
{
    out << ">" << mName << " " << mDescription << "\n";
    // Whole lines are gathered and written in large pieces; a consensus can hold megabases.
    std::string text;
    text.reserve(1 << 16);
    char number[16];
    const size_t count = mValues.size();
    for (size_t i = 0; i < count; i++)
    {
        const auto result = std::to_chars(number, number + sizeof number, mValues[i]);
        text.append(number, result.ptr);
        text += ' ';
        if (i > 0 && i % 50 == 0)
        {
            text += '\n';
            if (text.size() >= (1 << 16) - 1024)
            {
                out.write(text.data(), static_cast<std::streamsize>(text.size()));
                text.clear();
            }
        }
    }
    // The line of a last index that is a positive multiple of 50 is already ended.
    if (count <= 1 || (count - 1) % 50 != 0)
    {
        text += '\n';
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void SequenceQuality::Print() const
{
    Print(std::cout);
}

void SequenceVector::GrowVec()
{
    mSeqs.emplace_back();
    mSeqs.back().mDescription = "Empty";
}

void SequenceVector::AddSequence(const Sequence& s)
{
    // s may be an element of this collection, which growing can move: copy it first.
    Sequence element;
    element.mBases = s.mBases;
    element.mDescription = s.mDescription;
    element.mName = s.mName;
    GrowVec();
    Sequence& added = mSeqs.back();
    added.mBases = std::move(element.mBases);
    added.mDescription = std::move(element.mDescription);
    added.mName = std::move(element.mName);
}

void SequenceVector::AddSubSequence(const Sequence& s, int start, int end)
{
    Sequence element;
    element.mDescription = "Empty";
    s.GetSubSequence(element, start, end);
    // The bounds as asked for, not as clamped, also when the range held nothing.
    element.mDescription = s.mDescription + RangeText(start, end);
    element.mName = s.mName;
    GrowVec();
    Sequence& added = mSeqs.back();
    added.mBases = std::move(element.mBases);
    added.mDescription = std::move(element.mDescription);
    added.mName = std::move(element.mName);
}

int SequenceVector::TotalBases() const
{
    uint32_t total = 0;
    for (const Sequence& s : mSeqs)
    {
        total += static_cast<uint32_t>(s.mBases.size());
    }
    // 32-bit arithmetic, as on the platform the sizes were defined for.
    return static_cast<int>(total);
}

int SequenceVector::MaxSize() const
{
    size_t greatest = 0;
    for (const Sequence& s : mSeqs)
    {
        greatest = std::max(greatest, s.mBases.size());
    }
    return static_cast<int>(greatest);
}

void SequenceVector::GetSortedSizes(std::vector<int>& sizes) const
{
    sizes.reserve(sizes.size() + mSeqs.size());
    for (const Sequence& s : mSeqs)
    {
        sizes.push_back(static_cast<int>(s.mBases.size()));
    }
    std::sort(sizes.begin(), sizes.end(), [](int a, int b) { return lt_myint(a, b); });
}

int SequenceVector::N50() const
{
    std::vector<int> sizes;
    GetSortedSizes(sizes);
    // The sums are kept wide so a collection of more than 2^31 bases still gives its N50.
    int64_t total = 0;
    for (int size : sizes)
    {
        total += size;
    }
    const int64_t half = total / 2;
    int64_t sum = 0;
    for (int size : sizes)
    {
        sum += size;
        if (sum >= half)
        {
            return size;
        }
    }
    return 0;
}

namespace {

// Mean and sample variance as the collections report them: floating-point throughout, the
// deviations taken from the mean as stored, so no values give NaN and -0, one value a NaN
// variance. A value meets the float mean as a float, so one value deviates by exactly 0 however
// large it is; the sums stay double so long collections keep their precision.
template <typename Values, typename Measure>
void MeanAndVariance(const Values& values, Measure measure, float& mean, float& variance)
{
    const double n = static_cast<double>(values.size());
    double sum = 0.0;
    for (const auto& v : values)
    {
        sum += measure(v);
    }
    mean = static_cast<float>(sum / n);
    double squares = 0.0;
    for (const auto& v : values)
    {
        const float deviation = static_cast<float>(measure(v)) - mean;
        squares += static_cast<double>(deviation) * static_cast<double>(deviation);
    }
    variance = static_cast<float>(squares * (1.0 / (n - 1.0)));
}

} // namespace

void SequenceVector::SizeStats(float& mean, float& variance) const
{
    MeanAndVariance(
        mSeqs, [](const Sequence& s) { return static_cast<double>(s.mBases.size()); }, mean,
        variance);
}

void SequenceVector::FindEndOf(const Sequence& tag, int& index, int& position, bool& reversed)
{
    for (size_t i = 0; i < mSeqs.size(); i++)
    {
        const int hit = mSeqs[i].FindEndOf(tag, reversed);
        if (hit >= 0)
        {
            index = static_cast<int>(i);
            position = hit;
            return;
        }
    }
    index = mSeqs.empty() ? 0 : static_cast<int>(mSeqs.size()) - 1;
    position = -1;
}

void SequenceVector::Print(std::ostream& out) const
{
    for (const Sequence& s : mSeqs)
    {
        s.Print(out);
    }
}

void SequenceQualityVector::GrowVec()
{
    mQuals.emplace_back();
}

void SequenceQualityVector::AddQuality(const SequenceQuality& q)
{
    // q may be an element of this collection, which growing can move: copy it first.
    SequenceQuality element = q;
    GrowVec();
    mQuals.back() = std::move(element);
}

int SequenceQualityVector::Phred20Total() const
{
    int total = 0;
    for (const SequenceQuality& q : mQuals)
    {
        total += q.CountPhred20();
    }
    return total;
}

void SequenceQualityVector::Phred20Stats(float& mean, float& variance) const
{
    MeanAndVariance(
        mQuals, [](const SequenceQuality& q) { return static_cast<double>(q.CountPhred20()); },
        mean, variance);
}

void SequenceQualityVector::Print(std::ostream& out) const
{
    for (const SequenceQuality& q : mQuals)
    {
        q.Print(out);
    }
}
