// Seeded overlap files for the overlap-file reader benchmark: a trace-id file (a source trace id,
// then groups of target, length, score, a-hang, b-hang and f/r) and a name file (a name, then
// groups of trace id, length, score, two hangs, f/r and an identity figure, separated by ", "),
// each of about the given size. Sources come in ascending order, 1 to 30 overlaps each, as an
// all-against-all overlapper writes them.
//   overlap_files_gen TI_FILE NAME_FILE MEGABYTES SEED
// The same arguments always give the same bytes.
#include "BenchGen.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

using benchgen::Random;

// A buffered output file made with mode 0664 less the umask; ends the process when it cannot
// be written.
class Output
{
  public:
    explicit Output(const char* name) : mName(name), mFd(benchgen::CreateOrExit(name)) {}
    ~Output()
    {
        Flush();
        close(mFd);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Put(const char* text, size_t n)
    {
        mBuffer.append(text, n);
        mWritten += n;
        if (mBuffer.size() >= (1u << 20))
        {
            Flush();
        }
    }
    void Number(int64_t v)
    {
        char digits[24];
        const int n = snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(v));
        Put(digits, static_cast<size_t>(n));
    }
    void Text(const char* text)
    {
        size_t n = 0;
        while (text[n])
        {
            ++n;
        }
        Put(text, n);
    }
    uint64_t Written() const { return mWritten; }

  private:
    void Flush()
    {
        benchgen::WriteAllOrExit(mFd, mBuffer, mName.c_str());
        mBuffer.clear();
    }

    std::string mName;
    int mFd = -1;
    std::string mBuffer;
    uint64_t mWritten = 0;
};

// Trace ids within the record's 27 bits.
constexpr int64_t kIdRange = 60000000;

// Writes one random overlap group, " target length score hang1 hang2 f" (or r): length 100 to
// 12000, score a little below it, hangs of either sign.
void WriteGroup(Output& out, Random& random)
{
    const int64_t length = 100 + random.Below(11901);
    const int64_t score = length - random.Below(length / 20 + 1);
    const int64_t hang1 = random.Below(16001) - 8000;
    const int64_t hang2 = random.Below(16001) - 8000;
    const bool forward = random.Below(2) == 0;
    const int64_t numbers[] = {1 + random.Below(kIdRange), length, score, hang1, hang2};
    for (const int64_t number : numbers)
    {
        out.Text(" ");
        out.Number(number);
    }
    out.Text(forward ? " f" : " r");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        fputs("usage: overlap_files_gen TI_FILE NAME_FILE MEGABYTES SEED\n", stderr);
        return 1;
    }
    const uint64_t limit = strtoull(argv[3], nullptr, 10) * 1000000ull;
    Random random(strtoull(argv[4], nullptr, 10));
    {
        Output out(argv[1]);
        for (int64_t source = 1000; out.Written() < limit;)
        {
            source += 1 + random.Below(4);
            out.Number(source);
            for (int64_t groups = 1 + random.Below(30); groups > 0; --groups)
            {
                WriteGroup(out, random);
            }
            out.Text("\n");
        }
    }
    {
        Output out(argv[2]);
        for (int64_t read = 0; out.Written() < limit;)
        {
            read += 1 + random.Below(3);
            char name[32];
            const int n =
                snprintf(name, sizeof(name), "contig%07lld", static_cast<long long>(read));
            out.Put(name, static_cast<size_t>(n));
            for (int64_t groups = 1 + random.Below(30); groups > 0; --groups)
            {
                WriteGroup(out, random);
                out.Text(" ");
                out.Number(90 + random.Below(11));
                if (groups > 1)
                {
                    out.Text(",");
                }
            }
            out.Text("\n");
        }
    }
    return 0;
}
