// Loading an assembly from files: plain and gzip twins, the progress texts of each form, missing
// and unreadable files, and the choice of the newest ACE file.
#include "assembly/AceFile.h"
#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Succeeds when part occurs anywhere in text; on failure it quotes both strings, so the whole text
// shows in the test output.
testing::AssertionResult Holds(const std::string& text, const std::string& part)
{
    if (text.find(part) != std::string::npos)
    {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "\"" << part << "\" is not in \"" << text << "\"";
}

// Two contigs holding three reads; r2 is complemented and padded ("GT*CGT"), and Contig2's
// consensus "TT*TT" has one pad but only four BQ values, which is why its consensus copy in the
// summaries reads "40 40 0 40 40".
const char* const kAce = "AS 2 3\n"
                         "\n"
                         "CO Contig1 10 2 2 U\n"
                         "ACGTACGTAC\n"
                         "\n"
                         "BQ\n"
                         " 10 30 30 30 30 30 30 30 30 12\n"
                         "\n"
                         "AF r1 U 1\n"
                         "AF r2 C 3\n"
                         "BS 1 5 r1\n"
                         "BS 6 10 r2\n"
                         "\n"
                         "RD r1 10 0 0\n"
                         "ACGTACGTAC\n"
                         "\n"
                         "QA 1 10 1 10\n"
                         "DS CHROMAT_FILE: r1\n"
                         "\n"
                         "RD r2 6 0 0\n"
                         "GT*CGT\n"
                         "\n"
                         "QA 1 6 1 6\n"
                         "DS CHROMAT_FILE: r2\n"
                         "\n"
                         "CO Contig2 5 1 1 U\n"
                         "TT*TT\n"
                         "\n"
                         "BQ\n"
                         "40 40 40 40\n"
                         "\n"
                         "AF r3 U 1\n"
                         "BS 1 5 r3\n"
                         "\n"
                         "RD r3 5 0 0\n"
                         "TT*TT\n"
                         "\n"
                         "QA 1 5 1 5\n"
                         "DS CHROMAT_FILE: r3\n";

// Quality records hold only unpadded values: r2 has 5 for the 6 characters of "GT*CGT" and r3 has
// 4 for "TT*TT". The word after ">r1" does not stop the record from reaching r1, as
// kReadAllSummary shows.
const char* const kQual = ">r1 first\n"
                          "5 25 25 25 25 25 25 25 25 5\n"
                          ">r2\n"
                          "31 32 33 34 35\n"
                          ">r3\n"
                          "40 41 42 43\n";

// Writes text gzip-compressed at path; a failed ASSERT returns from this helper only, and the test
// calling it goes on.
void WriteGzip(const std::string& path, const std::string& text)
{
    gzFile out = gzopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    gzclose(out);
}

// Every value is followed by a space, so the expected summaries carry a trailing space after each
// list, e.g. "10 30 ... 12 ".
std::string Ints(const std::vector<int>& values)
{
    std::string out;
    for (int v : values)
    {
        out += std::to_string(v) + " ";
    }
    return out;
}

// What a load leaves in the assembly, as text.
std::string Summary(const AceFile& ace)
{
    // The first line gives the contig count, the counts of the AS header as mNumContigs/mNumReads,
    // and the nine statistics in field order; the tests compare it whole.
    std::ostringstream out;
    out << "contigs=" << ace.mContigs.size() << " as=" << ace.mNumContigs << "/" << ace.mNumReads
        << " stats=" << ace.mStatContigs << "," << ace.mStatReads << "," << ace.mStatBases << ","
        << ace.mTotalLength << "," << ace.mTotalTrimmedLength << "," << ace.mN50 << ","
        << ace.mN50Trimmed << "," << ace.mAvgCoverage << "," << ace.mAvgTrimmedCoverage << "\n";
    for (std::size_t c = 0; c < ace.mContigs.size(); ++c)
    {
        const Contig& k = ace.mContigs[c];
        // Bases are printed as stored, pads included, then the clip pair and the consensus quality
        // copy at the same index, or "none" when mContigQualities is shorter.
        out << k.mName << " " << std::string(k.mBases.begin(), k.mBases.end()) << " clip "
            << k.mClipStart << "," << k.mClipEnd << " copy "
            << (c < ace.mContigQualities.mQuals.size()
                    ? Ints(ace.mContigQualities.mQuals[c].mValues)
                    : "none")
            << "\n";
        for (std::size_t i = 0; i < k.mReads.mSeqs.size(); ++i)
        {
            // The bounds checks print "none" and -9 where a read lacks a quality record or trim
            // values, so a load that leaves those vectors short still gives a comparable line.
            out << "  " << k.mReads.mSeqs[i].mName << " q="
                << (i < k.mReadQualities.mQuals.size() ? Ints(k.mReadQualities.mQuals[i].mValues)
                                                       : "none")
                << " clip=" << (i < k.mReadTrimStart.size() ? k.mReadTrimStart[i] : -9) << ","
                << (i < k.mReadTrimEnd.size() ? k.mReadTrimEnd[i] : -9) << "\n";
        }
    }
    return out.str();
}

// What one load leaves behind: the summary of the assembly plus all it wrote to stdout and stderr.
struct Load
{
    std::string summary;
    std::string out;
    std::string err;
};

// Runs load on a fresh AceFile with both streams captured; both captures start before the load and
// are collected before the summary is built, so only the load's own output is kept.
Load Loaded(const std::function<void(AceFile&)>& load)
{
    AceFile ace;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    load(ace);
    Load result;
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    result.summary = Summary(ace);
    return result;
}

// Qualities for r1 alone, ten values of 25. Given to Read, they leave r2 and r3 without a record,
// which yields the two "qualsize=0" errors and the fixed 20s in the ReadNameQualities row.
SequenceQualityVector OneRecord()
{
    SequenceQualityVector quals;
    SequenceQuality q;
    q.mName = "r1";
    q.mValues = {25, 25, 25, 25, 25, 25, 25, 25, 25, 25};
    quals.AddQuality(q);
    return quals;
}

// Both ReadAll forms attach the quality file (last first for the complemented r2) and compute
// the clips, no statistics.
const char* const kReadAllSummary =
    "contigs=2 as=2/3 stats=0,0,0,0,0,0,0,0,0\n"
    "Contig1 ACGTACGTAC clip 1,8 copy 10 30 30 30 30 30 30 30 30 12 \n"
    "  r1 q=5 25 25 25 25 25 25 25 25 5  clip=1,8\n"
    "  r2 q=35 34 0 33 32 31  clip=0,5\n"
    "Contig2 TT*TT clip 0,4 copy 40 40 0 40 40 \n"
    "  r3 q=40 41 0 42 43  clip=0,4\n";

// Each form of load must leave the same assembly and print the same texts for the plain files
// (base p) and for the gzip twins (base z).
TEST(AceFileLoad, FormsReadGzipAndPlainTwinsAlike)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    dir.Write("p.ace", kAce);
    dir.Write("p.qual", kQual);
    WriteGzip(dir.Path("z.ace.gz"), kAce);
    WriteGzip(dir.Path("z.qual.gz"), kQual);
    dir.Write("z.qual", ">r1\n1 1 1 1 1 1 1 1 1 1\n"); // the compressed twin wins

    struct Row
    {
        const char* name;
        std::function<void(AceFile&, const std::string&)> load;
        std::function<std::string(const std::string&)> err; // stderr for the file base
        const char* out;
        const char* summary;
    };
    const std::string quietErr;
    // The 15 in the statistics of the Read rows is the 10 and 5 columns of the two contigs; only
    // the row that passes qualities gives the reads values other than 0 and clips other than
    // -1,-1.
    const Row rows[] = {
        {"ReadName",
         [&](AceFile& a, const std::string& base) {
             // Read takes a full file name, so the z base needs the ".ace.gz" suffix spelled out.
             a.Read(dir.Path(base + (base == "z" ? ".ace.gz" : ".ace")));
         },
         [](const std::string&) { return std::string(); }, "",
         "contigs=2 as=2/3 stats=2,3,15,15,13,10,8,0,0\n"
         "Contig1 ACGTACGTAC clip 1,8 copy 10 30 30 30 30 30 30 30 30 12 \n"
         "  r1 q=0 0 0 0 0 0 0 0 0 0  clip=-1,-1\n"
         "  r2 q=0 0 0 0 0 0  clip=-1,-1\n"
         "Contig2 TT*TT clip 0,4 copy 40 40 0 40 40 \n"
         "  r3 q=0 0 0 0 0  clip=-1,-1\n"},
        {"ReadNameQualities",
         [&](AceFile& a, const std::string& base) {
             // A local copy, since Read is passed a non-const vector here.
             SequenceQualityVector quals = OneRecord();
             a.Read(dir.Path(base + (base == "z" ? ".ace.gz" : ".ace")), quals);
         },
         [](const std::string&) {
             // One error for each read of kAce that OneRecord leaves without a record.
             return std::string("ERROR: read r2 reads.size=6 qualsize=0\n"
                                "ERROR: read r3 reads.size=5 qualsize=0\n");
         },
         "AceFile::Add 1 read qualities.\nCalculateContigTrims...done.\n"
         "CalculateReadTrims...done.\n",
         "contigs=2 as=2/3 stats=2,3,15,15,13,10,8,1.4,1.46154\n"
         "Contig1 ACGTACGTAC clip 1,8 copy 10 30 30 30 30 30 30 30 30 12 \n"
         "  r1 q=25 25 25 25 25 25 25 25 25 25  clip=0,9\n"
         "  r2 q=20 20 20 20 20 20  clip=0,5\n"
         "Contig2 TT*TT clip 0,4 copy 40 40 0 40 40 \n"
         "  r3 q=20 20 20 20 20  clip=0,4\n"},
        {"ReadAllBase", [&](AceFile& a, const std::string& base) { a.ReadAll(dir.Path(base)); },
         [](const std::string&) { return std::string(); }, "", kReadAllSummary},
        {"ReadAllNames",
         [&](AceFile& a, const std::string& base) {
             // Naming both files makes ReadAll print a "Reading ...done." pair to stderr for each
             // file, which the base-only form does not print.
             const std::string gz = base == "z" ? ".gz" : "";
             a.ReadAll(dir.Path(base + ".ace" + gz), dir.Path(base + ".qual" + gz));
         },
         [&](const std::string& base) {
             const std::string gz = base == "z" ? ".gz" : "";
             return "\nReading " + dir.Path(base + ".ace" + gz) + "...done.\nReading " +
                    dir.Path(base + ".qual" + gz) + "...done.\n";
         },
         "", kReadAllSummary},
    };
    // Only the stderr text depends on the base, because it holds the file paths.
    for (const Row& row : rows)
    {
        // Each const char* of the list is copied into a std::string, so base == "z" compares
        // contents, not pointers.
        for (const std::string base : {"p", "z"})
        {
            SCOPED_TRACE(std::string(row.name) + " " + base);
            const Load load = Loaded([&](AceFile& a) { row.load(a, base); });
            EXPECT_EQ(load.summary, row.summary);
            EXPECT_EQ(load.out, row.out);
            EXPECT_EQ(load.err, row.err(base));
        }
    }
}

// The text with a carriage return before every newline.
std::string CrLf(const std::string& text)
{
    // Used to build the CRLF twins byte for byte from the LF texts.
    std::string out;
    for (char c : text)
    {
        out += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return out;
}

// Loads that differ only in line endings must give the same summary, stdout and written ACE text,
// so no carriage return may survive into a field.
TEST(AceFileLoad, CrLfTwinsLoadAsTheirFiles)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Template words and a last line without its newline besides.
    std::string ace = kAce;
    // 19 is the length of "DS CHROMAT_FILE: r1", so only that text is replaced, not the rest of
    // the line.
    ace.replace(ace.find("DS CHROMAT_FILE: r1"), 19,
                "DS CHROMAT_FILE: r1 TEMPLATE: t DIRECTION: fwd");
    ace.replace(ace.find("DS CHROMAT_FILE: r2"), 19,
                "DS CHROMAT_FILE: r2 TEMPLATE: t DIRECTION: rev");
    // Drops the final newline; the plain CRLF twin then gets a lone "\r" in its place, and the
    // gzip twins simply end without one.
    ace.pop_back();
    for (const std::string base : {"lf", "crlf"})
    {
        const bool twin = base == "crlf";
        // Each file gets its own form here; the gzip twins of both bases are written below.
        dir.Write(base + ".ace", twin ? CrLf(ace) + "\r" : ace);
        dir.Write(base + ".qual", twin ? CrLf(kQual) : kQual);
        WriteGzip(dir.Path("z" + base + ".ace.gz"), twin ? CrLf(ace) : ace);
        WriteGzip(dir.Path("z" + base + ".qual.gz"), twin ? CrLf(kQual) : kQual);
    }
    struct Row
    {
        const char* name;
        std::function<void(AceFile&, const std::string&)> load;
    };
    const Row rows[] = {
        {"ReadAll", [&](AceFile& a, const std::string& base) { a.ReadAll(dir.Path(base)); }},
        {"ReadAllGzip",
         [&](AceFile& a, const std::string& base) { a.ReadAll(dir.Path("z" + base)); }},
        {"ReadName", [&](AceFile& a, const std::string& base) { a.Read(dir.Path(base + ".ace")); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The ACE text WriteAce produces for each twin; equal texts mean the DS line and others
        // were stored without "\r".
        std::string written[2];
        Load loads[2];
        for (int k = 0; k < 2; ++k)
        {
            loads[k] = Loaded([&](AceFile& a) {
                row.load(a, k == 0 ? "lf" : "crlf");
                std::ostringstream out;
                for (Contig& c : a.mContigs)
                {
                    c.WriteAce(out);
                }
                written[k] = out.str();
            });
            EXPECT_EQ(loads[k].err, "");
        }
        EXPECT_EQ(loads[1].summary, loads[0].summary);
        EXPECT_EQ(loads[1].out, loads[0].out);
        EXPECT_EQ(written[1], written[0]);
        // The template words of the DS line are written back, ending in a plain newline.
        EXPECT_TRUE(Holds(written[0], "DS CHROMAT_FILE: r2 TEMPLATE: t DIRECTION: rev\n"));
    }
    // The qualities of the file, not fixed values, reach the reads of the twin.
    const Load load = Loaded([&](AceFile& a) { a.ReadAll(dir.Path("crlf")); });
    EXPECT_EQ(load.summary, kReadAllSummary);
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        out.push_back(line);
    }
    return out;
}

TEST(AceFileLoad, ContigWithoutQualitiesLoadsBesideTheOthers)
{
    // The phrap-shaped file with the BQ section of its first contig removed: that contig is told,
    // its consensus gets the fixed values and no clip, and its reads and the whole other contig
    // load as from the whole file, with the qualities of the quality file on the right reads.
    std::ifstream in(std::string(VELMOR_ASSEMBLY_TEST_DATA) + "/phrap-two-contigs.ace");
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Index of the "B" of the first BQ line; adding 1 skips the newline found before it.
    const size_t bq = whole.find("\nBQ\n") + 1;
    // The first BQ section must belong to Contig1 for the cut to remove that contig's qualities.
    ASSERT_LT(whole.find("CO Contig1"), bq);
    std::string cut = whole;
    // Removes "BQ\n", its value lines and the blank line that ends the section, up to and
    // including the first "\n\n" after bq.
    cut.erase(bq, whole.find("\n\n", bq) + 2 - bq);
    // Values 1.. for a read of the first contig (the last first, as it is complemented), 5.. for
    // one of the second.
    const auto run = [](int from, int count) {
        std::string out;
        for (int v = from; v < from + count; ++v)
        {
            out += " " + std::to_string(v);
        }
        return out + "\n";
    };
    // 35 values for the read of the first contig and 30 for the read of the second.
    const std::string qual = ">sample-1.g1\n" + run(1, 35) + ">sample-2.b1\n" + run(5, 30);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Both loads go through the same three forms, so that each line of the cut load can be matched
    // against the whole load.
    for (const std::string base : {"whole", "cut"})
    {
        const std::string& text = base == "whole" ? whole : cut;
        dir.Write(base + ".ace", text);
        dir.Write(base + ".qual", qual);
        WriteGzip(dir.Path("z" + base + ".ace.gz"), text);
    }
    struct Row
    {
        const char* name;
        std::function<void(AceFile&, const std::string&)> load;
    };
    const Row rows[] = {
        {"ReadName", [&](AceFile& a, const std::string& base) { a.Read(dir.Path(base + ".ace")); }},
        {"ReadNameGzip",
         [&](AceFile& a, const std::string& base) { a.Read(dir.Path("z" + base + ".ace.gz")); }},
        {"ReadAllBase", [&](AceFile& a, const std::string& base) { a.ReadAll(dir.Path(base)); }},
    };
    // Sixty fixed values of 20, one for each character of Contig1's padded consensus: its 60
    // characters include 2 pads, and here the pads get 20 as well.
    std::string twenties;
    for (int i = 0; i < 60; ++i)
    {
        twenties += "20 ";
    }
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The whole file gives the lines the cut file must match.
        const Load full = Loaded([&](AceFile& a) { row.load(a, "whole"); });
        const Load part = Loaded([&](AceFile& a) { row.load(a, "cut"); });
        // The cut file adds exactly one warning ahead of whatever the whole file prints.
        EXPECT_EQ(part.err, "WARNING: contig Contig1 has no BQ section\n" + full.err);
        EXPECT_EQ(part.out, full.out);
        const std::vector<std::string> want = Lines(full.summary);
        const std::vector<std::string> got = Lines(part.summary);
        // One statistics line, two contig lines and five read lines.
        ASSERT_EQ(got.size(), 8u);
        ASSERT_EQ(want.size(), got.size());
        // Without a BQ section the consensus gets no clip, shown as -1,-1.
        EXPECT_EQ(got[1], "Contig1 TTTCCTCATG*AATTCAAAAccatgtccGTAAT*TAGGCGAAATAGTAAACCATTTTACG "
                          "clip -1,-1 copy " +
                              twenties);
        // The statistics line and the first contig's line differ; every other line is the same.
        for (size_t i = 2; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i], want[i]) << "line " << i;
        }
    }
}

// ReadAll looks for a compressed twin of the ACE file and of the quality file separately: for a,
// a.ace.gz wins over a.ace while the plain a.qual is used; for b, the plain ACE file is read with
// b.qual.gz.
TEST(AceFileLoad, ReadAllTakesEachCompressedTwinOnItsOwn)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string zipped = "AS 1 1\n\nCO Zipped 2 1 1 U\nAC\n\nBQ\n30 30\n\nAF r1 U 1\n"
                               "BS 1 2 r1\n\nRD r1 2 0 0\nAC\n\nQA 1 2 1 2\nDS x\n";
    std::string plain = zipped;
    plain.replace(plain.find("Zipped"), 6, "Plain0");
    WriteGzip(dir.Path("a.ace.gz"), zipped);
    dir.Write("a.ace", plain);
    dir.Write("a.qual", ">r1\n7 8\n");
    dir.Write("b.ace", plain);
    dir.Write("b.qual", ">r1\n7 8\n");
    WriteGzip(dir.Path("b.qual.gz"), ">r1\n9 9\n");
    const Load a = Loaded([&](AceFile& ace) { ace.ReadAll(dir.Path("a")); });
    EXPECT_TRUE(Holds(a.summary, "Zipped AC"));
    EXPECT_TRUE(Holds(a.summary, "r1 q=7 8 "));
    const Load b = Loaded([&](AceFile& ace) { ace.ReadAll(dir.Path("b")); });
    EXPECT_TRUE(Holds(b.summary, "Plain0 AC"));
    EXPECT_TRUE(Holds(b.summary, "r1 q=9 9 "));

    // ".gz" anywhere in the name takes igzstream, which reads a plain file unchanged.
    dir.Write("x.gz.ace", plain);
    // The name holds ".gz" although the content is plain, and both loads still give the plain
    // assembly.
    const Load x =
        Loaded([&](AceFile& ace) { ace.ReadAll(dir.Path("x.gz.ace"), dir.Path("a.qual")); });
    EXPECT_TRUE(Holds(x.summary, "Plain0 AC"));
    EXPECT_TRUE(Holds(x.summary, "r1 q=7 8 "));
}

// When the ACE file cannot be opened, each form prints its message and leaves the assembly as it
// was, header counts included.
TEST(AceFileLoad, MissingFiles)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    dir.Write("q.ace", kAce);
    const std::string missing = dir.Path("none.ace");
    // mNumContigs is set to 7 before each load, so a load that reset or filled the header counts
    // would change this line.
    const std::string untouched = "contigs=0 as=7/0 stats=0,0,0,0,0,0,0,0,0\n";
    struct Row
    {
        const char* name;
        std::function<void(AceFile&)> load;
        std::string err;
    };
    const Row rows[] = {
        {"ReadName", [&](AceFile& a) { a.Read(missing); },
         "Unable to open " + missing + " as an ace file.\n"},
        {"ReadNameQualities",
         [&](AceFile& a) {
             SequenceQualityVector quals = OneRecord();
             a.Read(missing, quals);
         },
         "Unable to open " + missing + " as an ace file.\n"},
        {"ReadAllBase", [&](AceFile& a) { a.ReadAll(dir.Path("none")); },
         "Unable to open " + missing + " as an ace file.\n"},
        {"ReadAllNames", [&](AceFile& a) { a.ReadAll(missing, dir.Path("none.qual")); },
         "\nReading " + missing + "...Unable to open " + missing + " as an ace file.\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Load load = Loaded([&](AceFile& a) {
            // Set inside the capture so that the summary sees whatever the load left of it.
            a.mNumContigs = 7;
            row.load(a);
        });
        EXPECT_EQ(load.summary, untouched);
        EXPECT_EQ(load.out, "");
        EXPECT_EQ(load.err, row.err);
    }

    // Without its quality file the load goes on and the reads get 0 everywhere.
    const Load base = Loaded([&](AceFile& a) { a.ReadAll(dir.Path("q")); });
    EXPECT_EQ(base.err, "Unable to open " + dir.Path("q.qual") + " as a quality file.\n");
    EXPECT_TRUE(Holds(base.summary, "r2 q=0 0 0 0 0 0  clip=-1,-1"));
    // A missing quality file named with ".gz" gets the same message, framed by the "Reading"
    // progress pair.
    const Load names =
        Loaded([&](AceFile& a) { a.ReadAll(dir.Path("q.ace"), dir.Path("none.qual.gz")); });
    EXPECT_EQ(names.err, "\nReading " + dir.Path("q.ace") + "...done.\nReading " +
                             dir.Path("none.qual.gz") + "...Unable to open " +
                             dir.Path("none.qual.gz") + " as a quality file.\ndone.\n");
    EXPECT_EQ(names.summary, base.summary);
}

// Truncated gzip files make the load report the file that failed and say that the assembly is
// incomplete; the whole files give no error.
TEST(AceFileLoad, ReadErrorsAreReported)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Enough reads that half of the compressed file holds whole records.
    std::string ace = "AS 1 400\n\nCO C1 400 400 0 U\n" + std::string(400, 'A') + "\n\nBQ\n";
    std::string qual;
    for (int i = 0; i < 400; ++i)
    {
        ace += "30 ";
    }
    ace += "\n\n";
    for (int i = 0; i < 400; ++i)
    {
        ace += "AF read" + std::to_string(i) + " U " + std::to_string(i + 1) + "\n";
    }
    ace += "BS 1 400 read0\n\n";
    for (int i = 0; i < 400; ++i)
    {
        const std::string name = "read" + std::to_string(i);
        ace += "RD " + name + " 1 0 0\nA\n\nQA 1 1 1 1\nDS CHROMAT_FILE: " + name + "\n\n";
        qual += ">" + name + "\n" + std::to_string(i % 50) + "\n";
    }
    // The full ACE file and quality file, compressed, as the base t.
    WriteGzip(dir.Path("t.ace.gz"), ace);
    WriteGzip(dir.Path("t.qual.gz"), qual);
    const std::string whole = dir.Read("t.ace.gz");
    // Only the first half of the compressed bytes; the existing comment above explains why 400
    // reads are needed.
    dir.Write("cut.ace.gz", whole.substr(0, whole.size() / 2));
    const std::string wholeQual = dir.Read("t.qual.gz");
    // Base q pairs the whole ACE file with a quality file cut in half, so only the quality read
    // fails.
    std::filesystem::copy_file(dir.Path("t.ace.gz"), dir.Path("q.ace.gz"));
    dir.Write("q.qual.gz", wholeQual.substr(0, wholeQual.size() / 2));

    const std::string cut = dir.Path("cut.ace.gz");
    // Read reports the failure twice: once with a reason after "failed: ", and once with the
    // incomplete-assembly line.
    const Load read = Loaded([&](AceFile& a) { a.Read(cut); });
    EXPECT_TRUE(Holds(read.err, "ERROR: reading " + cut + " failed: "));
    EXPECT_TRUE(
        Holds(read.err, "ERROR: reading " + cut + " failed; the assembly is incomplete.\n"));
    const Load all =
        Loaded([&](AceFile& a) { a.ReadAll(dir.Path("cut.ace.gz"), dir.Path("t.qual.gz")); });
    EXPECT_TRUE(Holds(all.err, "ERROR: reading " + cut + " failed; the assembly is incomplete.\n"));
    const std::string cutQual = dir.Path("q.qual.gz");
    // ReadAll with base q picks the compressed twins, and the message names the cut quality file,
    // not the ACE file.
    const Load quality = Loaded([&](AceFile& a) { a.ReadAll(dir.Path("q")); });
    EXPECT_TRUE(
        Holds(quality.err, "ERROR: reading " + cutQual + " failed; the assembly is incomplete.\n"));
    const Load good = Loaded([&](AceFile& a) { a.ReadAll(dir.Path("t")); });
    EXPECT_EQ(good.err, "");
}

// gzExists is true only when the name with ".gz" added exists, so a name that already ends in
// ".gz" looks for ".gz.gz".
TEST(AceFileLoad, GzExists)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    dir.Write("plain", "x");
    dir.Write("twin.gz", "x");
    AceFile ace;
    EXPECT_FALSE(ace.gzExists(dir.Path("plain")));
    EXPECT_TRUE(ace.gzExists(dir.Path("twin")));
    EXPECT_FALSE(ace.gzExists(dir.Path("twin.gz")));
}

// FindNewestAce lists the directory of the prefix and picks among the matching names; each row
// gives the result and what the prefix string is left holding.
TEST(AceFileLoad, FindNewestAce)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string run = dir.Path("run");
    const std::string only = dir.Path("only");
    const std::string hidden = dir.Path("hidden");
    for (const std::string& d : {run, only, hidden})
    {
        ASSERT_TRUE(std::filesystem::create_directory(d));
    }
    for (const char* name : {"x.ace.9", "x.ace.10", "x.qual"})
    {
        dir.Write(std::string("run/") + name, "");
    }
    for (const char* name : {"x.ace.9", "x.ace.10", "x.ace.09"})
    {
        dir.Write(std::string("only/") + name, "");
    }
    // A directory named x.ace.99 would sort after x.ace.9, yet the choice stays x.ace.9.
    ASSERT_TRUE(std::filesystem::create_directory(only + "/x.ace.99")); // directories never count
    dir.Write("hidden/.x.ace.5", "");
    dir.Write("hidden/a.ace.1", "");
    // The name ends in the two bytes 0xC3 0xA9; as they are above 127, it sorts after a.ace.1.
    dir.Write("hidden/a.ace.\xc3\xa9", ""); // bytes above 127 sort last

    struct Row
    {
        std::string prefix;
        bool result;
        std::string chosen;
    };
    // Names are compared byte by byte, so x.ace.9 beats x.ace.10 and x.ace.09. The prefix can
    // change even when the result is false: for run/x it becomes x.qual, the name that sorts last
    // of those starting with x. A prefix that matches nothing, or that points into a missing
    // directory, is left as it was.
    const Row rows[] = {
        {run + "/x", false, run + "/x.qual"},
        {run + "/x.ace", true, run + "/x.ace.9"},
        {only + "/x", true, only + "/x.ace.9"},
        {run + "/y", false, run + "/y"},
        {dir.Path("nowhere/x"), false, dir.Path("nowhere/x")},
        {hidden + "/", true, hidden + "/a.ace.\xc3\xa9"},
        {hidden + "/.", true, hidden + "/.x.ace.5"},
        {hidden + "/a.ace.1", true, hidden + "/a.ace.1"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.prefix);
        AceFile ace;
        std::string prefix = row.prefix;
        EXPECT_EQ(ace.FindNewestAce(prefix), row.result);
        EXPECT_EQ(prefix, row.chosen);
    }

    // Without a '/' the current directory is listed and the bare names are given.
    char* previous = getcwd(nullptr, 0);
    ASSERT_NE(previous, nullptr);
    ASSERT_EQ(chdir(run.c_str()), 0);
    AceFile ace;
    std::string prefix = "x.a";
    const bool found = ace.FindNewestAce(prefix);
    // The working directory is restored before the results are checked, so a failed expectation
    // does not leave the process in run.
    ASSERT_EQ(chdir(previous), 0);
    free(previous);
    EXPECT_TRUE(found);
    // The bare name is returned, with no directory part added.
    EXPECT_EQ(prefix, "x.ace.9");
}

} // namespace
