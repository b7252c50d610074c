// Seeded generator of benchmark data for velmor-readpick: a FASTA file of reads with its "_idx"
// index, optionally its quality file with index, and four bins naming 1%, 10%, 50% and 100% of the
// reads in random order.
//
//   readpick-gen <prefix> <records> short|long <seed> [qual]
//
// writes <prefix>.fa, <prefix>.fa_idx, <prefix>.bin1, .bin10, .bin50, .bin100, <prefix>.miss (one
// name that no record has) and, with "qual", <prefix>.qual and <prefix>.qual_idx. Short reads are
// 50 to 251 bases, mostly 151 and 251; long reads follow a log-normal length around 12 kb (200
// bases to 400 kb), each sequence on one line. The same arguments always give the same bytes.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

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
    // Uniform in [0, n).
    uint64_t Below(uint64_t n) { return Next() % n; }
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

  private:
    uint64_t mState;
};

// A buffered output file; ends the process when it cannot be written.
class Output
{
  public:
    explicit Output(const std::string& name) : mName(name)
    {
        mFd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
        if (mFd < 0)
        {
            perror(name.c_str());
            exit(1);
        }
    }
    ~Output()
    {
        Flush();
        close(mFd);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Put(const char* data, size_t count)
    {
        if (mText.size() + count > (8u << 20))
        {
            Flush();
        }
        mText.append(data, count);
        mWritten += count;
    }
    void Put(const std::string& text) { Put(text.data(), text.size()); }
    uint64_t Written() const { return mWritten; }

  private:
    void Flush()
    {
        const char* p = mText.data();
        size_t left = mText.size();
        while (left > 0)
        {
            const ssize_t n = write(mFd, p, left);
            if (n <= 0)
            {
                perror(mName.c_str());
                exit(1);
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        mText.clear();
    }

    std::string mName;
    int mFd;
    std::string mText;
    uint64_t mWritten = 0;
};

int ShortLength(Random& random)
{
    const uint64_t pick = random.Below(10);
    if (pick < 5)
    {
        return 151;
    }
    if (pick < 8)
    {
        return 251;
    }
    return 50 + static_cast<int>(random.Below(202));
}

int LongLength(Random& random)
{
    const double u1 = std::max(random.Unit(), 1e-12);
    const double u2 = random.Unit();
    const double normal = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    const double length = std::exp(std::log(8000.0) + 0.9 * normal);
    return static_cast<int>(std::clamp(length, 200.0, 400000.0));
}

void AppendBases(Random& random, int length, std::string& to)
{
    static const char kBases[4] = {'A', 'C', 'G', 'T'};
    while (length > 0)
    {
        uint64_t bits = random.Next();
        for (int i = 0; i < 32 && length > 0; ++i, --length)
        {
            to.push_back(kBases[bits & 3]);
            bits >>= 2;
        }
    }
}

// Quality values in the library's layout: each value followed by a space, a newline after every
// value whose index is a positive multiple of 50, and after the last one.
void AppendQualities(Random& random, int length, std::string& to)
{
    char number[8];
    for (int i = 0; i < length; ++i)
    {
        const uint64_t roll = random.Below(100);
        const int value = roll < 80 ? 30 + static_cast<int>(random.Below(11))
                                    : 2 + static_cast<int>(random.Below(28));
        const int n = snprintf(number, sizeof number, "%d ", value);
        to.append(number, static_cast<size_t>(n));
        if (i > 0 && i % 50 == 0)
        {
            to.push_back('\n');
        }
    }
    const int last = length - 1;
    if (!(last > 0 && last % 50 == 0))
    {
        to.push_back('\n');
    }
}

void IndexLine(Output& index, const std::string& name, uint64_t start, uint64_t end)
{
    char line[64];
    const int n =
        snprintf(line, sizeof line, " %llu %llu\n", static_cast<unsigned long long>(start),
                 static_cast<unsigned long long>(end));
    index.Put(name);
    index.Put(line, static_cast<size_t>(n));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        fprintf(stderr, "usage: readpick-gen <prefix> <records> short|long <seed> [qual]\n");
        return 1;
    }
    const std::string prefix = argv[1];
    const long records = atol(argv[2]);
    const bool longReads = strcmp(argv[3], "long") == 0;
    const uint64_t seed = strtoull(argv[4], nullptr, 10);
    const bool withQuality = argc > 5 && strcmp(argv[5], "qual") == 0;
    if (records <= 0)
    {
        fprintf(stderr, "readpick-gen: records must be positive\n");
        return 1;
    }

    Random random(seed);
    const std::string run = longReads ? "ERR3152364" : "SRR5524132";
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(records));
    {
        Output fasta(prefix + ".fa");
        Output fastaIndex(prefix + ".fa_idx");
        Output* quality = withQuality ? new Output(prefix + ".qual") : nullptr;
        Output* qualityIndex = withQuality ? new Output(prefix + ".qual_idx") : nullptr;
        std::string record;
        for (long i = 1; i <= records; ++i)
        {
            const int length = longReads ? LongLength(random) : ShortLength(random);
            const std::string name = run + "." + std::to_string(i);
            const std::string header =
                ">" + name + " " + std::to_string(i) + " length=" + std::to_string(length) + "\n";
            record = header;
            AppendBases(random, length, record);
            record.push_back('\n');
            const uint64_t start = fasta.Written() + 1;
            fasta.Put(record);
            IndexLine(fastaIndex, name, start, fasta.Written());
            if (quality)
            {
                record = header;
                AppendQualities(random, length, record);
                const uint64_t qualStart = quality->Written() + 1;
                quality->Put(record);
                IndexLine(*qualityIndex, name, qualStart, quality->Written());
            }
            names.push_back(name);
        }
        delete quality;
        delete qualityIndex;
    }

    // One shuffle: its first 1%, 10%, 50% and all of it are the bins, each in random order.
    for (size_t i = names.size() - 1; i > 0; --i)
    {
        std::swap(names[i], names[random.Below(i + 1)]);
    }
    for (const int percent : {1, 10, 50, 100})
    {
        Output bin(prefix + ".bin" + std::to_string(percent));
        const size_t count = names.size() * static_cast<size_t>(percent) / 100;
        for (size_t i = 0; i < count; ++i)
        {
            bin.Put(names[i]);
            bin.Put("\n", 1);
        }
    }
    Output miss(prefix + ".miss");
    miss.Put(run + ".missing\n");
    return 0;
}
