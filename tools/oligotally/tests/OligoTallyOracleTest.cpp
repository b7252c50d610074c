// Oracle checks of velmor-oligotally on seeded random FASTA: a std::map counter, a straight
// word-by-word table, reverse complements and the union of slices.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using oligotally_test::maskSeconds;
using oligotally_test::runOligotally;
using oligotally_test::RunResult;

// Random FASTA with the shapes the reader must handle: text before the first header, headers
// holding '>', lines of varying width, lower case, pads and carriage returns, N runs and other
// resets.
std::string randomFasta(std::mt19937_64& random, int records, int maxLength)
{
    std::string text;
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> width(1, 80);
    for (int record = 0; record < records; ++record)
    {
        // The first record gets a header only half the time, so some texts start with bases before
        // any header; a header inside a record begins a new read.
        if (record != 0 || percent(random) < 50)
        {
            // One header in five carries an extra '>' after a space, so the reader must treat a
            // '>' within a header as plain header text.
            text += ">read" + std::to_string(record) + (percent(random) < 20 ? " a>b" : "") + "\n";
        }
        int bases = length(random);
        int lineWidth = width(random);
        for (int i = 0; i < bases; ++i)
        {
            int roll = percent(random);
            // random() & 3 picks one of the four bases with equal odds; the roll below then
            // decides how the base appears.
            char base = "ACGT"[random() & 3];
            if (roll < 10)
            {
                // About one base in ten is lower case, which the reader must count like upper
                // case.
                base = static_cast<char>(base + ('a' - 'A'));
            }
            else if (roll == 10)
            {
                // About one byte in a hundred is replaced by one of seven pad or reset bytes
                // instead of a base.
                base = "N*- \t\r\xff"[random() % 7];
            }
            text += base;
            // Breaks the line after every lineWidth bases, so words run across line ends.
            if ((i + 1) % lineWidth == 0)
            {
                text += '\n';
            }
        }
        // Every record ends with a newline. When the length is a multiple of the width, this
        // leaves an empty line.
        text += '\n';
    }
    return text;
}

// Gives the 2-bit value of a base in either case. Returns -1 for bytes the reader skips without
// breaking a word, -2 for '>', and -3 for every other byte, such as 'N', '-' or a high byte, which
// ends the current word.
int code(unsigned char byte)
{
    switch (byte)
    {
    case 'A':
    case 'a':
        return 0;
    case 'C':
    case 'c':
        return 1;
    case 'G':
    case 'g':
        return 2;
    case 'T':
    case 't':
        return 3;
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '*':
        return -1; // skipped
    case '>':
        return -2; // header start
    default:
        return -3; // reset
    }
}

// The canonical words of the text in order, as the reader defines them, one byte at a time.
struct WordStream
{
    // The canonical value of each complete word in text order, duplicates kept.
    std::vector<uint64_t> words;
    // The number of '>' bytes seen outside a header, so one per header line.
    uint32_t headers = 0;
};

// Keeps two running 2k-bit registers, the forward word and its reverse complement, and appends the
// smaller of the two once k bases have arrived since the last break.
WordStream wordsOf(const std::string& text, int k)
{
    WordStream stream;
    // For k = 32 all 64 bits are kept, because shifting 1 by 64 is undefined.
    uint64_t mask = k == 32 ? ~uint64_t{0} : (uint64_t{1} << (2 * k)) - 1;
    uint64_t forward = 0;
    uint64_t reverse = 0;
    int count = 0;
    bool header = false;
    for (unsigned char byte : text)
    {
        if (header)
        {
            // A header ends only at '\n', so a '>' inside it is ignored by the continue below.
            if (byte == '\n')
            {
                header = false;
                // Only the count is cleared at the end of a header, not the registers. No word is
                // emitted until k new bases have replaced every old one.
                count = 0;
            }
            continue;
        }
        int c = code(byte);
        if (c == -2)
        {
            header = true;
            ++stream.headers;
        }
        else if (c == -3)
        {
            forward = reverse = 0;
            count = 0;
        }
        else if (c >= 0)
        {
            // The new base enters at the low end of the forward word, and the mask drops the
            // oldest base.
            forward = ((forward << 2) | static_cast<uint64_t>(c)) & mask;
            // The complement 3 - c enters at the high end, and the shift drops the oldest base at
            // the low end. For k = 2 and "AC": A makes reverse 12, then C makes 12 >> 2 | 2 << 2 =
            // 11 ("gt"), and min(1, 11) = 1 ("ac").
            reverse = (reverse >> 2) | (static_cast<uint64_t>(3 - c) << (2 * k - 2));
            if (++count >= k)
            {
                stream.words.push_back(std::min(forward, reverse));
            }
        }
    }
    return stream;
}

// Writes the word two bits at a time from the last letter back, in lower case as the report prints
// it. For example, word 1 with k = 2 gives "ac".
std::string lettersOf(uint64_t word, int k)
{
    std::string text(static_cast<size_t>(k), 'a');
    for (int i = k - 1; i >= 0; --i, word >>= 2)
    {
        text[static_cast<size_t>(i)] = "acgt"[word & 3];
    }
    return text;
}

// Trial division up to the square root; 0 and 1 are not prime.
bool isPrime(uint32_t n)
{
    for (uint32_t d = 2; d * d <= n; ++d)
    {
        if (n % d == 0)
        {
            return false;
        }
    }
    return n >= 2;
}

// Returns the smallest prime that is not below n.
uint32_t primeAtLeast(uint32_t n)
{
    while (!isPrime(n))
    {
        ++n;
    }
    return n;
}

// The table word by word with plain remainders, and its report with the seconds as '#'.
RunResult straightTable(const std::string& text, int k, uint32_t size, uint16_t slices,
                        uint16_t slice, uint16_t mincount)
{
    // The candidate probe steps. h % nsteps picks one of the first 11 or 13 of them.
    static const uint16_t primes[13] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41};
    // With 13 slices only the first 11 primes are used as steps.
    uint32_t nsteps = slices == 13 ? 11 : 13;
    std::vector<uint64_t> keys(size);
    std::vector<uint16_t> counts(size);
    uint64_t mers = 0;
    uint32_t slicemers = 0;
    uint32_t distinct = 0;
    RunResult result;
    std::ostringstream out;
    // The int16_t casts make values above 32767 print as negative, so 65535 slices show as -1.
    out << "Arguments processed: Oligo len: " << k << ", Hash size: " << size
        << ", Hash slices: " << static_cast<int16_t>(slices)
        << ", Hash slice: " << static_cast<int16_t>(slice)
        << "\tMin count reported: " << static_cast<int16_t>(mincount) << "\n";
    WordStream stream = wordsOf(text, k);
    for (uint64_t word : stream.words)
    {
        ++mers;
        // With slices set, only words whose value leaves remainder slice are stored; mers still
        // counts every word.
        if (slices != 0 && word % slices != slice)
        {
            continue;
        }
        // Folds the high half of the word onto the low half by XOR before taking the remainder.
        uint32_t h = static_cast<uint32_t>(word) ^ static_cast<uint32_t>(word >> 32);
        uint32_t start = h % size;
        ++slicemers;
        // A step equal to the slice count is replaced by 1.
        uint32_t step = primes[h % nsteps] == slices ? 1 : primes[h % nsteps];
        uint32_t e = start;
        for (;;)
        {
            if (counts[e] == 0)
            {
                ++distinct;
                counts[e] = 1;
                keys[e] = word;
                break;
            }
            if (keys[e] == word)
            {
                // Counts stop at 65535 instead of wrapping to 0.
                counts[e] = static_cast<uint16_t>(counts[e] == 65535 ? 65535 : counts[e] + 1);
                break;
            }
            // Open addressing with a fixed step. When the step shares a factor with the size, the
            // probe cycle is shorter than the table. For example, size 64, step 2 and start 0
            // visit only the 32 even slots.
            e = (e + step) % size;
            // Coming back to the start means every slot in this cycle is taken. The run then stops
            // with the header line, this error and status 1, and prints no Total line.
            if (e == start)
            {
                result.out = out.str();
                result.err = "\nFull hash on word " + lettersOf(word, k) + ", probe " +
                             std::to_string(start) + ", insertion " + std::to_string(distinct) +
                             "\n";
                result.status = 1;
                return result;
            }
        }
    }
    // Reads count one more than headers, so text before the first header, or text with no header,
    // counts as a read.
    out << "Total reads: " << stream.headers + 1 << "\tmers: " << mers
        << "\tslicemers: " << slicemers << "\tdistinct: " << distinct << "\tseconds: #\n";
    std::map<uint32_t, uint32_t> hist;
    // Bins count slots, not words, so empty slots fall in bin 0.
    for (uint32_t e = 0; e < size; ++e)
    {
        ++hist[counts[e]];
        // With mincount 0 no word lines are printed. Otherwise slots are listed in table order.
        if (mincount != 0 && counts[e] >= mincount)
        {
            std::string count = std::to_string(counts[e]);
            // The count is right-aligned in four columns; longer counts are printed whole.
            out << lettersOf(keys[e], k) << "\t"
                << std::string(4 - std::min<size_t>(4, count.size()), ' ') << count << "\n";
        }
    }
    out << "Nmer abundance bins:\n";
    for (const auto& [count, slots] : hist)
    {
        out << count << "\t" << slots << "\n";
    }
    result.out = out.str();
    result.err = "\n";
    result.status = 0;
    return result;
}

// The report's word lines as word -> count, and its Total line.
struct Report
{
    // The Total line, copied as it stands.
    std::string total;
    std::map<std::string, uint32_t> words;
    // Everything after the "Nmer abundance bins:" line, including the last newline.
    std::string bins;
};

Report parseReport(const std::string& out)
{
    Report report;
    std::istringstream in(out);
    std::string line;
    // The first line is the argument echo and is not compared.
    std::getline(in, line); // start message
    std::getline(in, report.total);
    while (std::getline(in, line) && line != "Nmer abundance bins:")
    {
        size_t tab = line.find('\t');
        // The word is the text before the first tab and the count is the text after it; stoul
        // skips the padding spaces.
        report.words[line.substr(0, tab)] = static_cast<uint32_t>(std::stoul(line.substr(tab + 1)));
    }
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    report.bins = rest;
    return report;
}

std::string argument(uint64_t value)
{
    return std::to_string(value);
}

TEST(OligoTallyOracle, CountsEqualAMapCounterOfCanonicalWords)
{
    for (int k : {1, 2, 5, 11, 16, 21, 31, 32})
    {
        uint64_t seed = 1000 + static_cast<uint64_t>(k);
        SCOPED_TRACE("k " + std::to_string(k) + " seed " + std::to_string(seed));
        std::mt19937_64 random(seed);
        std::string text = randomFasta(random, 300, 400);
        WordStream stream = wordsOf(text, k);
        std::map<std::string, uint32_t> expected;
        for (uint64_t word : stream.words)
        {
            ++expected[lettersOf(word, k)];
        }
        // Twice the word count plus 50, rounded up to a prime, leaves room for every distinct
        // word, so the run never reports a full table.
        uint32_t size = primeAtLeast(static_cast<uint32_t>(2 * stream.words.size() + 50));
        // Arguments are word length, table size, slices, slice and minimum count. No slicing, and
        // a minimum of 1, prints every stored word.
        RunResult result = runOligotally({argument(k), argument(size), "0", "0", "1"}, text);
        ASSERT_EQ(result.status, 0);
        Report report = parseReport(maskSeconds(result.out));
        EXPECT_EQ(report.words, expected);
        EXPECT_EQ(report.total, "Total reads: " + std::to_string(stream.headers + 1) +
                                    "\tmers: " + std::to_string(stream.words.size()) +
                                    "\tslicemers: " + std::to_string(stream.words.size()) +
                                    "\tdistinct: " + std::to_string(expected.size()) +
                                    "\tseconds: #");
        // Empty slots are the table size less the distinct words. Every other slot falls in the
        // bin of its word's count.
        std::map<uint32_t, uint32_t> hist = {{0, size - static_cast<uint32_t>(expected.size())}};
        for (const auto& entry : expected)
        {
            ++hist[entry.second];
        }
        std::string bins;
        for (const auto& [count, slots] : hist)
        {
            bins += std::to_string(count) + "\t" + std::to_string(slots) + "\n";
        }
        EXPECT_EQ(report.bins, bins);
    }
}

// Slot order, probe sequences, slices and the full-table point all show in the exact output:
// crowded tables of prime, even and composite sizes against the straight table. The slice test
// goes without division: slice counts with factors 2 in them, residues above short words (whose
// difference to the residue wraps), the last residue of large slice counts and residues at or
// above the slice count.
TEST(OligoTallyOracle, OutputEqualsAStraightWordByWordTable)
{
    struct Setting
    {
        int k;
        uint32_t size;
        uint16_t slices;
        uint16_t slice;
        uint16_t mincount;
    };
    // Sizes include primes, powers of two and other even or composite numbers. Slice counts
    // include 1, 2, 8, 12 and 65535, residues at or above the slice count, and residues larger
    // than every word of length 3. A mincount of 65535 prints only saturated slots.
    const Setting settings[] = {
        {5, 43, 0, 0, 1},
        {5, 64, 0, 0, 1},
        {6, 1000, 0, 0, 1},
        {7, 997, 0, 0, 2},
        {9, 4096, 0, 0, 1},
        {13, 3001, 0, 0, 1},
        {21, 5000, 0, 0, 1},
        {31, 4999, 0, 0, 1},
        {32, 4998, 0, 0, 1},
        {8, 520, 2, 1, 1},
        {8, 300, 13, 5, 1},
        {8, 200, 41, 0, 1},
        {10, 777, 3, 2, 1},
        {12, 1500, 65535, 7, 1},
        {4, 100, 0, 0, 65535},
        {6, 1009, 8, 5, 1},
        {9, 2003, 12, 11, 1},
        {3, 97, 60, 19, 1},
        {3, 97, 5, 4, 1},
        {3, 97, 1, 0, 1},
        {32, 3001, 40000, 39999, 1},
        {31, 3001, 65535, 65534, 1},
        {7, 500, 3, 5, 1},
        {7, 500, 3, 3, 1},
    };
    for (const Setting& setting : settings)
    {
        for (uint64_t seed = 1; seed <= 3; ++seed)
        {
            SCOPED_TRACE("k " + std::to_string(setting.k) + " size " +
                         std::to_string(setting.size) + " slices " +
                         std::to_string(setting.slices) + " seed " + std::to_string(seed));
            // The seed mixes in the size, so settings that share a seed number still get different
            // texts.
            std::mt19937_64 random(seed * 7919 + setting.size);
            // Enough words to crowd the table, sometimes past full.
            std::string text = randomFasta(random, static_cast<int>(setting.size / 40) + 2, 120);
            RunResult expected = straightTable(text, setting.k, setting.size, setting.slices,
                                               setting.slice, setting.mincount);
            RunResult result = runOligotally({argument(static_cast<uint64_t>(setting.k)),
                                              argument(setting.size), argument(setting.slices),
                                              argument(setting.slice), argument(setting.mincount)},
                                             text);
            // The whole output is compared, so slot order and the point where the table fills must
            // match exactly, not just the counts.
            EXPECT_EQ(maskSeconds(result.out), expected.out);
            EXPECT_EQ(result.err, expected.err);
            EXPECT_EQ(result.status, expected.status);
        }
    }
}

// Every line end turned into CR LF, and carriage returns put anywhere besides, leave the whole
// output as it is: the example reads and seeded random FASTA, in tables that fill, tables with
// room to spare and one large enough to be filled in batches.
TEST(OligoTallyOracle, CarriageReturnsLeaveTheReportAsItIs)
{
    auto crlfTwin = [](const std::string& text) {
        std::string twin;
        for (char byte : text)
        {
            // Each '\n' becomes "\r\n"; every other byte is kept.
            twin += byte == '\n' ? "\r\n" : std::string(1, byte);
        }
        return twin;
    };
    auto expectSameRun = [](const std::vector<std::string>& args, const std::string& text,
                            const std::string& changed) {
        RunResult expected = runOligotally(args, text);
        RunResult result = runOligotally(args, changed);
        // Both runs are compared to each other, not to the straight table, so this also holds for
        // tables too small to finish.
        EXPECT_EQ(maskSeconds(result.out), maskSeconds(expected.out));
        EXPECT_EQ(result.err, expected.err);
        EXPECT_EQ(result.status, expected.status);
    };

    const std::string example = oligotally_test::readFile(OLIGOTALLY_EXAMPLE_READS);
    // Makes sure the file read is the example reads before its totals below are trusted.
    ASSERT_NE(example.find(">read12"), std::string::npos);
    {
        SCOPED_TRACE("example reads");
        expectSameRun({"11", "10007", "0", "0", "3"}, example, crlfTwin(example));
        RunResult twin = runOligotally({"21", "3001", "0", "0", "0"}, crlfTwin(example));
        // With the CR LF version of the example, the Total line must still show these fixed read,
        // word and distinct totals.
        EXPECT_NE(maskSeconds(twin.out).find("Total reads: 13\tmers: 1223\tslicemers: 1223\t"
                                             "distinct: 568\tseconds: #\n"),
                  std::string::npos)
            << twin.out;
    }

    struct Setting
    {
        int k;
        uint32_t size;
        int records;
    };
    const Setting settings[] = {
        {4, 43, 40}, {11, 997, 40}, {21, 1009, 60}, {31, 50021, 300}, {32, 4194319, 300},
    };
    for (const Setting& setting : settings)
    {
        uint64_t seed = 3000 + setting.size;
        SCOPED_TRACE("k " + std::to_string(setting.k) + " size " + std::to_string(setting.size) +
                     " seed " + std::to_string(seed));
        std::mt19937_64 random(seed);
        std::string text = randomFasta(random, setting.records, 300);
        std::string sprinkled;
        for (char byte : text)
        {
            // Before each byte, a run of carriage returns of random length: each one is added with
            // odds 1 in 16, so most bytes get none.
            while (random() % 16 == 0)
            {
                sprinkled += '\r';
            }
            sprinkled += byte;
        }
        std::vector<std::string> args = {argument(static_cast<uint64_t>(setting.k)),
                                         argument(setting.size), "0", "0", "1"};
        expectSameRun(args, text, crlfTwin(text));
        expectSameRun(args, text, sprinkled);
    }
}

TEST(OligoTallyOracle, ReverseComplementGivesTheSameCounts)
{
    for (int k : {3, 12, 25, 32})
    {
        uint64_t seed = 77 + static_cast<uint64_t>(k);
        SCOPED_TRACE("k " + std::to_string(k) + " seed " + std::to_string(seed));
        std::mt19937_64 random(seed);
        std::string sequence;
        for (int i = 0; i < 5000; ++i)
        {
            // About one base in 97 is an N, which splits the sequence into separate runs of words.
            sequence += random() % 97 == 0 ? 'N' : "ACGT"[random() & 3];
        }
        std::string complement(sequence.rbegin(), sequence.rend());
        for (char& base : complement)
        {
            // Reverse complement: reversed order, A and T swapped, C and G swapped, N left as N.
            base = base == 'A'   ? 'T'
                   : base == 'C' ? 'G'
                   : base == 'G' ? 'C'
                   : base == 'T' ? 'A'
                                 : base;
        }
        std::vector<std::string> args = {argument(static_cast<uint64_t>(k)), "20011", "0", "0",
                                         "1"};
        Report forward =
            parseReport(maskSeconds(runOligotally(args, ">f\n" + sequence + "\n").out));
        Report reverse =
            parseReport(maskSeconds(runOligotally(args, ">r\n" + complement + "\n").out));
        // Guards against both runs passing only because neither stored any word.
        EXPECT_FALSE(forward.words.empty());
        // Both texts have one header and the same bases, so read, word and distinct totals must
        // agree too.
        EXPECT_EQ(forward.total, reverse.total);
        EXPECT_EQ(forward.words, reverse.words);
        EXPECT_EQ(forward.bins, reverse.bins);
    }
}

TEST(OligoTallyOracle, UnionOfAllSlicesIsTheUnslicedRun)
{
    std::mt19937_64 random(4242);
    std::string text = randomFasta(random, 200, 300);
    // One table of 100003 slots with no slicing is the reference every slice set is joined
    // against.
    Report whole =
        parseReport(maskSeconds(runOligotally({"15", "100003", "0", "0", "1"}, text).out));
    for (uint16_t slices : {2, 3, 4, 13, 41})
    {
        SCOPED_TRACE("slices " + std::to_string(slices));
        std::map<std::string, uint32_t> joined;
        uint64_t sliced = 0;
        for (uint16_t slice = 0; slice < slices; ++slice)
        {
            RunResult result =
                runOligotally({"15", "100003", argument(slices), argument(slice), "1"}, text);
            Report part = parseReport(maskSeconds(result.out));
            for (const auto& [letters, count] : part.words)
            {
                uint64_t word = 0;
                for (char letter : letters)
                {
                    // Turns the printed lower-case letters back into the 2-bit word value, the
                    // inverse of lettersOf.
                    word = (word << 2) |
                           static_cast<uint64_t>(code(static_cast<unsigned char>(letter)));
                }
                EXPECT_EQ(word % slices, slice) << letters;
                // emplace fails if the word was already seen in an earlier slice, so each word
                // must land in exactly one slice.
                EXPECT_TRUE(joined.emplace(letters, count).second) << letters;
            }
            // Skips the 11 characters of "slicemers: "; stoull then stops at the tab after the
            // number.
            size_t at = part.total.find("slicemers: ") + 11;
            sliced += std::stoull(part.total.substr(at));
        }
        EXPECT_EQ(joined, whole.words);
        size_t at = whole.total.find("slicemers: ") + 11;
        // Every word goes to exactly one slice, so the slice totals must add up to the unsliced
        // total.
        EXPECT_EQ(sliced, std::stoull(whole.total.substr(at)));
    }
}

} // namespace
