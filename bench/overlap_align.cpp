// Cells per second of the overlapper's banded aligner against parasail's banded global alignment
// (parasail_nw_banded, loaded from libparasail at run time) on the same seeded pairs.
//
//   overlap_align <pairs> <length> <band half-width> <runs> <seed>
//
// Each pair is a random sequence and a copy with 5% errors (substitutions, insertions and
// deletions in turn, so the copy stays near the diagonal). Both aligners score match +1,
// mismatch -1 and every gap base -2, in a band of the same half-width W; a pair counts
// length x (2W + 1) cells for both. The runs alternate between the two; the figures are medians.
#include "foundation/Sequence.h"
#include "overlap/SeqOverlapper.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Holds the handle to the loaded library and four entry points looked up by name. Nothing may call
// a pointer unless Load returned true; main checks this through haveParasail. The pointer types
// follow the argument order used at the call sites below.
struct Parasail
{
    using MatrixCreate = void* (*)(const char*, int, int);
    using NwBanded = void* (*)(const char*, int, const char*, int, int, int, int, const void*);
    using GetScore = int (*)(const void*);
    using Free = void (*)(void*);

    bool Load()
    {
        // The versioned name is tried first and then the plain one. The first name that opens is
        // used.
        for (const char* name : {"libparasail.so.8", "libparasail.so"})
        {
            mLib = dlopen(name, RTLD_NOW);
            if (mLib)
            {
                break;
            }
        }
        // If neither name opens, every pointer stays null and main runs only its own aligner.
        if (!mLib)
        {
            return false;
        }
        mMatrixCreate = reinterpret_cast<MatrixCreate>(dlsym(mLib, "parasail_matrix_create"));
        mNwBanded = reinterpret_cast<NwBanded>(dlsym(mLib, "parasail_nw_banded"));
        mGetScore = reinterpret_cast<GetScore>(dlsym(mLib, "parasail_result_get_score"));
        mResultFree = reinterpret_cast<Free>(dlsym(mLib, "parasail_result_free"));
        // Returns true only when all four symbols resolved. If any one is missing the result is
        // false, so a partial load is never used.
        return mMatrixCreate && mNwBanded && mGetScore && mResultFree;
    }

    void* mLib = nullptr;
    MatrixCreate mMatrixCreate = nullptr;
    NwBanded mNwBanded = nullptr;
    GetScore mGetScore = nullptr;
    Free mResultFree = nullptr;
};

// Takes the vector by value, so sorting leaves the caller's run times in their order. With an even
// count it returns the upper of the two middle values; for 4 runs that is index 2. The vector must
// not be empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        std::cerr << "usage: overlap_align <pairs> <length> <band> <runs> <seed>\n";
        return 1;
    }
    const int numPairs = atoi(argv[1]);
    const int length = atoi(argv[2]);
    const int band = atoi(argv[3]);
    // Forcing at least one run guarantees oursTimes has an entry when Median reads it.
    const int runs = std::max(1, atoi(argv[4]));
    std::mt19937 rng(static_cast<unsigned>(atoi(argv[5])));
    const char bases[] = "ACGT";
    std::vector<Sequence> as(static_cast<size_t>(numPairs));
    std::vector<Sequence> bs(static_cast<size_t>(numPairs));
    for (int p = 0; p < numPairs; ++p)
    {
        Sequence& a = as[static_cast<size_t>(p)];
        Sequence& b = bs[static_cast<size_t>(p)];
        // turn makes the errors take turns: substitution, insertion, deletion, then again. Take
        // errors at i = 10, 40 and 70. The first writes a random base, the second the original
        // base plus a random one, and the third nothing. b's length therefore stays within one
        // base of length.
        int turn = 0;
        for (int i = 0; i < length; ++i)
        {
            a.mBases.push_back(bases[rng() % 4]);
        }
        for (int i = 0; i < length; ++i)
        {
            if (rng() % 100 < 5)
            {
                switch (turn++ % 3)
                {
                case 0:
                    // The random base can equal the original, so some substitutions leave the base
                    // unchanged.
                    b.mBases.push_back(bases[rng() % 4]);
                    break;
                case 1:
                    b.mBases.push_back(a.mBases[static_cast<size_t>(i)]);
                    b.mBases.push_back(bases[rng() % 4]);
                    break;
                default:
                    break;
                }
                continue;
            }
            b.mBases.push_back(a.mBases[static_cast<size_t>(i)]);
        }
    }

    Parasail parasail;
    const bool haveParasail = parasail.Load();
    // The matrix is created once and reused for every pair and run.
    void* matrix = haveParasail ? parasail.mMatrixCreate("ACGT", 1, -1) : nullptr;
    std::vector<int> ours(static_cast<size_t>(numPairs));
    std::vector<int> theirs(static_cast<size_t>(numPairs));
    std::vector<double> oursTimes;
    std::vector<double> theirTimes;
    // The aligner is built once with the band half-width and reused for all pairs and runs, so its
    // setup is not timed.
    BandedAligner aligner(band);
    for (int run = 0; run < runs; ++run)
    {
        auto start = std::chrono::steady_clock::now();
        for (int p = 0; p < numPairs; ++p)
        {
            // Scores are kept so they can be compared with parasail's after the last run.
            ours[static_cast<size_t>(p)] = aligner.ComputeScore(
                as[static_cast<size_t>(p)], 0, length - 1, bs[static_cast<size_t>(p)], 0, 0);
        }
        oursTimes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!haveParasail)
        {
            continue;
        }
        start = std::chrono::steady_clock::now();
        for (int p = 0; p < numPairs; ++p)
        {
            const Sequence& a = as[static_cast<size_t>(p)];
            const Sequence& b = bs[static_cast<size_t>(p)];
            // b's length is capped at length, so a copy that ended one base longer is cut to
            // length. The two 2s are the gap open and extend penalties, so each gap base costs 2.
            void* result = parasail.mNwBanded(a.mBases.data(), length, b.mBases.data(),
                                              std::min(length, static_cast<int>(b.mBases.size())),
                                              2, 2, band, matrix);
            // The score is read before the result is freed.
            theirs[static_cast<size_t>(p)] = parasail.mGetScore(result);
            parasail.mResultFree(result);
        }
        theirTimes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The cell count comes from length and band alone, not from b's actual length. For example,
    // 1000 pairs of 1000 bases with W = 10 give 1000 × 1000 × 21 = 2.1e7 cells per run.
    const double cells = static_cast<double>(numPairs) * length * (2.0 * band + 1);
    const double oursRate = cells / Median(oursTimes);
    std::cout << "velmor BandedAligner   cells/s=" << oursRate << "\n";
    if (haveParasail)
    {
        const double theirRate = cells / Median(theirTimes);
        int same = 0;
        for (int p = 0; p < numPairs; ++p)
        {
            // The comparison yields 0 or 1, which counts the pairs where both aligners agree.
            same += ours[static_cast<size_t>(p)] == theirs[static_cast<size_t>(p)];
        }
        std::cout << "parasail_nw_banded     cells/s=" << theirRate << "\n"
                  << "velmor / parasail      " << oursRate / theirRate << "\n"
                  << "equal scores           " << same << " of " << numPairs << "\n";
    }
    else
    {
        std::cout << "parasail: libparasail not found\n";
    }
    return 0;
}
