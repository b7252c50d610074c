// Tests of the coverage-profile scans and of reading problem-contig lists.
#include "assembly/ContigEvalUtils.h"

#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <random>
#include <string>
#include <vector>

namespace {

// n entries of value, with the columns lowFrom .. lowTo set to low.
std::vector<int> Profile(int n, int value, int lowFrom = 0, int lowTo = -1, int low = 0)
{
    // A lowTo below lowFrom, as in the defaults, leaves every entry at value; lowTo must stay
    // below n, since v[i] is written without a bounds check.
    std::vector<int> v(n, value);
    for (int i = lowFrom; i <= lowTo; ++i)
    {
        v[i] = low;
    }
    return v;
}

// Restores the window settings that a test changes.
class WindowSettings
{
  public:
    // Saves the current trimWindow and trimHeight before overwriting them, so the destructor can
    // put back exactly the values the test found.
    WindowSettings(int window, float height) : mWindow(trimWindow), mHeight(trimHeight)
    {
        trimWindow = window;
        trimHeight = height;
    }
    ~WindowSettings()
    {
        trimWindow = mWindow;
        trimHeight = mHeight;
    }
    WindowSettings(const WindowSettings&) = delete;
    WindowSettings& operator=(const WindowSettings&) = delete;

  private:
    int mWindow;
    float mHeight;
};

// The scans written straight from their definitions, one window sum at a time.
int64_t EntryOrZero(const std::vector<int>& v, int64_t i)
{
    // Columns before 0 or at or past the end count as 0, so a window that hangs over either edge
    // sums fewer real entries.
    return i >= 0 && i < static_cast<int64_t>(v.size()) ? v[i] : 0;
}

// Mean of columns i .. i + trimWindow - 1; with window 20 over 100 twos, column 86 covers fourteen
// real 2s and six zeros, 28 / 20 = 1.4.
float ForwardMean(const std::vector<int>& v, int i)
{
    int64_t sum = 0;
    // The bound is computed in 64 bits so that i + trimWindow cannot overflow when i is near
    // INT32_MAX.
    for (int64_t j = i; j < static_cast<int64_t>(i) + trimWindow; ++j)
    {
        sum += EntryOrZero(v, j);
    }
    // Dividing by trimWindow rather than by the number of real columns is what makes windows at
    // the edges fall off.
    return static_cast<float>(sum) / static_cast<float>(trimWindow);
}

// Mirror of ForwardMean: the trimWindow columns ending at p, used for the scan from the right end.
float BackwardMean(const std::vector<int>& v, int p)
{
    int64_t sum = 0;
    for (int64_t j = static_cast<int64_t>(p) - trimWindow + 1; j <= p; ++j)
    {
        sum += EntryOrZero(v, j);
    }
    return static_cast<float>(sum) / static_cast<float>(trimWindow);
}

// The first column of lo .. hi - 1 whose window mean passes test, or -1; a column below 0 that
// passes is returned too.
template <typename Mean, typename Test>
int LiteralFirst(const std::vector<int>& v, int lo, int hi, int step, Mean mean, Test test)
{
    // A positive step walks lo upward to hi - 1, any other step walks hi - 1 down to lo; when hi
    // <= lo neither runs and the result is -1.
    for (int i = step > 0 ? lo : hi - 1; step > 0 ? i < hi : i >= lo; i += step)
    {
        if (test(mean(v, i)))
        {
            return i;
        }
    }
    return -1;
}

// A mean exactly equal to trimHeight passes AtLeast but fails both Below and Above.
bool AtLeast(float mean)
{
    return mean >= trimHeight;
}

bool Below(float mean)
{
    return mean < trimHeight;
}

bool Above(float mean)
{
    return mean > trimHeight;
}

// left is the first column from the start whose forward window reaches the threshold, right the
// first from the end whose backward window does; each is -1 when none does.
void LiteralTail(const std::vector<int>& v, int& left, int& right)
{
    const int n = static_cast<int>(v.size());
    left = LiteralFirst(v, 0, n, 1, ForwardMean, AtLeast);
    right = LiteralFirst(v, 0, n, -1, BackwardMean, AtLeast);
}

void LiteralCrash(const std::vector<int>& v, int& start, int& end)
{
    const int n = static_cast<int>(v.size());
    start = LiteralFirst(v, 0, n, 1, ForwardMean, Below);
    end = -1;
    // A drop within the first 20 columns, or none at all (-1), counts as no crash and clears both
    // outputs.
    if (start <= 19)
    {
        start = -1;
        return;
    }
    // Recovery is searched from start itself and needs a mean strictly above the threshold, so a
    // window exactly at the threshold does not end the crash.
    end = LiteralFirst(v, start, n, 1, ForwardMean, Above);
    // A recovery within the last 20 columns of the profile is dropped, while start is kept.
    if (end >= n - 20)
    {
        end = -1;
    }
}

void LiteralCrash2(int from, int to, const std::vector<int>& v, int& start, int& end)
{
    const int n = static_cast<int>(v.size());
    // The drop is looked for only in from + 20 .. to - 21; with from 0 and to 51 the scan stops at
    // column 30 and misses a drop at 31.
    start = LiteralFirst(v, from + 20, to - 20, 1, ForwardMean, Below);
    end = -1;
    // A start of 19 or less, reachable when from is below 0, or no start at all clears both
    // outputs.
    if (start <= 19)
    {
        start = -1;
        return;
    }
    // Here a mean equal to the threshold already counts as recovery, and the search stops before
    // to.
    end = LiteralFirst(v, start, to, 1, ForwardMean, AtLeast);
    // The last-20 cut uses the profile length n, not to.
    if (end >= n - 20)
    {
        end = -1;
    }
}

// Runs of random levels around the threshold, so that drops and recoveries happen.
std::vector<int> RandomProfile(std::mt19937& rng)
{
    // Lengths from 0 include the empty profile, and levels 0..4 lie on both sides of every height
    // the sweep uses.
    std::uniform_int_distribution<int> length(0, 150);
    std::uniform_int_distribution<int> runLength(1, 30);
    std::uniform_int_distribution<int> level(0, 4);
    std::vector<int> v;
    const size_t n = static_cast<size_t>(length(rng));
    while (v.size() < n)
    {
        const int value = level(rng);
        // The run is cut short at n, so the profile ends exactly at its drawn length.
        for (int k = runLength(rng); k > 0 && v.size() < n; --k)
        {
            v.push_back(value);
        }
    }
    return v;
}

} // namespace

TEST(ContigEvalUtils, SettingsStartAtTheirValues)
{
    // These hold only while every test that changes the globals puts them back, which
    // WindowSettings does.
    EXPECT_EQ(trimWindow, 20);
    EXPECT_EQ(trimHeight, 1.5f);
}

TEST(ContigEvalUtils, TailsAndCrashesOfSmallProfiles)
{
    struct Row
    {
        const char* name;
        std::vector<int> profile;
        int left, right;
        int start, end;
    };
    // Each row gives FindTail's left and right, then FindCrash's start and end, with window 20 and
    // height 1.5; AllOne's windows average 1 and never reach 1.5.
    const Row rows[] = {
        // The windows from column 86 on reach past the end and fall to 28.
        {"AllTwo", Profile(100, 2), 0, 99, 86, -1},
        {"AllOne", Profile(100, 1), -1, -1, -1, -1},
        {"Empty", {}, -1, -1, -1, -1},
        // Windows of ten 3s sum to exactly 30: a tail at both ends, counted from inside.
        {"TenThrees", Profile(10, 3), 0, 9, -1, -1},
        {"TenThreesLastTwo", Profile(10, 3, 9, 9, 2), -1, -1, -1, -1},
        // The backward window of column 54 holds fifteen 2s; a forward window would stop at 35.
        {"RightHalfEmpty", Profile(100, 2, 50, 99), 0, 54, 36, -1},
        {"ZerosInTwos", Profile(100, 2, 40, 59), 0, 99, 26, 56},
        // Ten 0s among 3s sum to 30 at column 50: not above the threshold, so no recovery yet.
        {"ZerosInThrees", Profile(100, 3, 40, 59), 0, 99, 31, 51},
        // The first drop at column 19 is too early; a later recovery does not matter.
        {"DropAt19", Profile(100, 2, 33, 40), 0, 99, -1, -1},
        {"DropAt20", Profile(100, 2, 34, 41), 0, 99, 20, 38},
        {"RecoveryAt79", Profile(100, 2, 60, 82), 0, 99, 46, 79},
        {"RecoveryAt80", Profile(100, 2, 60, 83), 0, 99, 46, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Outputs start at 7, so each row also shows that FindTail and FindCrash write -1 instead
        // of leaving an output alone when nothing is found.
        int left = 7;
        int right = 7;
        FindTail(row.profile, left, right);
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(right, row.right);
        int start = 7;
        int end = 7;
        FindCrash(row.profile, start, end);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
    }
}

TEST(ContigEvalUtils, HalfTailsKeepTheirOutputWhenNothingQualifies)
{
    // FindLeftTail and FindRightTail, unlike FindTail, leave their output untouched when no window
    // reaches the threshold.
    int left = 7;
    int right = 8;
    FindLeftTail(Profile(100, 1), left);
    FindRightTail(Profile(100, 1), right);
    EXPECT_EQ(left, 7);
    EXPECT_EQ(right, 8);
    // With zeros in columns 0..9, column 5's forward window holds fifteen 2s, 30 / 20 = 1.5, so
    // the left tail is 5; the right end is all 2s, giving 99.
    FindLeftTail(Profile(100, 2, 0, 9), left);
    FindRightTail(Profile(100, 2, 0, 9), right);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(right, 99);
}

TEST(ContigEvalUtils, CrashWithinRange)
{
    struct Row
    {
        const char* name;
        std::vector<int> profile;
        int from, to;
        int start, end;
    };
    // The forward window first falls below 1.5 at column 31 (nine 3s, 27) and first reaches 1.5
    // again at 50 (ten 3s from column 60 on, 30).
    const std::vector<int> zerosInThrees = Profile(100, 3, 40, 59);
    const Row rows[] = {
        // A mean equal to the threshold is a recovery here.
        {"WholeProfile", zerosInThrees, 0, 100, 31, 50},
        {"StartMovesWithFrom", zerosInThrees, 20, 100, 40, 50},
        {"StartBeforeToLess20", zerosInThrees, 0, 52, 31, 50},
        {"NoStartBeforeToLess20", zerosInThrees, 0, 51, -1, -1},
        // The last 20 columns are those of the profile, not of the range.
        {"EndNearToButNotNearN", zerosInThrees, 0, 60, 31, 50},
        {"EndOutsideRange", Profile(100, 3, 40, 79), 0, 70, 31, -1},
        {"EndAtRangeEnd", Profile(100, 3, 40, 79), 0, 71, 31, 70},
        // The scan starts at from + 20, so only a from below 0 reaches column 19.
        {"StartAtFromPlus20", Profile(100, 2, 33, 40), 0, 100, 20, 36},
        {"StartAt19", Profile(100, 2, 33, 40), -5, 100, -1, -1},
        {"RecoveryAt79", Profile(100, 2, 60, 83), 0, 100, 46, 79},
        {"RecoveryAt80", Profile(100, 2, 60, 84), 0, 100, 46, -1},
        // Columns past the end count as 0.
        {"RangePastEnd", Profile(100, 3), 0, 200, 91, -1},
        {"StartPastEnd", Profile(10, 5), 0, 100, 20, -1},
        {"RangeToIntMax", Profile(100, 3), 0, INT32_MAX, 91, -1},
        {"FromIntMax", Profile(100, 3), INT32_MAX, INT32_MAX, -1, -1},
        {"ToIntMin", Profile(100, 0), INT32_MIN, INT32_MIN, -1, -1},
        {"EmptyRange", zerosInThrees, 50, 50, -1, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Starting both outputs at 7 shows that FindCrash2 writes them on every path, including
        // empty and overflowing ranges.
        int start = 7;
        int end = 7;
        FindCrash2(row.from, row.to, row.profile, start, end);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
    }
}

TEST(ContigEvalUtils, SweepsMatchTheWindowDefinitionOnRandomProfiles)
{
    struct Setting
    {
        int window;
        float height;
    };
    const Setting settings[] = {{20, 1.5f}, {7, 2.5f}, {1, 1.0f}, {35, 0.5f}};
    // The seed goes into every failure message so a round can be repeated; one generator serves
    // all settings, so each round depends on the order of settings.
    const unsigned seed = 20261216;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (const Setting& setting : settings)
    {
        // The globals change only for this setting's 400 rounds and are restored before the next
        // setting.
        WindowSettings scoped(setting.window, setting.height);
        for (int round = 0; round < 400; ++round)
        {
            const std::vector<int> v = RandomProfile(rng);
            const int n = static_cast<int>(v.size());
            // from and to are drawn independently from 30 below the profile to 40 past it, so
            // ranges can start before 0, run past the end or be empty with from above to.
            std::uniform_int_distribution<int> bound(-30, n + 40);
            const int from = bound(rng);
            const int to = bound(rng);
            SCOPED_TRACE("window " + std::to_string(setting.window) + " round " +
                         std::to_string(round) + " from " + std::to_string(from) + " to " +
                         std::to_string(to));
            // Each library scan is compared with its literal counterpart on the same profile and
            // range.
            int left, right, wantLeft, wantRight;
            FindTail(v, left, right);
            LiteralTail(v, wantLeft, wantRight);
            EXPECT_EQ(left, wantLeft);
            EXPECT_EQ(right, wantRight);
            int start, end, wantStart, wantEnd;
            FindCrash(v, start, end);
            LiteralCrash(v, wantStart, wantEnd);
            EXPECT_EQ(start, wantStart);
            EXPECT_EQ(end, wantEnd);
            FindCrash2(from, to, v, start, end);
            LiteralCrash2(from, to, v, wantStart, wantEnd);
            EXPECT_EQ(start, wantStart);
            EXPECT_EQ(end, wantEnd);
        }
    }
}

TEST(ContigEvalUtils, FeatureBetweenClampsItsRange)
{
    struct Row
    {
        const char* name;
        std::vector<int> profile;
        int threshold, first, last;
        bool found;
        int column;
    };
    // FeatureBetween reports the first column whose value is at most the threshold; here the 0s
    // stand at columns 1 and 4.
    const std::vector<int> v = {5, 0, 5, 5, 0, 5};
    // A last of -1 means the profile's end, a first below 0 starts at 0, a last past the end stops
    // at the end, and column becomes -1 whenever nothing is found.
    const Row rows[] = {
        {"Whole", v, 0, 0, 5, true, 1},
        {"FromTwo", v, 0, 2, 5, true, 4},
        {"NoneInside", v, 0, 2, 3, false, -1},
        {"FirstBelowZero", v, 0, -3, 1, true, 1},
        {"FirstBelowZeroNoneInside", v, 0, -3, 0, false, -1},
        {"LastMinusOneToEnd", v, 0, 2, -1, true, 4},
        {"LastPastEnd", v, 0, 4, 100, true, 4},
        {"LastPastEndNoneInside", v, 0, 5, 100, false, -1},
        // A first column past the end scans from column 0.
        {"FirstPastEnd", v, 0, 500, -1, true, 1},
        {"FirstPastEndToColumnZero", v, 0, 500, 0, false, -1},
        {"FirstAtSize", v, 0, 6, 3, true, 1},
        {"StartBeyondEnd", v, 0, 3, 2, false, -1},
        {"EqualToThreshold", {5, 3, 5}, 3, 0, -1, true, 1},
        {"AboveThreshold", {5, 3, 5}, 2, 0, -1, false, -1},
        {"Empty", {}, 0, 0, -1, false, -1},
        {"EmptyFirstPastEnd", {}, 0, 4, 9, false, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        int column = 9;
        EXPECT_EQ(FeatureBetween(row.profile, row.threshold, row.first, row.last, column),
                  row.found);
        EXPECT_EQ(column, row.column);
    }
}

TEST(ContigEvalUtils, ExpandFeatureStopsOutsideTheRun)
{
    struct Row
    {
        const char* name;
        std::vector<int> profile;
        int threshold, left, right;
        int wantLeft, wantRight;
    };
    // ExpandFeature moves left down and right up while the column reached holds at most the
    // threshold, stopping on the first column above it, on -1 or on the profile size.
    const std::vector<int> v = {5, 0, 0, 0, 5};
    const Row rows[] = {
        {"Inside", v, 0, 2, 2, 0, 4},
        {"AboveThresholdStays", v, 0, 0, 0, 0, 0},
        {"ApartStarts", v, 0, 1, 3, 0, 4},
        {"ReachesLeftEnd", {0, 0, 5}, 0, 1, 1, -1, 2},
        {"ReachesRightEnd", {5, 0, 0}, 0, 1, 1, 0, 3},
        {"AllLow", {0, 0, 0}, 0, 1, 1, -1, 3},
        {"Threshold", {3, 2, 1, 2, 3}, 2, 2, 2, 0, 4},
        // Columns outside the profile are not read from.
        {"LeftAtSize", v, 0, 5, 2, 5, 4},
        {"RightBelowZero", v, 0, 2, -1, 0, -1},
        {"BothOutside", v, 9, -3, 7, -3, 7},
        {"Empty", {}, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        int left = row.left;
        int right = row.right;
        // The results name the columns just outside the low run, as the 1801 and 2101 around
        // Contig1's template gap do.
        ExpandFeature(row.profile, row.threshold, left, right);
        EXPECT_EQ(left, row.wantLeft);
        EXPECT_EQ(right, row.wantRight);
    }
}

TEST(ContigEvalUtils, ProblemContigsFromAList)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Lines without ':' and the blank line add nothing; otherwise the name is the text after the
    // first ':' without blanks, cut before its '_', while the two lines whose rest holds two '_'
    // add nothing.
    const std::string path = dir.Write("problems.txt", "Rep_node: ctg17_3\n"
                                                       "Rep_node: ctg_17_3\n"
                                                       "x: Rep_node: a_b\n"
                                                       "x: Rep_node: ctg8\n"
                                                       "ctg5_1 without the marker\n"
                                                       "\n"
                                                       "\tRep_node:\tctg 9 \n"
                                                       "Rep_node: ctg4\r\n"
                                                       "Rep_node: ctg17_8\n"
                                                       "Rep_node: last_1");
    StringSet names;
    // The set is added to, not cleared: the six names are "kept" plus five distinct ones read, and
    // the second ctg17 is printed but stored once.
    names.insert("kept");
    testing::internal::CaptureStdout();
    GetProblemContigs(path, names);
    // The rest after the first ':' of "x: Rep_node: ctg8" names "Rep"; a carriage return stays.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reading problem contigs from " + path +
                                                          "...\n"
                                                          "Adding ctg17 to problem contigs list.\n"
                                                          "Adding Rep to problem contigs list.\n"
                                                          "Adding ctg9 to problem contigs list.\n"
                                                          "Adding ctg4\r to problem contigs list.\n"
                                                          "Adding ctg17 to problem contigs list.\n"
                                                          "Adding last to problem contigs list.\n");
    EXPECT_EQ(names.size(), 6u);
    for (const char* name : {"kept", "ctg17", "Rep", "ctg9", "ctg4\r", "last"})
    {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
}

TEST(ContigEvalUtils, ProblemContigsFromEmptyOrMissingList)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // An empty list and a path that does not exist behave alike: only the opening message is
    // printed and no name is added.
    const std::string empty = dir.Write("empty.txt", "");
    const std::string missing = dir.Path("missing.txt");
    for (const std::string& path : {empty, missing})
    {
        SCOPED_TRACE(path);
        StringSet names;
        testing::internal::CaptureStdout();
        GetProblemContigs(path, names);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Reading problem contigs from " + path + "...\n");
        EXPECT_EQ(names.size(), 0u);
    }
}
