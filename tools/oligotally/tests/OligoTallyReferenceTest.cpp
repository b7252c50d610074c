// velmor-oligotally against a plain byte-at-a-time model of the counter on seeded random input:
// whole standard output, standard error and status, seconds masked.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using oligotally_test::maskSeconds;
using oligotally_test::RunResult;

struct Settings
{
    int16_t k;
    int32_t size;
    int16_t slices;
    int16_t slice;
    int16_t mincount;
};

std::vector<std::string> argumentsOf(const Settings& settings)
{
    return {std::to_string(settings.k), std::to_string(settings.size),
            std::to_string(settings.slices), std::to_string(settings.slice),
            std::to_string(settings.mincount)};
}

std::string describe(const Settings& settings, uint64_t seed)
{
    std::string text = "seed " + std::to_string(seed) + " args";
    for (const std::string& word : argumentsOf(settings))
    {
        text += " " + word;
    }
    return text;
}

__attribute__((format(printf, 2, 3))) void appendf(std::string& text, const char* format, ...)
{
    char line[256];
    va_list list;
    va_start(list, format);
    int length = vsnprintf(line, sizeof line, format, list);
    va_end(list);
    text.append(line, static_cast<size_t>(length));
}

// What the model produced, and the input offset just past the byte whose word found the table
// full (0 when it never did).
struct Expected
{
    RunResult result;
    size_t fullAt = 0;
};

// The counter one byte at a time with plain remainders and no look-ahead; the processor seconds
// are 0, masked like the program's.
class Model
{
  public:
    Model(const std::string& input, const Settings& settings) : mInput(input)
    {
        k = static_cast<uint16_t>(settings.k);
        size = static_cast<uint32_t>(settings.size);
        slices = static_cast<uint16_t>(settings.slices);
        slice = static_cast<uint16_t>(settings.slice);
        mincount = static_cast<uint16_t>(settings.mincount);
        appendf(mOut,
                "Arguments processed: Oligo len: %hd, Hash size: %ld, Hash slices: %hd, Hash "
                "slice: %hd\tMin count reported: %hd\n",
                settings.k, static_cast<long>(settings.size), settings.slices, settings.slice,
                settings.mincount);
        keys.assign(size, 0);
        counts.assign(size, 0);
        hist.assign(65536, 0);
        shift = static_cast<uint16_t>((32 - k) * 2);
        nsteps = slices == 13 ? 11 : 13;
        for (int i = 0; i < nsteps; ++i)
        {
            steps[i] = kPrimes[i] == slices ? 1 : kPrimes[i];
        }
    }

    Expected run()
    {
        bool inSequence = true;
        uint64_t forward = 0;
        uint64_t reverse = 0;
        int32_t baseCount = 0;
        int c;
        while ((c = getByte()) != EOF)
        {
            if (!inSequence)
            {
                if (c == '\n')
                {
                    inSequence = true;
                    baseCount = 0;
                }
                continue;
            }
            int code = -1;
            switch (c)
            {
            case '\t':
            case '\n':
            case '\r':
            case ' ':
            case '*':
                continue;
            case '>':
                inSequence = false;
                ++reads;
                if (reads % 65536 == 0)
                {
                    progress();
                }
                continue;
            case 'A':
            case 'a':
                code = 0;
                break;
            case 'C':
            case 'c':
                code = 1;
                break;
            case 'G':
            case 'g':
                code = 2;
                break;
            case 'T':
            case 't':
                code = 3;
                break;
            default:
                forward = 0;
                reverse = 0;
                baseCount = 0;
                continue;
            }
            forward = forward * 4 + static_cast<uint64_t>(code);
            if (shift != 0)
            {
                forward &= (uint64_t{1} << (64 - shift)) - 1;
            }
            reverse = reverse / 4 + static_cast<uint64_t>(3 - code) * power4(k - 1);
            ++baseCount;
            if (baseCount >= k && !addcount(forward < reverse ? forward : reverse))
            {
                Expected expected;
                expected.result = {mOut, mErr, 1};
                expected.fullAt = mPos;
                return expected;
            }
        }
        ++reads;
        mErr += "\n";
        dump();
        Expected expected;
        expected.result = {mOut, mErr, 0};
        return expected;
    }

  private:
    static constexpr uint16_t kPrimes[13] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41};

    static uint64_t power4(int exponent)
    {
        uint64_t value = 1;
        for (int i = 0; i < exponent; ++i)
        {
            value *= 4;
        }
        return value;
    }

    int getByte()
    {
        return mPos < mInput.size() ? static_cast<unsigned char>(mInput[mPos++]) : EOF;
    }

    void progress()
    {
        uint64_t percent = slicemers == 0 ? 0 : uint64_t{distinct} * 100 / slicemers;
        appendf(mErr,
                "\r%lu reads, %llu mers, %lu mers in slice, %lu distinct in hash (%ld percent), "
                "%ld seconds.",
                static_cast<unsigned long>(reads), static_cast<unsigned long long>(mers),
                static_cast<unsigned long>(slicemers), static_cast<unsigned long>(distinct),
                static_cast<long>(static_cast<int32_t>(percent)), 0L);
    }

    const char* bases(uint64_t word)
    {
        mBases[k] = '\0';
        for (int i = k - 1; i >= 0; --i)
        {
            mBases[i] = "acgt"[word % 4];
            word /= 4;
        }
        return mBases;
    }

    bool addcount(uint64_t word)
    {
        ++mers;
        if (slices != 0 && word % slices != slice)
        {
            return true;
        }
        uint32_t h = static_cast<uint32_t>(word) ^ static_cast<uint32_t>(word >> 32);
        uint32_t start = h % size;
        ++slicemers;
        uint32_t step = steps[h % nsteps];
        uint32_t e = start;
        for (;;)
        {
            if (counts[e] == 0)
            {
                ++distinct;
                counts[e] = 1;
                keys[e] = word;
                return true;
            }
            if (keys[e] == word)
            {
                if (counts[e] != 65535)
                {
                    ++counts[e];
                }
                return true;
            }
            e = e + step;
            if (e >= size)
            {
                e -= size;
            }
            if (e == start)
            {
                appendf(mErr, "\nFull hash on word %s, probe %lu, insertion %lu\n", bases(word),
                        static_cast<unsigned long>(start), static_cast<unsigned long>(distinct));
                return false;
            }
        }
    }

    void dump()
    {
        appendf(mOut, "Total reads: %lu\tmers: %llu\tslicemers: %lu\tdistinct: %lu\tseconds: %ld\n",
                static_cast<unsigned long>(reads), static_cast<unsigned long long>(mers),
                static_cast<unsigned long>(slicemers), static_cast<unsigned long>(distinct), 0L);
        for (uint32_t e = 0; e < size; ++e)
        {
            ++hist[counts[e]];
            if (mincount != 0 && counts[e] >= mincount)
            {
                appendf(mOut, "%s\t%4d\n", bases(keys[e]), counts[e]);
            }
        }
        mOut += "Nmer abundance bins:\n";
        for (int c = 0; c < 65536; ++c)
        {
            if (hist[c] != 0)
            {
                appendf(mOut, "%d\t%d\n", c, static_cast<int>(hist[c]));
                hist[c] = 0;
            }
        }
    }

    const std::string& mInput;
    size_t mPos = 0;
    std::string mOut;
    std::string mErr;
    char mBases[33] = {};

    uint64_t mers = 0;
    uint32_t distinct = 0;
    uint32_t reads = 0;
    uint32_t slicemers = 0;
    std::vector<uint64_t> keys;
    std::vector<uint16_t> counts;
    uint32_t size = 0;
    std::vector<uint32_t> hist;
    uint16_t slices = 0;
    uint16_t slice = 0;
    uint16_t k = 0;
    uint16_t shift = 0;
    uint16_t mincount = 0;
    uint16_t steps[13] = {};
    uint16_t nsteps = 0;
};

Expected modelOf(const std::string& input, const Settings& settings)
{
    return Model(input, settings).run();
}

// How a random input is drawn: the letters of its bases and how often each kind of byte that
// is not a base turns up, in 1/1000.
struct Shape
{
    const char* letters;
    int records;
    int maxLength;
    int lower;
    int reset; // N, 0xFF, digits, control bytes
    int pad;   // space, tab, '*', newline, carriage return
    int midHeader;
    bool crlf;
};

std::string randomInput(std::mt19937_64& random, const Shape& shape)
{
    std::string text;
    std::uniform_int_distribution<int> permille(0, 999);
    std::uniform_int_distribution<int> length(0, shape.maxLength);
    const std::string letters = shape.letters;
    const char resets[] = {'N', 'n', '\xff', '\x80', '0', '-', '\0', 'x', 'U', '\x7f', '\x0b'};
    const char pads[] = {' ', '\t', '*', '\n', '\r'};
    const char* lineEnd = shape.crlf ? "\r\n" : "\n";
    for (int record = 0; record < shape.records; ++record)
    {
        if (record != 0 || permille(random) < 500)
        {
            text += '>';
            int headerLength = permille(random) % 12;
            for (int i = 0; i < headerLength; ++i)
            {
                // Anything but a newline belongs to the header, '>' and CR included.
                char byte = static_cast<char>(random() % 256);
                text += byte == '\n' ? '>' : byte;
            }
            text += lineEnd;
        }
        int bases = length(random);
        int width = 1 + static_cast<int>(random() % 70);
        for (int i = 0; i < bases; ++i)
        {
            int roll = permille(random);
            char base = letters[random() % letters.size()];
            if (roll < shape.reset)
            {
                base = resets[random() % sizeof resets];
            }
            else if (roll < shape.reset + shape.pad)
            {
                base = pads[random() % sizeof pads];
            }
            else if (roll < shape.reset + shape.pad + shape.midHeader)
            {
                base = '>';
            }
            else if (roll < shape.reset + shape.pad + shape.midHeader + shape.lower)
            {
                base = static_cast<char>(base - 'A' + 'a');
            }
            text += base;
            if ((i + 1) % width == 0)
            {
                text += lineEnd;
            }
        }
        if (permille(random) < 900)
        {
            text += lineEnd;
        }
    }
    return text;
}

// Shows a stretch of text with its control bytes escaped.
std::string visible(const std::string& text, size_t from)
{
    std::string shown;
    for (size_t i = from; i < text.size() && i < from + 160; ++i)
    {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n')
        {
            shown += "\\n";
        }
        else if (byte == '\r')
        {
            shown += "\\r";
        }
        else if (byte == '\t')
        {
            shown += "\\t";
        }
        else if (byte < 32 || byte > 126)
        {
            shown += "\\x" + std::to_string(byte);
        }
        else
        {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

// Compares two outputs that may run to many lines: names the first differing line instead of
// printing a diff of the whole text.
void expectSameText(const char* what, const std::string& actual, const std::string& expected)
{
    if (actual == expected)
    {
        return;
    }
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
    {
        ++at;
    }
    size_t line = at == 0 ? 0 : expected.rfind('\n', at - 1);
    line = line == std::string::npos ? 0 : line + 1;
    ADD_FAILURE() << what << " differs from byte " << at << " (program " << actual.size()
                  << " bytes, model " << expected.size()
                  << ")\n  program: " << visible(actual, line)
                  << "\n  model:   " << visible(expected, line);
}

void expectSame(const std::string& input, const Settings& settings, uint64_t seed,
                const RunResult& expected)
{
    SCOPED_TRACE(describe(settings, seed) + " input bytes " + std::to_string(input.size()));
    RunResult result = oligotally_test::runOligotally(argumentsOf(settings), input);
    expectSameText("standard output", maskSeconds(result.out), maskSeconds(expected.out));
    expectSameText("standard error", maskSeconds(result.err), maskSeconds(expected.err));
    EXPECT_EQ(result.status, expected.status);
}

// Compares the whole input, and where the table fills also the input cut right after and right
// before the byte that filled it: the full word as the very last word, and the report of the
// table one word short of full.
void compareWithModel(const std::string& input, const Settings& settings, uint64_t seed)
{
    Expected expected = modelOf(input, settings);
    expectSame(input, settings, seed, expected.result);
    if (expected.fullAt != 0)
    {
        std::string upToFull = input.substr(0, expected.fullAt);
        expectSame(upToFull, settings, seed, modelOf(upToFull, settings).result);
        std::string beforeFull = input.substr(0, expected.fullAt - 1);
        expectSame(beforeFull, settings, seed, modelOf(beforeFull, settings).result);
    }
}

const Shape kMixed = {"ACGT", 60, 150, 100, 15, 20, 3, false};
const Shape kMixedCrLf = {"ACGT", 60, 150, 100, 15, 20, 3, true};

// Small tables of prime, even and composite sizes that fill, so probes wrap, cycles shorter than
// the table end in "Full hash" and the word lines show the exact slot of every word.
TEST(OligoTallyReference, SmallTablesThatFill)
{
    const int32_t sizes[] = {42, 43, 44, 45, 64, 97, 100, 105, 128, 210, 256, 1001, 1024, 2310};
    for (uint64_t seed = 1; seed <= 40; ++seed)
    {
        std::mt19937_64 random(seed);
        Settings settings;
        settings.k = static_cast<int16_t>(3 + random() % 10);
        settings.size = sizes[random() % (sizeof sizes / sizeof sizes[0])];
        settings.slices = 0;
        settings.slice = 0;
        settings.mincount = static_cast<int16_t>(random() % 3);
        Shape shape = seed % 2 == 0 ? kMixed : kMixedCrLf;
        shape.records = 1 + settings.size / 60 + static_cast<int>(random() % 20);
        compareWithModel(randomInput(random, shape), settings, seed);
    }
}

// Slice counts that replace a step by 1 (2, 13, 37, 41), others, the 16-bit wrap of -1 and
// slices that count nothing, with table sizes down to just above the largest step in use.
TEST(OligoTallyReference, SlicesAndTheirSteps)
{
    const Settings settings[] = {
        {6, 42, 2, 0, 1},   {6, 42, 2, 1, 1},    {7, 32, 13, 4, 1}, {7, 33, 13, 12, 2},
        {7, 38, 41, 3, 1},  {7, 42, 37, 36, 1},  {9, 120, 3, 2, 1}, {9, 64, 1, 0, 1},
        {11, 99, -1, 7, 1}, {11, 99, -1, -2, 1}, {8, 43, 4, 4, 1},  {8, 43, 5, -1, 1},
        {32, 61, 7, 6, 1},  {31, 300, 11, 0, 1}, {1, 42, 2, 1, 1},  {16, 64, 16, 15, 1},
    };
    uint64_t seed = 100;
    for (const Settings& setting : settings)
    {
        for (int repeat = 0; repeat < 3; ++repeat, ++seed)
        {
            std::mt19937_64 random(seed);
            Shape shape = repeat == 1 ? kMixedCrLf : kMixed;
            shape.records = 4 + repeat * 8;
            compareWithModel(randomInput(random, shape), setting, seed);
        }
    }
}

// Word lengths 1 and 32 and others on tables of random size, words of every length of hash.
TEST(OligoTallyReference, WordLengthsAndTableSizes)
{
    for (uint64_t seed = 200; seed < 232; ++seed)
    {
        std::mt19937_64 random(seed);
        Settings settings;
        int16_t lengths[] = {1, 2, 15, 16, 17, 31, 32};
        settings.k =
            seed % 4 == 0 ? lengths[random() % 7] : static_cast<int16_t>(1 + random() % 32);
        settings.size = static_cast<int32_t>(42 + random() % 6000);
        settings.slices = 0;
        settings.slice = 0;
        settings.mincount = 1;
        Shape shape = kMixed;
        shape.records = 20 + static_cast<int>(random() % 40);
        compareWithModel(randomInput(random, shape), settings, seed);
    }
}

// Tiny alphabets and short words: counts run into the 65535 ceiling, shown at full width.
TEST(OligoTallyReference, SaturationWithTinyAlphabets)
{
    const Settings settings[] = {
        {1, 43, 0, 0, 1}, {2, 43, 0, 0, -1}, {3, 64, 0, 0, 2}, {4, 101, 0, 0, 3}, {2, 43, 3, 1, 1},
    };
    const char* alphabets[] = {"A", "AC", "ACA", "ATTA", "A"};
    uint64_t seed = 300;
    for (size_t i = 0; i < sizeof settings / sizeof settings[0]; ++i, ++seed)
    {
        std::mt19937_64 random(seed);
        Shape shape = {alphabets[i], 80, 12000, 200, 1, 30, 0, i % 2 == 1};
        compareWithModel(randomInput(random, shape), settings[i], seed);
    }
}

// More than 65536 records, so progress lines are written while words are still on their way
// into the table; one table fills after the first line, one before the second.
TEST(OligoTallyReference, ProgressLines)
{
    const Settings settings[] = {
        {5, 1031, 0, 0, 0},   {12, 150001, 0, 0, 1}, {12, 262144, 4, 1, 2},
        {9, 100000, 0, 0, 0}, {8, 50000, 3, 7, 1},
    };
    uint64_t seed = 400;
    for (const Settings& setting : settings)
    {
        std::mt19937_64 random(seed);
        Shape shape = {"ACGT", 140000, 22, 100, 10, 30, 1, seed % 2 == 1};
        compareWithModel(randomInput(random, shape), setting, seed);
        ++seed;
    }
}

// Inputs beyond the program's read block: random records, one long header line, more records,
// then a tail of headers, carriage returns, pads and words whose bytes move across the block
// boundary a few at a time.
TEST(OligoTallyReference, InputsBeyondOneReadBlock)
{
    const size_t kBlock = 4u << 20;
    std::mt19937_64 random(500);
    Shape shape = {"ACGT", 6000, 300, 100, 20, 10, 1, false};
    std::string prefix = randomInput(random, shape);
    prefix += ">" + std::string(3u << 20, 'h') + "\n";
    prefix += randomInput(random, shape);
    ASSERT_GT(prefix.size(), kBlock);
    prefix.resize(kBlock - 24);
    const std::string tail = "ACGTTGCAAC\r\nGGTACCATGA>head>er\r\nTTGACCAGTA*CC GT\tAAN"
                             "CGTAGGCT\n>r2 x\nACCGTTAGCAGGTACC\r\n";
    const Settings settings[] = {{10, 2000003, 0, 0, 30}, {21, 2000006, 0, 0, 2}};
    for (size_t cut = 0; cut < 48; cut += 4)
    {
        std::string input = prefix.substr(0, prefix.size() - 24 + cut) + tail;
        compareWithModel(input, settings[cut / 4 % 2], 500 + cut);
    }
}

// Runs the program with its standard input fed through a pipe in small writes of random size,
// each taken before the next is written, so that its reads end at arbitrary bytes.
RunResult runThroughPipe(const std::vector<std::string>& args, const std::string& input,
                         std::mt19937_64& random)
{
    oligotally_test::TempDir dir;
    std::string outPath = (dir.path() / "stdout").string();
    std::string errPath = (dir.path() / "stderr").string();
    std::vector<std::string> words = {OLIGOTALLY_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
    {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int channel[2];
    RunResult result;
    if (pipe(channel) != 0)
    {
        return result;
    }
    pid_t child = fork();
    if (child == 0)
    {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(channel[0], 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        {
            _exit(127);
        }
        close(channel[0]);
        close(channel[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(channel[0]);
    // The program may stop early on a full table; its end of the pipe then closes.
    void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
    size_t at = 0;
    while (at < input.size())
    {
        size_t piece = std::min<size_t>(input.size() - at, 1 + random() % 700);
        ssize_t written = write(channel[1], input.data() + at, piece);
        if (written <= 0)
        {
            break;
        }
        at += static_cast<size_t>(written);
        // Lets the program take this piece by itself before the next is written.
        int waiting = 0;
        for (int tries = 0;
             tries < 1000 && ioctl(channel[1], FIONREAD, &waiting) == 0 && waiting != 0; ++tries)
        {
            usleep(20);
        }
    }
    close(channel[1]);
    signal(SIGPIPE, previous);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
    {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.out = oligotally_test::readFile(outPath);
    result.err = oligotally_test::readFile(errPath);
    return result;
}

TEST(OligoTallyReference, ReadsEndingAtArbitraryBytes)
{
    for (uint64_t seed = 600; seed < 606; ++seed)
    {
        std::mt19937_64 random(seed);
        Settings settings = {static_cast<int16_t>(2 + random() % 30), 0, 0, 0, 1};
        settings.size = seed % 3 == 0 ? 6000 : 100003;
        Shape shape = seed % 2 == 0 ? kMixed : kMixedCrLf;
        shape.records = 500;
        std::string input = randomInput(random, shape);
        Expected expected = modelOf(input, settings);
        SCOPED_TRACE(describe(settings, seed));
        RunResult result = runThroughPipe(argumentsOf(settings), input, random);
        expectSameText("standard output", maskSeconds(result.out),
                       maskSeconds(expected.result.out));
        expectSameText("standard error", maskSeconds(result.err), maskSeconds(expected.result.err));
        EXPECT_EQ(result.status, expected.result.status);
    }
}

} // namespace
