// Loads read names into String2IntMap or std::unordered_map and looks each one up once.
//
//   hash_containers velmor|std [count]
//
// Builds count (default 10000000) distinct names like "SRR1234567.123456" in one flat buffer,
// inserts them in file order from views into that buffer (as an index loader does), looks
// every name up once in a shuffled order and once in file order, then destroys the table.
// Prints one line:
//   <mode> count=N load_s=.. lookup_s=.. inorder_s=.. free_s=.. mem_mb=.. checksum=..
// mem_mb is the peak resident size reached by the table above the resident size with the
// names alone (VmHWM - VmRSS from /proc/self/status); run each mode in its own process.
#include "foundation/HashContainers.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

struct ViewHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept
    {
        return std::hash<std::string_view>()(s);
    }
};
struct ViewEq
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};
using StdMap = std::unordered_map<std::string, int32_t, ViewHash, ViewEq>;

// A value from /proc/self/status in kilobytes (VmRSS, VmHWM).
long StatusKb(const char* field)
{
    FILE* f = fopen("/proc/self/status", "r");
    if (!f)
    {
        return 0;
    }
    char line[256];
    long kb = 0;
    const size_t len = strlen(field);
    while (fgets(line, sizeof line, f))
    {
        if (strncmp(line, field, len) == 0 && line[len] == ':')
        {
            kb = strtol(line + len + 1, nullptr, 10);
            break;
        }
    }
    fclose(f);
    return kb;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Names
{
    std::string text;
    std::vector<uint32_t> starts; // one more than names: the end of the last
    std::string_view operator[](size_t i) const
    {
        return std::string_view(text.data() + starts[i], starts[i + 1] - starts[i]);
    }
    size_t size() const { return starts.size() - 1; }
};

// Names of several runs, each run's reads numbered upward, runs interleaved in blocks as in
// an index of concatenated read files.
Names MakeNames(size_t count)
{
    static const char* const kRuns[] = {"SRR1234567", "SRR7654321", "ERR0004412", "DRR0101010",
                                        "SRR9990001", "SRR0000042", "ERR1357911", "SRR2468024"};
    Names names;
    names.text.reserve(count * 18);
    names.starts.reserve(count + 1);
    std::vector<uint32_t> next(8, 1);
    std::mt19937 rng(42);
    char buf[64];
    while (names.starts.size() < count)
    {
        const size_t run = rng() % 8;
        const size_t block = 1 + rng() % 5000;
        for (size_t i = 0; i < block && names.starts.size() < count; ++i)
        {
            const int n = snprintf(buf, sizeof buf, "%s.%u", kRuns[run], next[run]++);
            names.starts.push_back(static_cast<uint32_t>(names.text.size()));
            names.text.append(buf, static_cast<size_t>(n));
        }
    }
    names.starts.push_back(static_cast<uint32_t>(names.text.size()));
    return names;
}

template <class Map, class Load> int Run(const char* mode, const Names& names, Load load)
{
    std::vector<uint32_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        order[i] = static_cast<uint32_t>(i);
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(7));

    const long baseKb = StatusKb("VmRSS");
    auto* map = new Map();
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < names.size(); ++i)
    {
        load(*map, names[i], static_cast<int32_t>(i));
    }
    const double loadS = Seconds(t0);

    t0 = std::chrono::steady_clock::now();
    uint64_t checksum = 0;
    for (uint32_t i : order)
    {
        auto it = map->find(names[i]);
        if (it == map->end())
        {
            fprintf(stderr, "%s: name %u missing\n", mode, i);
            return 1;
        }
        checksum += static_cast<uint32_t>(it->second);
    }
    const double lookupS = Seconds(t0);

    // The same lookups in file order, as for a bin that lists its reads in index order.
    t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < names.size(); ++i)
    {
        checksum += static_cast<uint32_t>(map->find(names[i])->second);
    }
    const double inOrderS = Seconds(t0);
    const long peakKb = StatusKb("VmHWM");
    const size_t size = map->size();

    t0 = std::chrono::steady_clock::now();
    delete map;
    const double freeS = Seconds(t0);
    printf("%s count=%zu load_s=%.3f lookup_s=%.3f inorder_s=%.3f free_s=%.3f mem_mb=%.1f "
           "checksum=%llu\n",
           mode, size, loadS, lookupS, inOrderS, freeS,
           static_cast<double>(peakKb - baseKb) / 1024.0,
           static_cast<unsigned long long>(checksum));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s velmor|std [count]\n", argv[0]);
        return 1;
    }
    const std::string mode = argv[1];
    const size_t count = argc > 2 ? strtoul(argv[2], nullptr, 10) : 10000000;
    const Names names = MakeNames(count);
    if (mode == "velmor")
    {
        return Run<String2IntMap>(
            "velmor", names, [](String2IntMap& m, std::string_view k, int32_t v) { m[k] = v; });
    }
    if (mode == "std")
    {
        return Run<StdMap>("std", names, [](StdMap& m, std::string_view k, int32_t v) {
            m.try_emplace(std::string(k), v);
        });
    }
    fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 1;
}
