// Pieces the seeded data generators under bench/ share: the random numbers, which give the same
// bytes for the same seed on every platform, and output files that end the process when they
// cannot be made or written.
#pragma once

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <string>

namespace benchgen {

// splitmix64: small, fast and the same on every platform.
class Random
{
  public:
    explicit Random(uint64_t seed) : mState(seed) {}
    uint64_t Next()
    {
        uint64_t z = (mState += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n), in the type of n (n above 0).
    template <typename T> T Below(T n) { return static_cast<T>(Next() % static_cast<uint64_t>(n)); }
    int Between(int lo, int hi) { return lo + static_cast<int>(Below(uint64_t(hi - lo + 1))); }
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    double Gauss()
    {
        const double u = 1.0 - Unit();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * Unit());
    }

  private:
    uint64_t mState;
};

// Creates (or empties) the file with mode 0664 less the umask; ends the process, naming the
// file, when it cannot.
inline int CreateOrExit(const char* name)
{
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0)
    {
        perror(name);
        exit(1);
    }
    return fd;
}

// Writes all of the text to fd; ends the process with perror(what) when a write fails.
inline void WriteAllOrExit(int fd, const std::string& text, const char* what)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
        {
            perror(what);
            exit(1);
        }
        done += static_cast<size_t>(n);
    }
}

} // namespace benchgen
