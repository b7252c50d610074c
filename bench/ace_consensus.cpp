// The timed consensus and output work of the assembly benchmarks.
//
//   ace_consensus deep <all.ace> <all.qual> <prefix>
//       loads the assembly with its read qualities and writes its deepest contig (most reads)
//       alone: <prefix>.ace (an AS line and the WriteAce block), <prefix>.qual (the quality
//       records of its reads, copied from all.qual), <prefix>.fa and <prefix>.sam (the padded
//       consensus as a reference, '*' written as 'N', and the reads aligned to it) for the peers.
//   ace_consensus vote <prefix>
//       reads <prefix>.ace and <prefix>.qual and times, each on its own: reading the ACE file,
//       attaching the qualities, the consensus vote over every column, the synthetic base
//       segments and the rebuild of a copied contig's consensus.
//   ace_consensus write <all.ace> <out.ace>
//       reads the assembly, then times writing it (an AS line and every contig's WriteAce).
//
// Times go to standard output as "name=seconds" words, with counts that the script checks.
#include "assembly/AceFile.h"
#include "foundation/CLibraryAdditions.h"
#include "foundation/HashContainers.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads an ACE file; the reader's reports go to standard error.
bool ReadAce(AceFile& ace, const std::string& name)
{
    std::ifstream in(name);
    if (!in.good())
    {
        fprintf(stderr, "ace_consensus: cannot open %s\n", name.c_str());
        return false;
    }
    ace.Read(in);
    return true;
}

bool LoadWithQualities(AceFile& ace, const std::string& aceName, const std::string& qualName)
{
    if (!ReadAce(ace, aceName))
    {
        return false;
    }
    ace.BuildReadHash();
    std::ifstream quals(qualName);
    if (!quals.good())
    {
        fprintf(stderr, "ace_consensus: cannot open %s\n", qualName.c_str());
        return false;
    }
    ace.GetReadsQuality(quals);
    return true;
}

// Files are created 0664 less the umask.
bool WriteFile(const std::string& name, const std::string& text)
{
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0)
    {
        fprintf(stderr, "ace_consensus: cannot create %s\n", name.c_str());
        return false;
    }
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
        {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

// The reads of the contig aligned to its padded consensus: a pad in a read is a deletion, the
// bases before column 1 or past the consensus end are soft-clipped.
std::string SamOf(const Contig& c)
{
    const int length = static_cast<int>(c.mBases.size());
    std::string sam =
        "@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:" + c.mName + "\tLN:" + itoa(length) + "\n";
    for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
    {
        const Sequence& read = c.mReads.mSeqs[i];
        const std::vector<int>* quals =
            i < c.mReadQualities.mQuals.size() ? &c.mReadQualities.mQuals[i].mValues : nullptr;
        std::string seq, qual;
        std::vector<std::pair<char, int>> ops;
        int pos = 0;
        auto push = [&](char o) {
            if (ops.empty() || ops.back().first != o)
            {
                ops.emplace_back(o, 0);
            }
            ++ops.back().second;
        };
        for (size_t r = 0; r < read.mBases.size(); ++r)
        {
            const int column = c.mAlignStart[i] - 1 + static_cast<int>(r);
            const char ch = read.mBases[r];
            const bool inside = column >= 0 && column < length;
            if (ch == '*')
            {
                if (inside && pos > 0)
                {
                    push('D');
                }
                continue;
            }
            seq += ch;
            const int q = quals && r < quals->size() ? (*quals)[r] : 0;
            qual += static_cast<char>(33 + std::min(std::max(q, 0), 93));
            if (inside)
            {
                if (pos == 0)
                {
                    pos = column + 1;
                }
                push('M');
            }
            else
            {
                push('S');
            }
        }
        if (pos == 0)
        {
            continue;
        }
        // Pads right before the clipped tail, or at the end, are no deletion in SAM.
        std::string cigar;
        for (size_t k = 0; k < ops.size(); ++k)
        {
            if (ops[k].first == 'D' && (k + 1 == ops.size() || ops[k + 1].first == 'S'))
            {
                continue;
            }
            cigar += itoa(ops[k].second) + ops[k].first;
        }
        sam += read.mName + "\t" + (c.mAlignDir[i] == 'C' ? "16" : "0") + "\t" + c.mName + "\t" +
               itoa(pos) + "\t60\t" + cigar + "\t*\t0\t0\t" + seq + "\t" + qual + "\n";
    }
    return sam;
}

int Deep(const std::string& aceName, const std::string& qualName, const std::string& prefix)
{
    AceFile ace;
    if (!LoadWithQualities(ace, aceName, qualName))
    {
        return 1;
    }
    size_t deepest = 0;
    for (size_t c = 1; c < ace.mContigs.size(); ++c)
    {
        if (ace.mContigs[c].mReads.mSeqs.size() > ace.mContigs[deepest].mReads.mSeqs.size())
        {
            deepest = c;
        }
    }
    Contig& c = ace.mContigs[deepest];
    std::ostringstream block;
    block << "AS 1 " << c.mReads.mSeqs.size() << "\n";
    c.WriteAce(block);
    std::string fasta = ">" + c.mName + "\n";
    for (size_t p = 0; p < c.mBases.size(); p += 60)
    {
        for (size_t k = p; k < p + 60 && k < c.mBases.size(); ++k)
        {
            fasta += c.mBases[k] == '*' ? 'N' : c.mBases[k];
        }
        fasta += "\n";
    }

    // The quality records of the contig's reads, as they stand in the assembly's file.
    StringSet names;
    for (const Sequence& read : c.mReads.mSeqs)
    {
        names.insert(read.mName);
    }
    std::ifstream in(qualName);
    std::string quals, line;
    bool keep = false;
    while (std::getline(in, line))
    {
        if (!line.empty() && line[0] == '>')
        {
            const size_t end = line.find_first_of(" \t", 1);
            keep = names.contains(line.substr(1, end == std::string::npos ? end : end - 1));
        }
        if (keep)
        {
            quals += line;
            quals += '\n';
        }
    }
    if (!WriteFile(prefix + ".ace", block.str()) || !WriteFile(prefix + ".qual", quals) ||
        !WriteFile(prefix + ".fa", fasta) || !WriteFile(prefix + ".sam", SamOf(c)))
    {
        return 1;
    }
    printf("contig=%s length=%zu reads=%zu\n", c.mName.c_str(), c.mBases.size(),
           c.mReads.mSeqs.size());
    return 0;
}

int Vote(const std::string& prefix)
{
    AceFile ace;
    auto t0 = std::chrono::steady_clock::now();
    if (!ReadAce(ace, prefix + ".ace") || ace.mContigs.size() != 1)
    {
        return 1;
    }
    const double read = Seconds(t0);
    ace.BuildReadHash();
    t0 = std::chrono::steady_clock::now();
    std::ifstream quals(prefix + ".qual");
    ace.GetReadsQuality(quals);
    const double attach = Seconds(t0);

    Contig& c = ace.mContigs[0];
    const std::vector<char> original = c.mBases;
    Contig copy = c;
    t0 = std::chrono::steady_clock::now();
    c.ComputeConsensus(0, -1);
    const double vote = Seconds(t0);
    size_t same = 0;
    for (size_t p = 0; p < original.size(); ++p)
    {
        same += original[p] == c.mBases[p];
    }
    t0 = std::chrono::steady_clock::now();
    c.ComputeSyntheticBS();
    const double segments = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    copy.CreateConsensusForCopy();
    const double rebuild = Seconds(t0);
    printf("read=%.3f attach=%.3f consensus=%.3f syntheticbs=%.3f copyrebuild=%.3f "
           "columns=%zu agree=%.4f segments=%zu\n",
           read, attach, vote, segments, rebuild, original.size(),
           original.empty() ? 1.0
                            : static_cast<double>(same) / static_cast<double>(original.size()),
           c.mBaseSegments.size());
    return 0;
}

int Write(const std::string& aceName, const std::string& outName)
{
    AceFile ace;
    if (!ReadAce(ace, aceName))
    {
        return 1;
    }
    const int fd = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0)
    {
        fprintf(stderr, "ace_consensus: cannot create %s\n", outName.c_str());
        return 1;
    }
    close(fd);
    const auto t0 = std::chrono::steady_clock::now();
    {
        std::ofstream out(outName, std::ios::binary | std::ios::trunc);
        out << "AS " << ace.mContigs.size() << " " << ace.mNumReads << "\n";
        for (Contig& c : ace.mContigs)
        {
            c.WriteAce(out);
        }
    }
    const double seconds = Seconds(t0);
    uint64_t reads = 0;
    for (const Contig& c : ace.mContigs)
    {
        reads += c.mReads.mSeqs.size();
    }
    printf("write=%.3f contigs=%zu reads=%llu\n", seconds, ace.mContigs.size(),
           static_cast<unsigned long long>(reads));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "deep" && argc == 5)
    {
        return Deep(argv[2], argv[3], argv[4]);
    }
    if (mode == "vote" && argc == 3)
    {
        return Vote(argv[2]);
    }
    if (mode == "write" && argc == 4)
    {
        return Write(argv[2], argv[3]);
    }
    fprintf(stderr, "usage: ace_consensus deep <all.ace> <all.qual> <prefix>\n"
                    "       ace_consensus vote <prefix>\n"
                    "       ace_consensus write <all.ace> <out.ace>\n");
    return 1;
}
