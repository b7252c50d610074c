// Times the line scanners on in-memory index lines and quality lines against sscanf and string
// streams, the obvious alternatives. Usage: parse_lines [lines]
#include "foundation/ParseUtils.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Uses the steady clock, so changes to the wall clock during a run do not distort the time.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs the callable once under the clock. It prints the seconds taken, the throughput in millions
// of lines per second, and the checksum the callable returns. The checksum keeps the parsing from
// being optimised away, and equal checksums show two parsers read the same values.
template <typename F> void Time(const char* name, long lines, F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    const long checksum = run();
    const double s = Seconds(start);
    printf("%-40s %8.3f s  %7.1f Mlines/s  (checksum %ld)\n", name, s, lines / s / 1e6, checksum);
}

} // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? strtol(argv[1], nullptr, 10) : 2000000;
    std::vector<std::string> index;
    index.reserve(static_cast<size_t>(count));
    long offset = 1;
    for (long i = 0; i < count; ++i)
    {
        char line[128];
        // Record lengths cycle from 300 to 999.
        const long length = 300 + i % 700;
        // For i = 5 with offset 1, the line is "SRR000123.5_read_0000005 1 305", and the next
        // offset is 306.
        snprintf(line, sizeof line, "SRR000123.%ld_read_%07ld %ld %ld", i % 97, i, offset,
                 offset + length - 1);
        offset = (offset + length) % 2000000000; // stays within 32 bits
        index.emplace_back(line);
    }

    Time("index: GetNextWSDelimitedString+Integer", count, [&] {
        long sum = 0;
        for (const std::string& line : index)
        {
            // The same pos is passed as start and end, so the three calls read consecutive fields
            // from one advancing position.
            int pos = 0;
            const std::string name = GetNextWSDelimitedString(line, pos, pos);
            const int first = GetNextInteger(line, pos, pos);
            const int last = GetNextInteger(line, pos, pos);
            // Every index parser adds the name length plus last − first, so matching checksums
            // mean matching fields.
            sum += static_cast<long>(name.size()) + last - first;
        }
        return sum;
    });
    Time("index: sscanf(\"%s %d %d\")", count, [&] {
        long sum = 0;
        char name[128];
        for (const std::string& line : index)
        {
            int first = 0;
            int last = 0;
            // %127s keeps the name inside the 128-byte buffer. A line that yields fewer than three
            // fields adds nothing.
            if (sscanf(line.c_str(), "%127s %d %d", name, &first, &last) == 3)
            {
                sum += static_cast<long>(std::string(name).size()) + last - first;
            }
        }
        return sum;
    });
    Time("index: istringstream >>", count, [&] {
        long sum = 0;
        std::istringstream in;
        std::string name;
        for (const std::string& line : index)
        {
            // clear resets the fail and end flags the previous line left behind; without it the
            // reused stream would read nothing more.
            in.clear();
            in.str(line);
            int first = 0;
            int last = 0;
            in >> name >> first >> last;
            sum += static_cast<long>(name.size()) + last - first;
        }
        return sum;
    });

    // Quality lines: 50 values of 0-60 per line, as quality files are wrapped.
    const long qualityLines = count / 4;
    std::vector<std::string> quality;
    quality.reserve(static_cast<size_t>(qualityLines));
    for (long i = 0; i < qualityLines; ++i)
    {
        std::string line;
        for (int k = 0; k < 50; ++k)
        {
            // For i = 0 the values are 0, 7, 14, … (k × 7 mod 61), and every value is followed by
            // a space, including the last.
            line += std::to_string((i + k * 7) % 61);
            line += ' ';
        }
        quality.push_back(line);
    }
    Time("quality: GetIntsFromLine", qualityLines, [&] {
        long sum = 0;
        std::vector<int> values;
        for (const std::string& line : quality)
        {
            // The vector is emptied before each line, so only that line's values are summed.
            values.clear();
            GetIntsFromLine(line, values);
            for (int v : values)
            {
                sum += v;
            }
        }
        return sum;
    });
    Time("quality: istringstream >>", qualityLines, [&] {
        long sum = 0;
        std::istringstream in;
        std::vector<int> values;
        for (const std::string& line : quality)
        {
            values.clear();
            in.clear();
            in.str(line);
            int v = 0;
            // Extraction stops when it fails at the end of the line, which is why the flags are
            // cleared before the next line.
            while (in >> v)
            {
                values.push_back(v);
            }
            for (int x : values)
            {
                sum += x;
            }
        }
        return sum;
    });
    return 0;
}
