// Uniform and Gaussian random numbers over the C library's process-wide generator.
#pragma once

// Holds no state: every instance draws from random() and seeds through srandom(), so all
// instances (and every other user of random()) share one sequence.
class RandomNumberGenerator
{
  public:
    // A value uniform over [lo, hi], both ends included. Returns -1.0 without drawing unless
    // 0 <= lo <= hi (a NaN bound fails). Consumes one random() value otherwise.
    double Uniform(double lo, double hi);

    // A normally distributed value (Box-Muller, one of its two outputs kept). Consumes exactly
    // two random() values per call; a negative sd acts as its absolute value. When the second
    // draw is the generator's greatest value the result is infinite (or NaN).
    double Gaussian(double mean, double sd);

    // srandom(current time in seconds mod 10000): runs in the same second, or 10000 seconds
    // apart, draw the same numbers.
    void SeedWithClock();
};

// The library's global generator.
extern RandomNumberGenerator RNG;
