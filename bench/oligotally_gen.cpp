// Seeded FASTA reads for the k-mer benchmark: a random genome with repeats, sampled on both
// strands with substitutions and a few N, one read per record.
//   oligotally_gen SEED GENOME_BASES OUTPUT_BYTES READ_LENGTH ERROR_PER_MILLE > reads.fa
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

uint64_t gState;

uint64_t next()
{
    uint64_t z = (gState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t below(uint64_t n)
{
    return next() % n;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        fputs("usage: oligotally_gen SEED GENOME_BASES OUTPUT_BYTES READ_LENGTH ERROR_PER_MILLE\n",
              stderr);
        return 1;
    }
    gState = strtoull(argv[1], nullptr, 10);
    uint64_t genomeBases = strtoull(argv[2], nullptr, 10);
    uint64_t outputBytes = strtoull(argv[3], nullptr, 10);
    uint64_t readLength = strtoull(argv[4], nullptr, 10);
    uint64_t errorPerMille = strtoull(argv[5], nullptr, 10);
    const char* letters = "ACGT";
    std::string genome(genomeBases, 'A');
    for (char& base : genome)
    {
        base = letters[next() & 3];
    }
    // About a tenth of the genome is copies of earlier stretches of 300 to 5000 bases, each with
    // a few changes, so that some words occur at several loci.
    for (uint64_t copied = 0; copied < genomeBases / 10;)
    {
        uint64_t length = 300 + below(4700);
        if (length * 2 > genomeBases)
        {
            break;
        }
        uint64_t from = below(genomeBases - length);
        uint64_t to = below(genomeBases - length);
        for (uint64_t i = 0; i < length; ++i)
        {
            genome[to + i] = below(100) == 0 ? letters[next() & 3] : genome[from + i];
        }
        copied += length;
    }
    std::vector<char> line(readLength + 1);
    uint64_t written = 0;
    uint64_t number = 0;
    while (written < outputBytes)
    {
        uint64_t length = readLength - readLength / 4 + below(readLength / 4 + 1);
        uint64_t at = below(genomeBases - length);
        bool reverse = next() & 1;
        for (uint64_t i = 0; i < length; ++i)
        {
            char base = reverse ? genome[at + length - 1 - i] : genome[at + i];
            if (reverse)
            {
                base = base == 'A' ? 'T' : base == 'C' ? 'G' : base == 'G' ? 'C' : 'A';
            }
            uint64_t roll = below(100000);
            if (roll < errorPerMille * 100)
            {
                base = letters[next() & 3];
            }
            else if (roll >= 99995)
            {
                base = 'N';
            }
            line[i] = base;
        }
        line[length] = '\n';
        written +=
            static_cast<uint64_t>(printf(">r%llu\n", static_cast<unsigned long long>(number++)));
        written += fwrite(line.data(), 1, length + 1, stdout);
    }
    return 0;
}
