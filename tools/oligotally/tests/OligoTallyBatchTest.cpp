// Batched filling of the table against word-by-word filling: whole reports and progress lines
// identical on seeded random inputs, with batches and regions small enough that probes carry
// across regions, wrap past the table's end and meet full probe cycles.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#ifndef OLIGOTALLY_TUNED_PATH
#error "OLIGOTALLY_TUNED_PATH must name the tuned velmor-oligotally build"
#endif

namespace {

using oligotally_test::maskSeconds;
using oligotally_test::runOligotally;
using oligotally_test::RunOptions;
using oligotally_test::RunResult;

// Never batched, whatever the size.
const char* const kInOrder = "4294967295 0 15";

// Batched from the smallest table on: batches of a few words up to an eighth of the slots,
// regions of 64 slots (the least) up to 1024.
const std::vector<const char*> kBatchSettings = {"0 1 6",    "0 7 6", "0 100 6",
                                                 "0 1000 7", "0 0 6", "0 0 10"};

// For inputs of millions of words: a batch of one word would set up the whole batch per word.
const std::vector<const char*> kLargeBatchSettings = {"0 100 6", "0 5000 8", "0 0 6"};

// Records of random length over a small genome, so that words repeat; a few N and lower case.
std::string randomReads(std::mt19937_64& random, int records, int maxLength, int genomeBases)
{
    std::string genome;
    for (int i = 0; i < genomeBases; ++i)
    {
        genome += "ACGT"[random() & 3];
    }
    std::string text;
    std::uniform_int_distribution<int> length(0, maxLength);
    for (int record = 0; record < records; ++record)
    {
        text += ">r" + std::to_string(record) + "\n";
        int bases = length(random);
        size_t at = random() % genome.size();
        for (int i = 0; i < bases; ++i)
        {
            char base = genome[(at + static_cast<size_t>(i)) % genome.size()];
            uint64_t roll = random() % 200;
            if (roll == 0)
            {
                base = 'N';
            }
            else if (roll == 1)
            {
                base = "ACGT"[random() & 3];
            }
            else if (roll == 2)
            {
                base = static_cast<char>(base + ('a' - 'A'));
            }
            text += base;
            if (i % 60 == 59)
            {
                text += '\n';
            }
        }
        text += '\n';
    }
    return text;
}

RunResult runTuned(const std::vector<std::string>& args, const std::string& input,
                   const char* batch)
{
    RunOptions options;
    options.program = OLIGOTALLY_TUNED_PATH;
    options.batch = batch;
    RunResult result = runOligotally(args, input, options);
    result.out = maskSeconds(result.out);
    result.err = maskSeconds(result.err);
    return result;
}

struct Outcomes
{
    int full = 0;
    int reported = 0;
};

// Every batch setting gives the word-by-word output; returns whether it ended in "Full hash".
bool expectSameAsInOrder(const std::vector<std::string>& args, const std::string& input,
                         const std::string& context,
                         const std::vector<const char*>& settings = kBatchSettings)
{
    RunResult expected = runTuned(args, input, kInOrder);
    for (const char* batch : settings)
    {
        RunResult got = runTuned(args, input, batch);
        EXPECT_EQ(got.status, expected.status) << context << " batch " << batch;
        EXPECT_EQ(got.out, expected.out) << context << " batch " << batch;
        EXPECT_EQ(got.err, expected.err) << context << " batch " << batch;
    }
    return expected.status == 1 && expected.err.find("Full hash") != std::string::npos;
}

// Random word lengths, slice settings and table sizes (prime, powers of two, products of the
// steps) at loads from nearly empty to overfull.
TEST(OligoTallyBatch, RandomInputsGiveTheWordByWordOutput)
{
    const uint32_t sizes[] = {42, 43, 64, 97, 210, 1000, 1009, 1024, 2310, 4093, 4096, 30030};
    const int slicings[][2] = {{0, 0}, {0, 0}, {2, 1}, {13, 5}, {41, 40}, {7, 3}, {3, 7}};
    Outcomes outcomes;
    for (uint64_t seed = 1; seed <= 60; ++seed)
    {
        std::mt19937_64 random(seed);
        int k = static_cast<int>(random() % 32) + 1;
        uint32_t size = sizes[random() % (sizeof sizes / sizeof sizes[0])];
        const int* slicing = slicings[random() % (sizeof slicings / sizeof slicings[0])];
        int records = static_cast<int>(random() % 300) + 1;
        int genome = static_cast<int>(random() % 5000) + 50;
        std::string input = randomReads(random, records, 120, genome);
        std::vector<std::string> args = {std::to_string(k), std::to_string(size),
                                         std::to_string(slicing[0]), std::to_string(slicing[1]),
                                         std::to_string(random() % 3)};
        std::string context = "seed " + std::to_string(seed) + " k " + args[0] + " size " +
                              args[1] + " slices " + args[2] + " slice " + args[3];
        if (expectSameAsInOrder(args, input, context))
        {
            ++outcomes.full;
        }
        else
        {
            ++outcomes.reported;
        }
    }
    // Both endings are met, so the full-cycle case is compared too.
    EXPECT_GT(outcomes.full, 5);
    EXPECT_GT(outcomes.reported, 5);
}

// Sizes that share a factor with some steps: a word of step 2 in an even table probes only
// the slots of its start's parity, so "Full hash" comes while slots of the other class are
// still free.
TEST(OligoTallyBatch, FullCycleClassWithFreeSlotsElsewhere)
{
    std::mt19937_64 random(7);
    int fullEarly = 0;
    for (uint32_t size : {1000u, 2310u, 4096u})
    {
        for (int k : {9, 12, 21})
        {
            std::string input = randomReads(random, 400, 200, 3000);
            std::vector<std::string> args = {std::to_string(k), std::to_string(size), "0", "0",
                                             "1"};
            expectSameAsInOrder(args, input, "size " + args[1] + " k " + args[0]);
            RunResult run = runTuned(args, input, kInOrder);
            size_t at = run.err.find("insertion ");
            if (at != std::string::npos && std::stoul(run.err.substr(at + 10)) < size)
            {
                ++fullEarly;
            }
        }
    }
    EXPECT_GT(fullEarly, 0);
}

// Where the pass over the regions starts: the regions with the fewest words of the batch,
// away from region 0 where runs of A put their words, unless the last region is no larger
// than the largest step in use (41, 37 with 41 slices, 31 with 13 slices), so that a probe
// could jump over it into region 0. Sizes put the last region of 64 slots just at and just
// above that step; records of A and C runs crowd the low slots, so that probes carry into
// and wrap past every region boundary, up to full tables.
TEST(OligoTallyBatch, PassStartAndLastRegionAtTheLargestStep)
{
    struct Case
    {
        uint32_t size;
        int slices;
        int slice;
    };
    const Case cases[] = {{64 * 20 + 41, 0, 0},  {64 * 20 + 42, 0, 0},  {64 * 20 + 37, 41, 3},
                          {64 * 20 + 38, 41, 3}, {64 * 20 + 31, 13, 0}, {64 * 20 + 32, 13, 0},
                          {64 * 33 + 40, 2, 1},  {64 * 33, 0, 0}};
    const std::vector<const char*> settings = {"0 3 6", "0 50 6", "0 400 6", "0 0 6", "0 90 7"};
    std::mt19937_64 random(23);
    Outcomes outcomes;
    for (const Case& c : cases)
    {
        for (int load = 0; load < 3; ++load)
        {
            int k = static_cast<int>(random() % 14) + 6;
            std::string input = randomReads(random, 40 + load * 120, 90, 800 + load * 1500);
            // Runs of one or two bases: words of small values, whose probes start in the
            // lowest slots.
            for (int run = 0; run < 30; ++run)
            {
                input += ">run\n" + std::string(static_cast<size_t>(k + run % 7), 'A') +
                         std::string(static_cast<size_t>(run % 5), "CGT"[run % 3]) + "\n";
            }
            std::vector<std::string> args = {std::to_string(k), std::to_string(c.size),
                                             std::to_string(c.slices), std::to_string(c.slice),
                                             "1"};
            std::string context = "size " + args[1] + " slices " + args[2] + " k " + args[0] +
                                  " load " + std::to_string(load);
            if (expectSameAsInOrder(args, input, context, settings))
            {
                ++outcomes.full;
            }
            else
            {
                ++outcomes.reported;
            }
        }
    }
    EXPECT_GT(outcomes.full, 0);
    EXPECT_GT(outcomes.reported, 0);
}

// A single long record, and enough short records for progress lines inside batches.
TEST(OligoTallyBatch, LongRecordsAndProgressLines)
{
    std::mt19937_64 random(11);
    std::string single = randomReads(random, 1, 60000, 40000);
    for (uint32_t size : {60013u, 65536u, 200003u})
    {
        expectSameAsInOrder({"15", std::to_string(size), "0", "0", "2"}, single,
                            "single record, size " + std::to_string(size), kLargeBatchSettings);
    }
    std::string many = randomReads(random, 140000, 30, 200000);
    for (const char* size : {"400009", "1048576"})
    {
        RunResult run = runTuned({"13", size, "0", "0", "0"}, many, "0 5000 8");
        EXPECT_NE(run.err.find("131072 reads"), std::string::npos) << run.err;
        expectSameAsInOrder({"13", size, "0", "0", "0"}, many, std::string("many, size ") + size,
                            kLargeBatchSettings);
    }
}

} // namespace
