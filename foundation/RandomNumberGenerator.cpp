// Uniform and Gaussian random numbers over the C library's process-wide generator.
#include "RandomNumberGenerator.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>

#include <iostream>

RandomNumberGenerator RNG;

namespace {

// random()'s greatest value; the 32-bit LONG_MAX every draw is scaled by.
constexpr double kRandomMax = 2147483647.0;

} // namespace

double RandomNumberGenerator::Uniform(double lo, double hi)
{
    if (!(lo >= 0.0 && lo <= hi))
    {
        return -1.0;
    }
    double range = hi - lo;
    int32_t rNum = static_cast<int32_t>(random());
    double value = lo + (static_cast<double>(rNum) / kRandomMax) * range;
    if (value < lo || value > hi)
    {
        std::cout << "start=" << lo << "\n";
        std::cout << "end = " << hi << "\n";
        std::cout << "Range=" << range << "\n";
        std::cout << "rNum = " << rNum << "\n";
        std::cout << "LONG_MAX=" << 2147483647 << "\n";
    }
    return value;
}

double RandomNumberGenerator::Gaussian(double mean, double sd)
{
    // Two separate statements: the first draw is the angle, the second the radius.
    double u1 = static_cast<double>(random()) / kRandomMax;
    double u2 = static_cast<double>(random()) / kRandomMax;
    double pi = 4.0 * atan2(1.0, 1.0);
    return mean + sqrt(2.0 * sd * sd * log(1.0 / (1.0 - u2))) * cos(2.0 * pi * u1);
}

void RandomNumberGenerator::SeedWithClock()
{
    srandom(static_cast<unsigned int>(time(nullptr) % 10000));
}
