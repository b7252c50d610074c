// Seeded generator of ACE assemblies for the assembly benchmarks: a random genome with repeats,
// cut into contigs of varied length and depth (one deep contig of 1.05 Mb at depth about 110),
// Sanger reads tiled over it from both strands as mate pairs, with sequencing errors and pad
// columns.
//
//   ace_gen <prefix> <megabytes> <seed>
//
// writes <prefix>.ace (about the given size), <prefix>.qual (one record per read: ">name", then
// the values of the read's non-pad bases in sequencing order, last first for complemented reads)
// and <prefix>.ace.gz (the same ACE text, gzip level 6). Contigs carry CO, the consensus in lines
// of 50, BQ with leading blanks, AF, BS, then per read RD, its bases, QA and DS (CHROMAT_FILE,
// PHD_FILE, TIME, TEMPLATE, DIRECTION and mostly INSERT_SIZE words; a few reads carry no
// template), with read and contig tags between. Mates may lie in different contigs. The same
// arguments always give the same bytes.
#include "BenchGen.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using benchgen::Random;

const char kBases[] = "ACGT";

// The plain ACE file, its gzip twin and the quality file, written in large blocks.
class Outputs
{
  public:
    explicit Outputs(const std::string& prefix)
    {
        mAce = benchgen::CreateOrExit((prefix + ".ace").c_str());
        mQual = benchgen::CreateOrExit((prefix + ".qual").c_str());
        const std::string gzName = prefix + ".ace.gz";
        mGz = gzopen(gzName.c_str(), "wb6");
        if (!mGz)
        {
            perror(gzName.c_str());
            exit(1);
        }
        gzbuffer(mGz, 1 << 20);
    }
    ~Outputs()
    {
        FlushAce();
        WriteAll(mQual, qual);
        close(mAce);
        close(mQual);
        gzclose(mGz);
    }
    void FlushAce()
    {
        if (!ace.empty() && gzwrite(mGz, ace.data(), static_cast<unsigned>(ace.size())) <= 0)
        {
            fprintf(stderr, "ace_gen: gzip write failed\n");
            exit(1);
        }
        WriteAll(mAce, ace);
    }
    void FlushQual() { WriteAll(mQual, qual); }

    std::string ace;
    std::string qual;
    uint64_t aceBytes = 0;

  private:
    void WriteAll(int fd, std::string& text)
    {
        if (fd == mAce)
        {
            aceBytes += text.size();
        }
        benchgen::WriteAllOrExit(fd, text, "ace_gen: write");
        text.clear();
    }

    int mAce = -1;
    int mQual = -1;
    gzFile mGz = nullptr;
};

void AppendInt(std::string& out, long long v)
{
    char buf[24];
    const int n = snprintf(buf, sizeof buf, "%lld", v);
    out.append(buf, static_cast<size_t>(n));
}

// Appends text in lines of 50 characters, then an empty line.
void AppendWrapped(std::string& out, const std::string& text)
{
    for (size_t i = 0; i < text.size(); i += 50)
    {
        out.append(text, i, 50);
        out += '\n';
    }
    out += '\n';
}

// One contig's place on the genome and its depth.
struct ContigPlan
{
    int64_t start = 0; // genome position of its first base
    int length = 0;
    int depth = 0;
};

// One read as placed on the genome.
struct ReadPlan
{
    int64_t start = 0; // genome position of its leftmost base
    int length = 0;    // bases, without pads
    int templateId = 0;
    bool reverse = false;
    bool hasTemplate = true;
    bool paired = false; // the forward read of a plasmid-sized insert carries INSERT_SIZE:
    int insert = 0;
};

// A genome of the given length: random bases, with copies of a few repeat families (1-2%
// diverged) making up about a tenth of it.
std::string MakeGenome(Random& rng, int64_t length)
{
    std::vector<std::string> repeats;
    for (int i = 0; i < 24; ++i)
    {
        std::string r(static_cast<size_t>(rng.Between(300, 6000)), 'A');
        for (char& c : r)
        {
            c = kBases[rng.Below(4)];
        }
        repeats.push_back(r);
    }
    std::string g;
    g.reserve(static_cast<size_t>(length));
    while (static_cast<int64_t>(g.size()) < length)
    {
        if (rng.Unit() < 0.1)
        {
            const std::string& r = repeats[rng.Below(repeats.size())];
            const double divergence = 0.01 + 0.01 * rng.Unit();
            for (char c : r)
            {
                g += rng.Unit() < divergence ? kBases[rng.Below(4)] : c;
            }
        }
        const int unique = rng.Between(2000, 20000);
        for (int i = 0; i < unique; ++i)
        {
            g += kBases[rng.Below(4)];
        }
    }
    g.resize(static_cast<size_t>(length));
    return g;
}

const char* kTime = "Wed Dec 16 11:31:50 2026";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: ace_gen <prefix> <megabytes> <seed>\n");
        return 1;
    }
    const std::string prefix = argv[1];
    const double target = atof(argv[2]) * 1e6;
    Random rng(strtoull(argv[3], nullptr, 10) * 0x2545F4914F6CDD1DULL + 1);

    // Contig layout: lengths log-normal around 20 kb, depths 4 to 30, a gap of up to 3 kb between
    // contigs; the deep contig comes about a third of the way in. A read costs about 1.3 bytes
    // per base in the ACE file with its lines, a consensus base about 4 with its BQ value.
    std::vector<ContigPlan> contigs;
    const double deepBytes = 1.05e6 * 120 * 1.3;
    double bytes = 0;
    int64_t position = 0;
    bool deepPlaced = false;
    while (bytes < target || !deepPlaced)
    {
        ContigPlan c;
        c.start = position;
        if (!deepPlaced && (bytes >= (target - deepBytes) / 3 || bytes + deepBytes >= target))
        {
            c.length = 1050000;
            c.depth = 120;
            deepPlaced = true;
        }
        else
        {
            c.length =
                std::clamp(static_cast<int>(20000 * std::exp(1.0 * rng.Gauss())), 800, 400000);
            c.depth = rng.Between(4, 30);
        }
        contigs.push_back(c);
        bytes += c.length * (4.0 + 1.3 * c.depth);
        position += c.length + rng.Between(0, 3000);
    }
    const int64_t genomeLength = position + 50000;
    const std::string genome = MakeGenome(rng, genomeLength);

    // Templates start in their contig; the reverse read lands where the insert ends, which may be
    // in another contig or in a gap (then it is not in the assembly).
    std::vector<std::vector<ReadPlan>> reads(contigs.size());
    const auto contigOf = [&](int64_t p) -> int {
        auto it = std::upper_bound(contigs.begin(), contigs.end(), p,
                                   [](int64_t v, const ContigPlan& c) { return v < c.start; });
        if (it == contigs.begin())
        {
            return -1;
        }
        --it;
        return p < it->start + it->length ? static_cast<int>(it - contigs.begin()) : -1;
    };
    int templateCount = 0;
    for (size_t ci = 0; ci < contigs.size(); ++ci)
    {
        const ContigPlan& c = contigs[ci];
        const int64_t templates = int64_t(c.length) * c.depth / (2 * 700);
        for (int64_t t = 0; t < templates; ++t)
        {
            const int id = templateCount++;
            const bool fosmid = rng.Unit() < 0.2;
            const int insert = fosmid ? 40000 + static_cast<int>(3000 * rng.Gauss())
                                      : 3000 + static_cast<int>(300 * rng.Gauss());
            const bool named = rng.Unit() >= 0.03;
            ReadPlan fwd;
            fwd.start = c.start - 300 + static_cast<int64_t>(rng.Below(uint64_t(c.length) + 300));
            fwd.length = std::clamp(static_cast<int>(700 + 150 * rng.Gauss()), 100, 1200);
            fwd.templateId = id;
            fwd.hasTemplate = named;
            fwd.paired = !fosmid;
            fwd.insert = insert;
            if (fwd.start >= 0 && contigOf(std::max(fwd.start, c.start)) == int(ci))
            {
                reads[ci].push_back(fwd);
            }
            ReadPlan rev = fwd;
            rev.reverse = true;
            rev.paired = false;
            rev.length = std::clamp(static_cast<int>(700 + 150 * rng.Gauss()), 100, 1200);
            rev.start = fwd.start + insert - rev.length;
            if (rng.Unit() < 0.9 && rev.start >= 0 && rev.start + rev.length < genomeLength)
            {
                const int home = contigOf(rev.start);
                if (home >= 0)
                {
                    reads[home].push_back(rev);
                }
            }
        }
    }

    size_t totalReads = 0;
    for (auto& list : reads)
    {
        std::sort(list.begin(), list.end(),
                  [](const ReadPlan& a, const ReadPlan& b) { return a.start < b.start; });
        totalReads += list.size();
    }

    Outputs out(prefix);
    out.ace = "AS " + std::to_string(contigs.size()) + " " + std::to_string(totalReads) + "\n\n";

    std::string consensus;
    std::vector<int> columnOf; // padded column (1-based) of each contig base
    std::string bases;
    std::string line;
    std::vector<int> values;
    for (size_t ci = 0; ci < contigs.size(); ++ci)
    {
        const ContigPlan& c = contigs[ci];
        // The padded consensus: about 2% of its columns are pads.
        consensus.clear();
        columnOf.assign(static_cast<size_t>(c.length), 0);
        for (int i = 0; i < c.length; ++i)
        {
            while (rng.Unit() < 0.02)
            {
                consensus += '*';
            }
            consensus += genome[static_cast<size_t>(c.start + i)];
            columnOf[static_cast<size_t>(i)] = static_cast<int>(consensus.size());
        }
        const std::vector<ReadPlan>& list = reads[ci];
        const std::string contigName = "Contig" + std::to_string(ci + 1);

        // Reads in the contig's orientation: bases with errors, pads in the pad columns, bases
        // outside the consensus at the contig's ends.
        struct Placed
        {
            std::string name;
            int startColumn;
            int endColumn;
            std::string bases;
        };
        std::vector<Placed> placed;
        placed.reserve(list.size());
        for (const ReadPlan& r : list)
        {
            bases.clear();
            int64_t g = r.start;
            int startColumn = 0;
            const int64_t contigEnd = c.start + c.length;
            for (int i = 0; i < r.length; ++i, ++g)
            {
                if (g < c.start || g >= contigEnd)
                {
                    bases += kBases[rng.Below(4)];
                    continue;
                }
                const size_t k = static_cast<size_t>(g - c.start);
                if (k > 0)
                {
                    // The pad columns between the previous base and this one.
                    for (int col = columnOf[k - 1] + 1; col < columnOf[k]; ++col)
                    {
                        bases += rng.Unit() < 0.05 ? kBases[rng.Below(4)] : '*';
                    }
                }
                const double e = rng.Unit();
                bases += e < 0.01 ? kBases[rng.Below(4)] : e < 0.015 ? '*' : genome[size_t(g)];
            }
            if (r.start >= c.start)
            {
                startColumn = columnOf[static_cast<size_t>(r.start - c.start)];
            }
            else
            {
                startColumn = 1 - static_cast<int>(c.start - r.start);
            }
            std::string readName = "t";
            AppendInt(readName, r.templateId);
            readName += r.reverse ? ".g1" : ".b1";
            placed.push_back(
                {readName, startColumn, startColumn + static_cast<int>(bases.size()) - 1, bases});
        }

        // Base segments tile the consensus, each from a read that covers its first column.
        std::string segments;
        int segmentCount = 0;
        size_t cover = 0;
        const int columns = static_cast<int>(consensus.size());
        for (int col = 1; col <= columns;)
        {
            while (cover + 1 < placed.size() && placed[cover + 1].startColumn <= col)
            {
                ++cover;
            }
            size_t pick = cover;
            for (size_t back = 0; back < 8 && back <= cover && !placed.empty(); ++back)
            {
                if (placed[cover - back].endColumn >= col)
                {
                    pick = cover - back;
                    break;
                }
            }
            int end = std::min(columns, col + rng.Between(20, 400));
            if (!placed.empty() && placed[pick].endColumn >= col)
            {
                end = std::min(end, placed[pick].endColumn);
            }
            segments += "BS ";
            AppendInt(segments, col);
            segments += ' ';
            AppendInt(segments, end);
            segments += ' ';
            segments += placed.empty() ? contigName : placed[pick].name;
            segments += '\n';
            ++segmentCount;
            col = end + 1;
        }

        std::string& a = out.ace;
        a += "CO " + contigName + " ";
        AppendInt(a, columns);
        a += ' ';
        AppendInt(a, static_cast<long long>(placed.size()));
        a += ' ';
        AppendInt(a, segmentCount);
        a += " U\n";
        AppendWrapped(a, consensus);
        a += "BQ\n";
        int onLine = 0;
        for (char ch : consensus)
        {
            if (ch == '*')
            {
                continue;
            }
            a += ' ';
            AppendInt(a, std::min(90, c.depth * 4 + static_cast<int>(rng.Below(30))));
            if (++onLine == 50)
            {
                a += '\n';
                onLine = 0;
            }
        }
        a += onLine ? "\n\n" : "\n";
        for (size_t i = 0; i < placed.size(); ++i)
        {
            a += "AF " + placed[i].name + (list[i].reverse ? " C " : " U ");
            AppendInt(a, placed[i].startColumn);
            a += '\n';
        }
        a += segments;
        a += '\n';

        for (size_t i = 0; i < placed.size(); ++i)
        {
            const Placed& p = placed[i];
            const ReadPlan& r = list[i];
            const int length = static_cast<int>(p.bases.size());
            a += "RD " + p.name + " ";
            AppendInt(a, length);
            a += " 0 0\n";
            AppendWrapped(a, p.bases);
            const int clip = std::min(30, length / 4);
            a += "QA ";
            AppendInt(a, clip + 1);
            a += ' ';
            AppendInt(a, length - clip);
            a += ' ';
            AppendInt(a, clip + 1);
            a += ' ';
            AppendInt(a, length - clip);
            a += "\nDS CHROMAT_FILE: " + p.name + " PHD_FILE: " + p.name + ".phd.1 TIME: " + kTime;
            if (r.hasTemplate)
            {
                a += " TEMPLATE: t" + std::to_string(r.templateId);
                a += r.reverse ? " DIRECTION: rev" : " DIRECTION: fwd";
                if (r.paired)
                {
                    a += " INSERT_SIZE: 3000";
                }
            }
            a += "\n\n";
            if (i % 500 == 17)
            {
                a += "RT{\n" + p.name + " matchElsewhereHighQual phrap 10 40 " +
                     "040101:000000\n}\n\n";
            }

            // Quality values of the non-pad bases, low at the ends; in sequencing order.
            values.clear();
            for (int k = 0; k < length; ++k)
            {
                if (p.bases[static_cast<size_t>(k)] == '*')
                {
                    continue;
                }
                const bool end = k < clip || k >= length - clip;
                values.push_back(end ? rng.Between(4, 18) : rng.Between(20, 55));
            }
            if (r.reverse)
            {
                std::reverse(values.begin(), values.end());
            }
            std::string& q = out.qual;
            q += '>';
            q += p.name;
            q += '\n';
            for (size_t k = 0; k < values.size(); ++k)
            {
                AppendInt(q, values[k]);
                q += (k + 1) % 50 == 0 || k + 1 == values.size() ? '\n' : ' ';
            }
            if (a.size() > (8u << 20))
            {
                out.FlushAce();
            }
            if (q.size() > (8u << 20))
            {
                out.FlushQual();
            }
        }
        if (ci % 40 == 3)
        {
            a += "CT{\n" + contigName + " repeat consed 1 50 040101:000000\n}\n\n";
        }
    }
    out.ace += "WA{\nphrap_params phrap 040101:000000\nphrap input.fasta.screen -new_ace\n}\n";
    out.FlushAce();
    fprintf(stderr, "ace_gen: %zu contigs, %zu reads, %llu bytes\n", contigs.size(), totalReads,
            static_cast<unsigned long long>(out.aceBytes));
    return 0;
}
