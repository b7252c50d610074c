// Tests of the uniform and Gaussian draws over the C library's generator.
#include "foundation/RandomNumberGenerator.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>

#include <vector>

namespace {

// A fixed seed, so that Draws and the generator under test replay the same sequence.
constexpr unsigned int kSeed = 4711;

// The first n values random() gives after srandom(seed); leaves the generator reseeded.
std::vector<int32_t> Draws(unsigned int seed, int n)
{
    srandom(seed);
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i)
    {
        out.push_back(static_cast<int32_t>(random()));
    }
    // Reseeding after collecting lets the next caller of random() see the same values again,
    // starting from the first.
    srandom(seed);
    return out;
}

double Unit(int32_t r)
{
    // Divides by 2147483647, the largest value random() returns, so draws map onto [0, 1].
    return static_cast<double>(r) / 2147483647.0;
}

} // namespace

// Uniform maps a draw to lo + unit * (hi - lo), for instance the second draw into [2, 12]. The
// fourth value, read straight from random(), shows that each call took exactly one draw.
TEST(RandomNumberGenerator, UniformScalesEachDrawByTheGeneratorMaximum)
{
    std::vector<int32_t> r = Draws(kSeed, 4);
    RandomNumberGenerator rng;
    EXPECT_DOUBLE_EQ(rng.Uniform(0.0, 1.0), Unit(r[0]));
    EXPECT_DOUBLE_EQ(rng.Uniform(2.0, 12.0), 2.0 + Unit(r[1]) * 10.0);
    // Over the whole positive 32-bit range the value's integer part is the draw itself.
    EXPECT_EQ(static_cast<int32_t>(rng.Uniform(0.0, 2147483647.0)), r[2]);
    EXPECT_EQ(static_cast<int32_t>(random()), r[3]);
}

TEST(RandomNumberGenerator, EmptyRangeReturnsItsBoundAndConsumesOneDraw)
{
    std::vector<int32_t> r = Draws(kSeed, 3);
    // An empty range still consumes a draw: after these two calls, the third value of the sequence
    // comes next.
    EXPECT_EQ(RNG.Uniform(5.0, 5.0), 5.0);
    EXPECT_EQ(RNG.Uniform(0.0, 0.0), 0.0);
    EXPECT_EQ(static_cast<int32_t>(random()), r[2]);
}

TEST(RandomNumberGenerator, InvalidRangeGivesMinusOneWithoutDrawing)
{
    struct Row
    {
        const char* name;
        double lo;
        double hi;
    };
    const Row rows[] = {
        {"negative lo", -1.0, 5.0}, {"lo above hi", 5.0, 1.0}, {"negative lo below hi", -3.0, -2.0},
        {"NaN lo", NAN, 1.0},       {"NaN hi", 0.0, NAN},
    };
    std::vector<int32_t> r = Draws(kSeed, 1);
    // Capturing standard output checks that an invalid range prints nothing. Finding r[0] next
    // afterwards shows that no draw was taken.
    testing::internal::CaptureStdout();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RNG.Uniform(row.lo, row.hi), -1.0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(static_cast<int32_t>(random()), r[0]);
}

// Each call takes two fresh draws, u1 for the angle and u2 for the radius, so three calls leave
// the seventh value next.
TEST(RandomNumberGenerator, GaussianUsesTwoFreshDrawsPerCall)
{
    std::vector<int32_t> r = Draws(kSeed, 7);
    double pi = 4.0 * atan2(1.0, 1.0);
    RandomNumberGenerator rng;
    for (int call = 0; call < 3; ++call)
    {
        SCOPED_TRACE(call);
        double u1 = Unit(r[2 * call]);
        double u2 = Unit(r[2 * call + 1]);
        double mean = 10.0 * call;
        // A negative deviation on the second call gives the same radius, because only its square
        // enters the formula.
        double sd = call == 1 ? -2.5 : 2.5;
        double expected = mean + sqrt(2.0 * sd * sd * log(1.0 / (1.0 - u2))) * cos(2.0 * pi * u1);
        EXPECT_DOUBLE_EQ(rng.Gaussian(mean, sd), expected);
    }
    EXPECT_EQ(static_cast<int32_t>(random()), r[6]);
}

TEST(RandomNumberGenerator, GaussianWithZeroDeviationIsTheMean)
{
    srandom(kSeed);
    for (int i = 0; i < 100; ++i)
    {
        // With zero deviation the radius is zero, so every result is exactly the mean.
        EXPECT_EQ(RNG.Gaussian(-3.25, 0.0), -3.25);
    }
}

TEST(RandomNumberGenerator, SeedWithClockSeedsWithSecondsModuloTenThousand)
{
    time_t before = time(nullptr);
    RNG.SeedWithClock();
    int32_t first = static_cast<int32_t>(random());
    time_t after = time(nullptr);
    // The clock may tick between the reads; one of the two seconds seeded the generator.
    int32_t fromBefore = Draws(static_cast<unsigned int>(before % 10000), 1)[0];
    int32_t fromAfter = Draws(static_cast<unsigned int>(after % 10000), 1)[0];
    EXPECT_TRUE(first == fromBefore || first == fromAfter);
}
