// Contig checks on coverage profiles: low-coverage tails, crashes, low runs, problem-contig lists.
#include "assembly/ContigEvalUtils.h"

#include "foundation/CLibraryAdditions.h"
#include "foundation/ParseUtils.h"

#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <iostream>

int trimWindow = 20;
float trimHeight = 1.5f;

namespace {

// A drop or a recovery this close to either end of a profile does not count, whatever
// trimWindow is.
constexpr int kCrashMargin = 20;

float WindowMean(int64_t sum)
{
    return static_cast<float>(sum) / static_cast<float>(trimWindow);
}

// Sum of the entries of the columns first .. last that lie inside the profile.
int64_t SumInside(const std::vector<int>& v, int64_t first, int64_t last)
{
    const int64_t n = static_cast<int64_t>(v.size());
    int64_t sum = 0;
    for (int64_t i = std::max<int64_t>(first, 0); i <= std::min(last, n - 1); ++i)
    {
        sum += v[i];
    }
    return sum;
}

int64_t At(const std::vector<int>& v, int64_t i)
{
    return i >= 0 && i < static_cast<int64_t>(v.size()) ? v[i] : 0;
}

// The first column i of lo .. hi - 1 whose forward window mean passes test, or -1. The window sum
// slides along in one sweep. Windows wholly outside the profile all sum to 0, so each such stretch
// is judged once: a range reaching far past the profile costs nothing extra.
template <typename Test> int FirstForward(const std::vector<int>& v, int lo, int hi, Test test)
{
    const int64_t n = static_cast<int64_t>(v.size());
    const int64_t w = trimWindow;
    int64_t i = lo;
    if (i >= hi)
    {
        return -1;
    }
    if (w <= 0 || i + w <= 0)
    {
        // Empty windows, or windows that end before column 0.
        if (test(WindowMean(0)))
        {
            return static_cast<int>(i);
        }
        if (w <= 0)
        {
            return -1;
        }
        i = 1 - w;
    }
    const int64_t stop = std::min<int64_t>(hi, n);
    if (i < stop)
    {
        int64_t sum = SumInside(v, i, i + w - 1);
        for (; i < stop; ++i)
        {
            if (test(WindowMean(sum)))
            {
                return static_cast<int>(i);
            }
            sum += At(v, i + w) - At(v, i);
        }
    }
    i = std::max(i, n);
    if (i < hi && test(WindowMean(0)))
    {
        return static_cast<int>(i);
    }
    return -1;
}

bool AtLeastHeight(float mean)
{
    return mean >= trimHeight;
}

bool BelowHeight(float mean)
{
    return mean < trimHeight;
}

bool AboveHeight(float mean)
{
    return mean > trimHeight;
}

int ProfileSize(const std::vector<int>& v)
{
    return static_cast<int>(v.size());
}

} // namespace

void FindTail(const std::vector<int>& profile, int& left, int& right)
{
    left = -1;
    right = -1;
    FindLeftTail(profile, left);
    FindRightTail(profile, right);
}

void FindLeftTail(const std::vector<int>& profile, int& left)
{
    const int found = FirstForward(profile, 0, ProfileSize(profile), AtLeastHeight);
    if (found >= 0)
    {
        left = found;
    }
}

void FindRightTail(const std::vector<int>& profile, int& right)
{
    const int64_t w = trimWindow;
    int64_t sum = SumInside(profile, ProfileSize(profile) - w, ProfileSize(profile) - 1);
    for (int p = ProfileSize(profile) - 1; p >= 0; --p)
    {
        if (AtLeastHeight(WindowMean(sum)))
        {
            right = p;
            return;
        }
        if (w > 0)
        {
            sum += At(profile, p - w) - profile[p];
        }
    }
}

void FindCrash(const std::vector<int>& profile, int& start, int& end)
{
    const int n = ProfileSize(profile);
    end = -1;
    start = FirstForward(profile, 0, n, BelowHeight);
    if (start < kCrashMargin)
    {
        start = -1;
        return;
    }
    end = FirstForward(profile, start, n, AboveHeight);
    if (end >= n - kCrashMargin)
    {
        end = -1;
    }
}

void FindCrash2(int from, int to, const std::vector<int>& profile, int& start, int& end)
{
    const int n = ProfileSize(profile);
    end = -1;
    // The bounds stay in range for every from and to: a start past INT_MAX - 20 is past the end.
    const int lo = from > INT32_MAX - kCrashMargin ? INT32_MAX : from + kCrashMargin;
    const int hi = to < INT32_MIN + kCrashMargin ? INT32_MIN : to - kCrashMargin;
    start = FirstForward(profile, lo, hi, BelowHeight);
    if (start < kCrashMargin)
    {
        start = -1;
        return;
    }
    end = FirstForward(profile, start, to, AtLeastHeight);
    if (end >= n - kCrashMargin)
    {
        end = -1;
    }
}

bool FeatureBetween(const std::vector<int>& profile, int threshold, int first, int last,
                    int& column)
{
    const int n = ProfileSize(profile);
    column = -1;
    int from = std::max(first, 0);
    if (from >= n)
    {
        from = 0;
    }
    const int to = last < 0 || last >= n ? n - 1 : last;
    for (int i = from; i <= to; ++i)
    {
        if (profile[i] <= threshold)
        {
            column = i;
            return true;
        }
    }
    return false;
}

void ExpandFeature(const std::vector<int>& profile, int threshold, int& left, int& right)
{
    const int n = ProfileSize(profile);
    if (left < n)
    {
        while (left >= 0 && profile[left] <= threshold)
        {
            --left;
        }
    }
    if (right >= 0)
    {
        while (right < n && profile[right] <= threshold)
        {
            ++right;
        }
    }
}

void GetProblemContigs(const std::string& fileName, StringSet& names)
{
    std::cout << "Reading problem contigs from " << fileName << "...\n";
    std::ifstream in(fileName);
    if (!in.is_open())
    {
        return;
    }
    ForEachLine(in, [&](std::string& line) {
        if (!Contains(line, "Rep_node:"))
        {
            return;
        }
        // The rest starts after the first ':' of the line, which may come before the marker.
        const std::string rest = line.substr(line.find(':') + 1);
        if (std::count(rest.begin(), rest.end(), '_') >= 2)
        {
            return;
        }
        std::string name = rest.substr(0, rest.find('_'));
        StripWhiteSpace(name);
        std::cout << "Adding " << name << " to problem contigs list.\n";
        names.insert(name);
    });
}
