// Whole-program cases of velmor-oligotally: arguments and input against the exact output.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using oligotally_test::maskSeconds;
using oligotally_test::runOligotally;
using oligotally_test::RunOptions;

// One row of a whole-program case: the command-line arguments, the exact bytes fed on standard
// input, the exact standard output and standard error expected, and the exit status; expectCase
// runs the program once per row and compares all three.
struct Case
{
    // Shown by SCOPED_TRACE in expectCase, so a failing comparison names its row.
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out; // seconds masked as '#'
    std::string err; // seconds masked as '#'
    int status;
};

// 65536 records of one 8-base word each, every 8-mer once in code order.
std::string allEightMers()
{
    // Grows to 65536 records of ">\n", eight bases and '\n', so the run has 65536 headers and one
    // word per record.
    std::string text;
    // 65536 is 4 to the 8th, so every 8-base word appears exactly once.
    for (int word = 0; word < 65536; ++word)
    {
        // An empty header line puts each word in its own record, so no word spans two records.
        text += ">\n";
        // Takes two bits per base from the high pair down, A, C, G, T for 0 to 3; word 27 (binary
        // 00 00 00 00 00 01 10 11) gives AAAAACGT.
        for (int base = 7; base >= 0; --base)
        {
            text += "ACGT"[(word >> (2 * base)) & 3];
        }
        text += '\n';
    }
    return text;
}

// The first line of standard error for every command line that is refused; the refused lambda puts
// it before the reason.
const std::string kUsage = "Usage: velmor-oligotally k size slices slice mincount\n";
// Used after the "velmor-oligotally: " prefix, both by the refused lambda and by the case that
// puts a gzip file behind six arguments.
const char* const kTooMany = "too many arguments; the reads come on standard input: "
                             "velmor-oligotally k size slices slice mincount < reads.fa";
// The whole of standard error for gzip input: no usage line, since the command line itself was
// accepted.
const std::string kGzipRefused =
    "velmor-oligotally: standard input is gzip-compressed; feed it decompressed: zcat reads.fa.gz "
    "| velmor-oligotally k size slices slice mincount\n";
// A compressed stream of the named kind, fed as the message says.
std::string compressedRefused(const std::string& kind, const std::string& command,
                              const std::string& suffix)
{
    // Builds the message the same way for each format; kind "xz", command "xzcat" and suffix ".xz"
    // give "standard input is xz-compressed; feed it decompressed: xzcat reads.fa.xz |
    // velmor-oligotally k size slices slice mincount".
    return "velmor-oligotally: standard input is " + kind +
           "-compressed; feed it decompressed: " + command + " reads.fa" + suffix +
           " | velmor-oligotally k size slices slice mincount\n";
}
// Compared exactly, so the wording here must match what the program prints for each format,
// including the trailing newline.
const std::string kBzip2Refused = compressedRefused("bzip2", "bzcat", ".bz2");
const std::string kXzRefused = compressedRefused("xz", "xzcat", ".xz");
const std::string kZstdRefused = compressedRefused("zstd", "zstdcat", ".zst");
// The program names both the byte-order mark as its reason and the conversion back to UTF-8.
const std::string kUtf16Refused =
    "velmor-oligotally: standard input is UTF-16 text (it starts with a byte-order mark); feed it "
    "as UTF-8: iconv -f UTF-16 -t UTF-8 reads.fa | velmor-oligotally k size slices slice "
    "mincount\n";
// The message carries a ready awk command that keeps the first and second line of each four-line
// FASTQ record and turns '@' into '>'.
const std::string kFastqRefused =
    "velmor-oligotally: standard input is FASTQ (it starts with '@'); feed it as FASTA: awk 'NR % "
    "4 == 1 { print \">\" substr($0, 2) } NR % 4 == 2' reads.fq | velmor-oligotally k size slices "
    "slice mincount\n";

// Cases that count and report, all run with default options; the arguments are k, table size,
// slices, slice and mincount, echoed on the first output line.
std::vector<Case> counterCases()
{
    // In these reports the read total is one more than the number of '>' headers (empty input
    // gives 1, one header gives 2), words print in lower case as the canonical of the word and its
    // reverse complement, counts pad to four columns and stop at 65535, bin 0 counts the empty
    // slots so the bins add up to the table size (96 plus 5 is 101), and a full table ends with
    // status 1 and no report.
    return {
        {"EmptyInput",
         {"4", "101", "0", "0", "1"},
         "",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 1\tmers: 0\tslicemers: 0\tdistinct: 0\tseconds: #\n"
         "Nmer abundance bins:\n"
         "0\t101\n",
         "\n",
         0},
        {"TextBeforeFirstHeaderIsOneRead",
         {"4", "101", "0", "0", "1"},
         "ACGTTGCA",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 1\tmers: 5\tslicemers: 5\tdistinct: 5\tseconds: #\n"
         "aacg\t   1\n"
         "tgca\t   1\n"
         "acgt\t   1\n"
         "gcaa\t   1\n"
         "caac\t   1\n"
         "Nmer abundance bins:\n"
         "0\t96\n"
         "1\t5\n",
         "\n",
         0},
        {"WordsSpanLineBreaksSpacesTabsAndPads",
         {"4", "101", "0", "0", "1"},
         ">r\n"
         "AC\n"
         "G T\t*A\n",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 2\tmers: 2\tslicemers: 2\tdistinct: 2\tseconds: #\n"
         "cgta\t   1\n"
         "acgt\t   1\n"
         "Nmer abundance bins:\n"
         "0\t99\n"
         "1\t2\n",
         "\n",
         0},
        // Words go on across CR LF line ends as across LF ones; a '>' after one starts a header.
        {"CarriageReturnLineEndsAreLineEnds",
         {"4", "101", "0", "0", "1"},
         ">r1\r\n"
         "ACGTA\r\n"
         "CGTA\r\n"
         ">r2\r\n"
         "AC\r\n"
         "GT\r\n",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 3\tmers: 7\tslicemers: 7\tdistinct: 3\tseconds: #\n"
         "cgta\t   3\n"
         "acgt\t   3\n"
         "gtac\t   1\n"
         "Nmer abundance bins:\n"
         "0\t98\n"
         "1\t1\n"
         "3\t2\n",
         "\n",
         0},
        {"HeaderStartsMidLineAndEndsAtNewline",
         {"4", "101", "0", "0", "1"},
         ">r1 x>y\n"
         "AAAC>TTT\n"
         "GTTT\n"
         "AC>\n"
         "GT\n",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 4\tmers: 4\tslicemers: 4\tdistinct: 3\tseconds: #\n"
         "aaac\t   2\n"
         "gtaa\t   1\n"
         "taaa\t   1\n"
         "Nmer abundance bins:\n"
         "0\t98\n"
         "1\t2\n"
         "2\t1\n",
         "\n",
         0},
        {"WordLengthOne",
         {"1", "101", "0", "0", "1"},
         "ACGTNacgt",
         "Arguments processed: Oligo len: 1, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 1\tmers: 8\tslicemers: 8\tdistinct: 2\tseconds: #\n"
         "a\t   4\n"
         "c\t   4\n"
         "Nmer abundance bins:\n"
         "0\t99\n"
         "4\t2\n",
         "\n",
         0},
        {"WordLengthThirtyTwo",
         {"32", "101", "0", "0", "1"},
         ">r\n"
         "CTAAAGACAATTACATAACA\n"
         "TACACGTCAGCACT\n",
         "Arguments processed: Oligo len: 32, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 2\tmers: 3\tslicemers: 3\tdistinct: 3\tseconds: #\n"
         "ctaaagacaattacataacatacacgtcagca\t   1\n"
         "gtgctgacgtgtatgttatgtaattgtcttta\t   1\n"
         "aaagacaattacataacatacacgtcagcact\t   1\n"
         "Nmer abundance bins:\n"
         "0\t98\n"
         "1\t3\n",
         "\n",
         0},
        {"CaseAndReverseComplementAreOneWord",
         {"4", "101", "0", "0", "1"},
         ">a\n"
         "AAAA\n"
         ">b\n"
         "tttt\n"
         ">c\n"
         "AcGt\n"
         ">d\n"
         "acgT\n",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 5\tmers: 4\tslicemers: 4\tdistinct: 2\tseconds: #\n"
         "aaaa\t   2\n"
         "acgt\t   2\n"
         "Nmer abundance bins:\n"
         "0\t99\n"
         "2\t2\n",
         "\n",
         0},
        {"CountsSaturateAndWideCountsKeepTheirWidth",
         {"4", "1009", "0", "0", "2"},
         std::string(70003, 'A') + "N" + std::string(12347, 'C') + "NACGTANGGTTNAACC\n",
         "Arguments processed: Oligo len: 4, Hash size: 1009, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 2\n"
         "Total reads: 1\tmers: 82348\tslicemers: 82348\tdistinct: 5\tseconds: #\n"
         "aaaa\t65535\n"
         "aacc\t   2\n"
         "cccc\t12344\n"
         "Nmer abundance bins:\n"
         "0\t1004\n"
         "1\t2\n"
         "2\t1\n"
         "12344\t1\n"
         "65535\t1\n",
         "\n",
         0},
        {"MincountZeroListsNoWords",
         {"4", "101", "0", "0", "0"},
         ">r\n"
         "ACGTACGGTTCA\n",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 0\n"
         "Total reads: 2\tmers: 9\tslicemers: 9\tdistinct: 8\tseconds: #\n"
         "Nmer abundance bins:\n"
         "0\t93\n"
         "1\t7\n"
         "2\t1\n",
         "\n",
         0},
        {"MincountTwoListsRepeatedWords",
         {"4", "101", "0", "0", "2"},
         ">r\n"
         "ACGTACGGTTCAACGT\n"
         ">s\n"
         "GGTTCAC\n",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 2\n"
         "Total reads: 3\tmers: 17\tslicemers: 17\tdistinct: 12\tseconds: #\n"
         "aacc\t   2\n"
         "cgta\t   2\n"
         "acgt\t   2\n"
         "gaac\t   2\n"
         "tgaa\t   2\n"
         "Nmer abundance bins:\n"
         "0\t89\n"
         "1\t7\n"
         "2\t5\n",
         "\n",
         0},
        {"FourSlicesKeepResidueOne",
         {"4", "101", "4", "1", "1"},
         ">r\n"
         "ACGTACGGTTCAACGTTGCATTAGGCA\n",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 4, Hash slice: 1\tMin "
         "count reported: 1\n"
         "Total reads: 2\tmers: 24\tslicemers: 7\tdistinct: 6\tseconds: #\n"
         "aacc\t   1\n"
         "gaac\t   1\n"
         "aggc\t   1\n"
         "atgc\t   1\n"
         "caac\t   2\n"
         "gtac\t   1\n"
         "Nmer abundance bins:\n"
         "0\t95\n"
         "1\t5\n"
         "2\t1\n",
         "\n",
         0},
        {"SliceAtOrAboveSlicesCountsNothing",
         {"4", "101", "4", "4", "1"},
         ">r\n"
         "ACGTACGGTTCAACGTTGCATTAGGCA\n",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 4, Hash slice: 4\tMin "
         "count reported: 1\n"
         "Total reads: 2\tmers: 24\tslicemers: 0\tdistinct: 0\tseconds: #\n"
         "Nmer abundance bins:\n"
         "0\t101\n",
         "\n",
         0},
        {"ThirteenSlicesUseElevenStepsWithOneForThirteen",
         {"5", "32", "13", "0", "1"},
         ">r\n"
         "GCCAGATCGGGAAGAGTTGCAACCCATGAACGGAAGTAAT\n",
         "Arguments processed: Oligo len: 5, Hash size: 32, Hash slices: 13, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 2\tmers: 36\tslicemers: 6\tdistinct: 6\tseconds: #\n"
         "cggaa\t   1\n"
         "gaaga\t   1\n"
         "acgga\t   1\n"
         "atggg\t   1\n"
         "catga\t   1\n"
         "aacgg\t   1\n"
         "Nmer abundance bins:\n"
         "0\t26\n"
         "1\t6\n",
         "\n",
         0},
        {"TwoSlicesUseStepOneForTwo",
         {"5", "42", "2", "0", "1"},
         ">r\n"
         "TTGGTATTGCATTTTGTTCTTGCGCTTACGCTGGATGTAGGACGACCATGGGGGGTGCCG\n",
         "Arguments processed: Oligo len: 5, Hash size: 42, Hash slices: 2, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 2\tmers: 56\tslicemers: 31\tdistinct: 30\tseconds: #\n"
         "cagcg\t   1\n"
         "atcca\t   1\n"
         "caaaa\t   1\n"
         "gctta\t   1\n"
         "aagaa\t   1\n"
         "cccca\t   1\n"
         "tagga\t   1\n"
         "cgcaa\t   1\n"
         "gaaca\t   1\n"
         "aaatg\t   1\n"
         "caata\t   1\n"
         "atgca\t   1\n"
         "cgtaa\t   1\n"
         "catgg\t   2\n"
         "ctaca\t   1\n"
         "acaaa\t   1\n"
         "aacaa\t   1\n"
         "gcgca\t   1\n"
         "atggg\t   1\n"
         "ctgga\t   1\n"
         "gacca\t   1\n"
         "tgcaa\t   1\n"
         "atgta\t   1\n"
         "tacca\t   1\n"
         "cggca\t   1\n"
         "caaga\t   1\n"
         "gcgta\t   1\n"
         "aagcg\t   1\n"
         "accaa\t   1\n"
         "gacga\t   1\n"
         "Nmer abundance bins:\n"
         "0\t12\n"
         "1\t29\n"
         "2\t1\n",
         "\n",
         0},
        {"ProbeWrapsPastTheEnd",
         {"4", "43", "0", "0", "1"},
         ">r\n"
         "AGGTAAACCAGGTC\n",
         "Arguments processed: Oligo len: 4, Hash size: 43, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 2\tmers: 11\tslicemers: 11\tdistinct: 10\tseconds: #\n"
         "ggta\t   1\n"
         "aaac\t   1\n"
         "gtaa\t   1\n"
         "aacc\t   1\n"
         "ccag\t   1\n"
         "gacc\t   1\n"
         "taaa\t   1\n"
         "acct\t   2\n"
         "cagg\t   1\n"
         "acca\t   1\n"
         "Nmer abundance bins:\n"
         "0\t33\n"
         "1\t9\n"
         "2\t1\n",
         "\n",
         0},
        {"FullPrimeTableStopsAtTheFirstNewWord",
         {"5", "43", "0", "0", "1"},
         ">r\n"
         "TCTCCGCCCCCTTATAAAAGCTGTTGCACCTAGCCAAGTTCAACGGCAGCTGCAATGGAAATAGGCAATGACGGATATATATTAAAAAG"
         "TGTTTTAAGATACATTGAGGCCCGTTCGTGC\n",
         "Arguments processed: Oligo len: 5, Hash size: 43, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n",
         "\n"
         "Full hash on word ctgcc, probe 12, insertion 43\n",
         1},
        {"EvenTableFillsOneCycleEarly",
         {"5", "42", "0", "0", "1"},
         ">r\n"
         "CGGGAGTGTGTGCTCAGGAGTTCGTCCCATGACACGATAG\n",
         "Arguments processed: Oligo len: 5, Hash size: 42, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n",
         "\n"
         "Full hash on word tgaca, probe 18, insertion 27\n",
         1},
        {"ProgressLineAtRecord65536",
         {"8", "65537", "0", "0", "0"},
         allEightMers(),
         "Arguments processed: Oligo len: 8, Hash size: 65537, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 0\n"
         "Total reads: 65537\tmers: 65536\tslicemers: 65536\tdistinct: 32896\tseconds: #\n"
         "Nmer abundance bins:\n"
         "0\t32641\n"
         "1\t256\n"
         "2\t32640\n",
         "\r65536 reads, 65535 mers, 65535 mers in slice, 32896 distinct in hash (50 percent), # "
         "seconds.\n",
         0},
        {"ProgressLineOfAnEmptySliceShowsZeroPercent",
         {"8", "65537", "4", "9", "0"},
         allEightMers(),
         "Arguments processed: Oligo len: 8, Hash size: 65537, Hash slices: 4, Hash slice: 9\tMin "
         "count reported: 0\n"
         "Total reads: 65537\tmers: 65536\tslicemers: 0\tdistinct: 0\tseconds: #\n"
         "Nmer abundance bins:\n"
         "0\t65537\n",
         "\r65536 reads, 65535 mers, 0 mers in slice, 0 distinct in hash (0 percent), # seconds.\n",
         0},
        {"SignedSixteenBitFieldsEchoSignedAndCountUnsigned",
         {"4", "101", "0", "0", "-1"},
         std::string(65540, 'A') + "\n",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: -1\n"
         "Total reads: 1\tmers: 65537\tslicemers: 65537\tdistinct: 1\tseconds: #\n"
         "aaaa\t65535\n"
         "Nmer abundance bins:\n"
         "0\t100\n"
         "65535\t1\n",
         "\n",
         0},
        {"LenientNumbersAreAccepted",
         {" +4", "101d", "0x", "00", "1"},
         "ACGTTGCA",
         "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
         "count reported: 1\n"
         "Total reads: 1\tmers: 5\tslicemers: 5\tdistinct: 5\tseconds: #\n"
         "aacg\t   1\n"
         "tgca\t   1\n"
         "acgt\t   1\n"
         "gcaa\t   1\n"
         "caac\t   1\n"
         "Nmer abundance bins:\n"
         "0\t96\n"
         "1\t5\n",
         "\n",
         0},
        {"ThirteenSlicesAcceptThirtyTwoSlots",
         {"4", "32", "13", "0", "0"},
         "",
         "Arguments processed: Oligo len: 4, Hash size: 32, Hash slices: 13, Hash slice: 0\tMin "
         "count reported: 0\n"
         "Total reads: 1\tmers: 0\tslicemers: 0\tdistinct: 0\tseconds: #\n"
         "Nmer abundance bins:\n"
         "0\t32\n",
         "\n",
         0},
        {"FortyOneSlicesAcceptThirtyEightSlots",
         {"4", "38", "41", "0", "0"},
         "",
         "Arguments processed: Oligo len: 4, Hash size: 38, Hash slices: 41, Hash slice: 0\tMin "
         "count reported: 0\n"
         "Total reads: 1\tmers: 0\tslicemers: 0\tdistinct: 0\tseconds: #\n"
         "Nmer abundance bins:\n"
         "0\t38\n",
         "\n",
         0},
    };
}

// Command lines the program refuses before it reads any input, each with the usage line and one
// reason.
std::vector<Case> refusedCases()
{
    // Feeds the same "ACGT\n" to every refused case; the input never matters, since the command
    // line is judged first and nothing is written to standard output.
    auto refused = [](const char* name, std::vector<std::string> args, const char* reason) {
        // Expects an empty standard output, the usage line, the prefixed reason on standard error,
        // and status 1.
        return Case{
            name, std::move(args), "ACGT\n", "", kUsage + "velmor-oligotally: " + reason + "\n", 1};
    };
    // The table size must exceed the largest probe step in use: 41 with no slicing, 31 with 13
    // slices and 37 with 41 slices, so sizes of exactly that step are refused.
    return {
        refused("NoArguments", {}, "five arguments are required"),
        refused("FourArguments", {"4", "101", "0", "0"}, "five arguments are required"),
        // A FASTA file named after the five would be left unread.
        refused("SixArguments", {"21", "3001", "0", "0", "2", "reads.fa"}, kTooMany),
        refused("SevenArguments", {"21", "3001", "0", "0", "2", "a.fa", "b.fa"}, kTooMany),
        refused("TooManyArgumentsJudgedBeforeTheirNumbers",
                {"reads.fa", "21", "3001", "0", "0", "2"}, kTooMany),
        refused("WordLengthWithoutNumber", {"abc", "101", "0", "0", "1"},
                "the word length 'abc' holds no number"),
        refused("EmptySlices", {"4", "101", "", "0", "1"}, "the slices '' holds no number"),
        refused("SignWithoutDigits", {"4", "101", "0", "0", "-"},
                "the mincount '-' holds no number"),
        refused("WordLengthZero", {"0", "101", "0", "0", "1"}, "word length 0 is outside 1 to 32"),
        refused("WordLengthThirtyThree", {"33", "101", "0", "0", "1"},
                "word length 33 is outside 1 to 32"),
        refused("WordLengthJudgedBeforeSixteenBits", {"65540", "101", "0", "0", "1"},
                "word length 65540 is outside 1 to 32"),
        refused("NegativeWordLength", {"-4", "101", "0", "0", "1"},
                "word length -4 is outside 1 to 32"),
        refused("NegativeTableSize", {"4", "-5", "0", "0", "1"}, "table size -5 is negative"),
        refused("TableSizeZero", {"4", "0", "0", "0", "1"},
                "table size 0 does not exceed the largest probe step 41"),
        refused("TableSizeOfTheLargestStep", {"4", "41", "0", "0", "1"},
                "table size 41 does not exceed the largest probe step 41"),
        refused("TableSizeOfTheLargestStepWithThirteenSlices", {"4", "31", "13", "0", "1"},
                "table size 31 does not exceed the largest probe step 31"),
        refused("TableSizeOfTheLargestStepWithFortyOneSlices", {"4", "37", "41", "0", "1"},
                "table size 37 does not exceed the largest probe step 37"),
        // Values that their fields cannot hold are refused, not cut to their low bits.
        refused("TableSizeBeyond32Bits", {"4", "2147483648", "0", "0", "1"},
                "table size 2147483648 is above 2147483647"),
        refused("SlicesBeyond16Bits", {"4", "101", "70000", "0", "1"},
                "slices 70000 is outside -32768 to 65535"),
        refused("SliceBeyond16Bits", {"4", "101", "3", "65536", "1"},
                "slice 65536 is outside -32768 to 65535"),
        refused("MincountBelow16Bits", {"4", "101", "0", "0", "-32769"},
                "mincount -32769 is outside -32768 to 65535"),
        refused("MincountFarBeyond32Bits", {"4", "101", "0", "0", "99999999999999999999"},
                "mincount 99999999999999999999 is outside -32768 to 65535"),
    };
}

// What the first bytes of standard input decide: input that would give a wrong report with
// status 0 is refused before anything is written, everything else is counted as it comes.
std::vector<Case> inputHeadCases()
{
    // The same command line for every head case, so only the input bytes differ between rows.
    const std::vector<std::string> args = {"4", "101", "0", "0", "1"};
    // The argument echo that each counted run writes first; refused input leaves standard output
    // empty, so this line is written only after the head of the input is judged.
    const std::string start = "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, "
                              "Hash slice: 0\tMin count reported: 1\n";
    // ">r\nACGT\n" as gzip -n writes it.
    const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xb3\x2b\xe2\x72\x74\x76"
                           "\x0f\xe1\x02\x00\x63\x10\xec\x88\x08\x00\x00\x00",
                           28);
    // The report tail for input that yields no word: one read, nothing counted, and all 101 slots
    // in bin 0.
    const std::string noWord = "Total reads: 1\tmers: 0\tslicemers: 0\tdistinct: 0\tseconds: #\n"
                               "Nmer abundance bins:\n"
                               "0\t101\n";
    // The one word ACGT, in a report of the given read total.
    auto oneWord = [&](int reads) {
        // Only the read total varies: "ACGT\n" alone gives 1 read, and a header before it gives 2.
        return start + "Total reads: " + std::to_string(reads) +
               "\tmers: 1\tslicemers: 1\tdistinct: 1\tseconds: #\n"
               "acgt\t   1\n"
               "Nmer abundance bins:\n"
               "0\t100\n"
               "1\t1\n";
    };
    // The magic bytes of each format, and the head of a stream that bzip2, xz and zstd write.
    const std::string xz("\xfd\x37\x7a\x58\x5a\x00", 6);
    // Four bytes, matched only in full: three of them alone are counted as text.
    const std::string zstd("\x28\xb5\x2f\xfd", 4);
    // A full stream head; the case "BZh1" shows that the magic and a level digit from 1 are enough
    // to be refused.
    const std::string bzip2Stream = "BZh91AY&SY\x8b\x1e\x0e\x27";
    // The xz magic followed by more stream bytes, so the refusal does not depend on where the
    // stream ends.
    const std::string xzStream = xz + std::string("\x00\x04\xe6\xd6\xb4\x46\x02\x00", 8);
    // The zstd magic followed by the rest of a frame whose payload is the readable ">r\nACGT\n".
    const std::string zstdStream = zstd + std::string("\x24\x08\x41\x00\x00>r\nACGT\n", 13);
    // Each character of ">r\nACGT\n" followed by a zero byte, 16 bytes, as little-endian UTF-16
    // lays it out behind its byte-order mark.
    const std::string utf16Little(">\0r\0\n\0A\0C\0G\0T\0\n\0", 16);
    // The same text with the zero byte before each character, as big-endian UTF-16 lays it out.
    const std::string utf16Big("\0>\0r\0\n\0A\0C\0G\0T\0\n", 16);
    // A refused row has empty output, one message on standard error with no usage line, and status
    // 1; a counted row ends standard error with the single "\n" of a normal run and exits 0.
    return {
        {"Gzip", args, gzip, "", kGzipRefused, 1},
        {"Bzip2", args, bzip2Stream, "", kBzip2Refused, 1},
        {"Bzip2MagicAloneOfLevelOne", args, "BZh1", "", kBzip2Refused, 1},
        {"Xz", args, xzStream, "", kXzRefused, 1},
        {"XzMagicAlone", args, xz, "", kXzRefused, 1},
        {"Zstd", args, zstdStream, "", kZstdRefused, 1},
        {"ZstdMagicAlone", args, zstd, "", kZstdRefused, 1},
        {"Utf16LittleEndian", args, "\xff\xfe" + utf16Little, "", kUtf16Refused, 1},
        {"Utf16BigEndian", args, "\xfe\xff" + utf16Big, "", kUtf16Refused, 1},
        {"Utf16ByteOrderMarkAlone", args, "\xff\xfe", "", kUtf16Refused, 1},
        // Text that only begins like one of them is counted as it comes, however short.
        {"BzipLettersWithoutALevelDigit", args, "BZhACGT\n", oneWord(1), "\n", 0},
        {"BzipLettersWithLevelZero", args, "BZh0>r\nACGT\n", oneWord(2), "\n", 0},
        {"BzipLettersAlone", args, "BZh", start + noWord, "\n", 0},
        {"OneLetterOfBzip", args, "B", start + noWord, "\n", 0},
        {"XzMagicWithoutItsLastByte", args, xz.substr(0, 5), start + noWord, "\n", 0},
        {"XzMagicWithAnotherLastByte", args, xz.substr(0, 5) + "\x01" + "ACGT", oneWord(1), "\n",
         0},
        {"ZstdMagicWithoutItsLastByte", args, zstd.substr(0, 3), start + noWord, "\n", 0},
        {"ZstdFirstByteBeforeText", args, "(ACGT\n", oneWord(1), "\n", 0},
        {"LoneByteOrderMarkByte", args, "\xff", start + noWord, "\n", 0},
        {"LoneOtherByteOrderMarkByte", args, "\xfe", start + noWord, "\n", 0},
        {"ByteOrderMarkBytesTwiceTheSame", args,
         "\xff\xff"
         "ACGT",
         oneWord(1), "\n", 0},
        {"GzipMagicAlone", args, "\x1f\x8b", "", kGzipRefused, 1},
        {"LoneGzipFirstByteIsCounted", args, "\x1f", start + noWord, "\n", 0},
        {"GzipFirstByteWithoutItsSecondIsCounted", args,
         "\x1f"
         "ACGT\x8b\n",
         start + "Total reads: 1\tmers: 1\tslicemers: 1\tdistinct: 1\tseconds: #\n"
                 "acgt\t   1\n"
                 "Nmer abundance bins:\n"
                 "0\t100\n"
                 "1\t1\n",
         "\n", 0},
        {"Fastq", args, "@r1\nACGTACGT\n+\nIIIIIIII\n", "", kFastqRefused, 1},
        {"LoneAtSign", args, "@", "", kFastqRefused, 1},
        {"EmptyInput", args, "", start + noWord, "\n", 0},
        {"TextBeforeTheFirstHeaderIsCounted", args, "GATTACA\n>r\nGGGG\n",
         start + "Total reads: 2\tmers: 5\tslicemers: 5\tdistinct: 5\tseconds: #\n"
                 "aatc\t   1\n"
                 "atta\t   1\n"
                 "gtaa\t   1\n"
                 "cccc\t   1\n"
                 "taca\t   1\n"
                 "Nmer abundance bins:\n"
                 "0\t96\n"
                 "1\t5\n",
         "\n", 0},
        {"WordsSpanLineBreaksAndReads", args,
         ">r\n"
         "AC\n"
         "G T\t*A\n",
         start + "Total reads: 2\tmers: 2\tslicemers: 2\tdistinct: 2\tseconds: #\n"
                 "cgta\t   1\n"
                 "acgt\t   1\n"
                 "Nmer abundance bins:\n"
                 "0\t99\n"
                 "1\t2\n",
         "\n", 0},
        // The command line is judged before standard input is read.
        {"TooManyArgumentsBeforeGzip",
         {"4", "101", "0", "0", "1", "reads.fa.gz"},
         gzip,
         "",
         kUsage + "velmor-oligotally: " + kTooMany + "\n",
         1},
        {"WordLengthBeforeFastq",
         {"33", "101", "0", "0", "1"},
         "@r1\nACGT\n+\nIIII\n",
         "",
         kUsage + "velmor-oligotally: word length 33 is outside 1 to 32\n",
         1},
    };
}

// Runs one row and checks output, error and status; the default options are the plain run, and
// JudgesTheHeadOfStandardInput passes the byte-by-byte pipe as well.
void expectCase(const Case& row, const RunOptions& options = RunOptions())
{
    // Active for the rest of this call, so each failing EXPECT below names the row.
    SCOPED_TRACE(row.name);
    oligotally_test::RunResult result = runOligotally(row.args, row.input, options);
    // Seconds vary from run to run; maskSeconds turns them into '#' as in the expected text.
    EXPECT_EQ(maskSeconds(result.out), row.out);
    EXPECT_EQ(maskSeconds(result.err), row.err);
    // The status is checked after both streams so that a wrong exit still shows what was printed.
    EXPECT_EQ(result.status, row.status);
}

// Every counter case must match byte for byte, report order of words included.
TEST(OligoTallyProgram, CountsAndReportsCases)
{
    for (const Case& row : counterCases())
    {
        expectCase(row);
    }
}

// Each refused command line must print the usage line and its reason and write nothing to standard
// output.
TEST(OligoTallyProgram, RefusesUnusableCommandLines)
{
    for (const Case& row : refusedCases())
    {
        expectCase(row);
    }
}

// From a file the first read takes the whole input; from a pipe that hands over one byte a read,
// the program has to read on for the second byte and then count both.
TEST(OligoTallyProgram, JudgesTheHeadOfStandardInput)
{
    // Each head case runs twice, since a magic of two or more bytes may arrive in separate reads.
    for (const Case& row : inputHeadCases())
    {
        // The plain run, where the whole head arrives in the first read.
        expectCase(row);
        // Declared after the plain run, so this label is attached only to the failures of the pipe
        // run below it.
        SCOPED_TRACE("one byte a read through a pipe");
        RunOptions options;
        // Hands the input over one byte per read, so a prefix such as "\x1f" must not be judged
        // until its second byte is read.
        options.bytePipe = true;
        expectCase(row, options);
    }
}

// The files that gzip, bzip2, xz and zstd write and UTF-16 text as iconv writes it, where those
// programs are installed.
TEST(OligoTallyProgram, RefusesWhatTheCompressorsWrite)
{
    // One external program that writes the FASTA file in a refused form, with the message the
    // program must print for it.
    struct Tool
    {
        const char* command; // writes the FASTA in given form to standard output
        // Points at the shared constant, so the expected text stays the same one the head cases
        // use.
        const std::string* refused;
    };
    // bzip2 at level 1 as well as at the default, since the level digit after "BZh" differs
    // between them.
    const Tool tools[] = {
        {"gzip -c", &kGzipRefused},      {"bzip2 -c", &kBzip2Refused},
        {"bzip2 -1 -c", &kBzip2Refused}, {"xz -c", &kXzRefused},
        {"zstd -q -c", &kZstdRefused},   {"iconv -f UTF-8 -t UTF-16", &kUtf16Refused},
    };
    // A scratch folder for the plain FASTA file and for each tool's output.
    oligotally_test::TempDir dir;
    // Two records of plain text; only the form the tools give it decides the outcome.
    const std::filesystem::path fasta = dir.path() / "reads.fa";
    // Overwritten by each tool in turn and read back before the next tool runs.
    const std::filesystem::path packed = dir.path() / "packed";
    {
        // Closed at the end of its block, so the file is complete before any tool reads it.
        std::ofstream out(fasta, std::ios::binary);
        // Valid FASTA, so a refusal can only come from the encoding the tool puts on it.
        out << ">r1\nACGTACGTTGCA\n>r2\nGGGATTACA\n";
    }
    // Tools run in table order; each overwrites the packed file before its result is read.
    for (const Tool& tool : tools)
    {
        // strcspn gives the length up to the first space, so "bzip2 -1 -c" yields "bzip2" and
        // "iconv -f UTF-8 -t UTF-16" yields "iconv".
        std::string program(tool.command, strcspn(tool.command, " "));
        // command -v fails when the program is not found, so a missing tool is skipped rather than
        // failing the test.
        if (system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0)
        {
            // Skipping keeps the test usable on systems that lack some of the tools.
            continue;
        }
        // Labels the failures of this tool with its full command line.
        SCOPED_TRACE(tool.command);
        // The paths are single-quoted for the shell; ASSERT stops the test, since the checks below
        // are meaningless without a packed file.
        ASSERT_EQ(system((std::string(tool.command) + " <'" + fasta.string() + "' >'" +
                          packed.string() + "'")
                             .c_str()),
                  0);
        // The packed bytes are fed exactly as the tool wrote them.
        std::string input = oligotally_test::readFile(packed);
        // The same two runs as the head cases: whole input at once, then one byte per read.
        for (bool bytePipe : {false, true})
        {
            RunOptions options;
            options.bytePipe = bytePipe;
            // Seconds are not masked here, because a refused run prints no timings.
            oligotally_test::RunResult result =
                runOligotally({"4", "101", "0", "0", "1"}, input, options);
            // Nothing at all on standard output, not even the argument echo, since the head is
            // judged before anything is written.
            EXPECT_EQ(result.out, "");
            // The whole of standard error must be the one message, with no leading newline.
            EXPECT_EQ(result.err, *tool.refused);
            // A refused input must fail, so that a pipeline does not take it for an empty report.
            EXPECT_EQ(result.status, 1);
        }
    }
}

// Every byte that is neither a base, a header start nor a skipped byte ends the word: "AAC",
// the byte, "GTT" gives the two words AAC and GTT (one canonical word) and nothing across.
TEST(OligoTallyProgram, EveryOtherByteResetsTheWord)
{
    // AAC and GTT are reverse complements, so the two words give one distinct word, aac, counted
    // 2, and 100 empty slots.
    const std::string expected =
        "Arguments processed: Oligo len: 3, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
        "count reported: 1\n"
        "Total reads: 1\tmers: 2\tslicemers: 2\tdistinct: 1\tseconds: #\n"
        "aac\t   2\n"
        "Nmer abundance bins:\n"
        "0\t100\n"
        "2\t1\n";
    // Tries all 256 byte values, minus the ones that form words, start headers or are skipped.
    for (int byte = 0; byte < 256; ++byte)
    {
        // The string is built from a C string, so it holds no zero byte and byte 0 is tested too;
        // the tab, newline, carriage return, space and '*' in it are the skipped bytes of the next
        // test.
        if (std::string("ACGTacgt>\t\n\r *").find(static_cast<char>(byte)) != std::string::npos)
        {
            continue;
        }
        // The failing byte is shown as its number, since many of them cannot be printed.
        SCOPED_TRACE(byte);
        // With no header the input is a single read, so the total stays 1.
        std::string input = std::string("AAC") + static_cast<char>(byte) + "GTT";
        // Word length 3 over the default options, so only the byte in the middle can change the
        // count.
        oligotally_test::RunResult result = runOligotally({"3", "101", "0", "0", "1"}, input);
        EXPECT_EQ(maskSeconds(result.out), expected);
        // Standard error holds just the newline of a normal run; it carries no seconds to mask.
        EXPECT_EQ(result.err, "\n");
        // Every such byte must leave a normal run with status 0, not a failure.
        EXPECT_EQ(result.status, 0);
    }
}

// The skipped bytes, the carriage return among them, leave the word going: "AAC", the byte,
// "GTT" gives the four words of AACGTT, as without the byte.
TEST(OligoTallyProgram, SkippedBytesContinueTheWord)
{
    // AACGTT gives AAC, ACG, CGT and GTT; GTT folds onto aac and CGT onto acg, so two distinct
    // words counted 2 each.
    const std::string expected =
        "Arguments processed: Oligo len: 3, Hash size: 101, Hash slices: 0, Hash slice: 0\tMin "
        "count reported: 1\n"
        "Total reads: 1\tmers: 4\tslicemers: 4\tdistinct: 2\tseconds: #\n"
        "aac\t   2\n"
        "acg\t   2\n"
        "Nmer abundance bins:\n"
        "0\t99\n"
        "2\t2\n";
    // The five skipped bytes; the literal's terminating zero is not part of the std::string.
    for (char byte : std::string("\t\n\r *"))
    {
        // Traced as a number, since four of the five are whitespace.
        SCOPED_TRACE(static_cast<int>(byte));
        // A newline here is a line end inside the read, not a new record, so the read total stays
        // 1.
        std::string input = std::string("AAC") + byte + "GTT";
        // The same command line as for the other bytes, so the two tests' outputs compare
        // directly.
        oligotally_test::RunResult result = runOligotally({"3", "101", "0", "0", "1"}, input);
        EXPECT_EQ(maskSeconds(result.out), expected);
        EXPECT_EQ(result.err, "\n");
        // Skipped bytes, like the others, leave the run a normal one with status 0.
        EXPECT_EQ(result.status, 0);
    }
}

// A failed read must end with status 1 and a message, not with a report of nothing.
TEST(OligoTallyProgram, ReadErrorIsAFailureNotAnEmptyReport)
{
    // Its folder serves as standard input in place of a file.
    oligotally_test::TempDir dir;
    RunOptions options;
    options.stdinPath = dir.path().string(); // reading a folder fails with EISDIR
    // The input text is ignored here, since the folder takes the place of standard input.
    oligotally_test::RunResult result = runOligotally({"4", "101", "0", "0", "1"}, "", options);
    // The argument echo is written before the input is read, so it stays in the output of the
    // failed run.
    EXPECT_EQ(result.out, "Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: 0, "
                          "Hash slice: 0\tMin count reported: 1\n");
    // The newline that a normal run writes to standard error comes first, then the message with
    // the system's error text.
    EXPECT_EQ(result.err, "\nvelmor-oligotally: cannot read standard input: Is a directory\n");
    EXPECT_EQ(result.status, 1);
}

// A failed write must end with status 1, even after the report is produced.
TEST(OligoTallyProgram, WriteErrorIsAFailure)
{
    // Only the output goes to the full device; the input is the given text.
    RunOptions options;
    // Every write to /dev/full fails with ENOSPC, the system's "No space left on device".
    options.stdoutPath = "/dev/full";
    // Standard output is not checked, since nothing can reach it.
    oligotally_test::RunResult result = runOligotally({"4", "101", "0", "0", "1"}, "ACGT", options);
    // The message follows the usual leading newline on standard error.
    EXPECT_EQ(result.err,
              "\nvelmor-oligotally: cannot write standard output: No space left on device\n");
    EXPECT_EQ(result.status, 1);
}

// A table larger than the process may map must be refused with a message, not end in a crash.
TEST(OligoTallyProgram, TableThatCannotBeAllocatedIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves much address space, so the limit would stop the program before it
    // reaches the table.
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    // Only the address-space limit is set; input and output are plain.
    RunOptions options;
    // Shifting 256 left by 20 gives 268435456 bytes, 256 MiB of address space.
    options.addressLimit = rlim_t{256} << 20;
    // A table of 100000007 slots is expected not to fit under that limit.
    oligotally_test::RunResult result =
        runOligotally({"4", "100000007", "0", "0", "1"}, "ACGT", options);
    // The echo comes before the table is allocated, so it appears even though the run fails.
    EXPECT_EQ(result.out, "Arguments processed: Oligo len: 4, Hash size: 100000007, Hash slices: "
                          "0, Hash slice: 0\tMin count reported: 1\n");
    // Unlike the read and write errors, no newline comes first: the table is refused before any
    // input is read.
    EXPECT_EQ(result.err, "velmor-oligotally: cannot allocate a table of 100000007 slots\n");
    // Status 1, as for every other failure here.
    EXPECT_EQ(result.status, 1);
#endif
}

} // namespace
