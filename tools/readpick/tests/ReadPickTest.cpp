// Whole-program cases of velmor-readpick: each runs the built binary in a fresh temporary folder
// and compares the exit status, both output streams and every file byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FileSpec
{
    std::string name;
    std::string content;
};

// A file whose content lies at a large offset, the bytes before it a hole.
struct SparseSpec
{
    std::string name;
    off_t offset;
    std::string content;
    off_t length = 0; // when not 0, the file's length, a hole after the content
};

// Reads of one file that fail, through the preloaded fault library: ranges is a list of byte
// ranges "from-to" (to excluded; "from-" to the end), separated by commas. asEnd makes the first
// range read as the end of the file, as when the file shrank; writes makes the ranges fail
// writes instead, as a full disk does.
struct Fault
{
    std::string file;
    std::string ranges;
    bool asEnd = false;
    bool writes = false;
};

// An output that must hold exactly these records, in any order (concurrent runs).
struct ShuffledSpec
{
    std::string name;
    std::vector<std::string> records;
};

struct Case
{
    std::string name;
    std::vector<FileSpec> files;
    std::vector<std::string> args;
    int status = 0;
    std::string out;
    std::string err;
    std::vector<FileSpec> expected;  // files that must hold exactly this after the run
    std::vector<std::string> absent; // files that must not exist after the run
    int runs = 1;                    // the last run's streams and status are compared
    std::vector<std::string> dirs;   // folders made before the run
    std::vector<FileSpec> links;     // symbolic links: name -> target
    std::vector<SparseSpec> sparse;  // large files written as holes around their content
    mode_t umaskValue = 022;
    mode_t mode = 0;        // when not 0, the permission bits of the first expected file
    Fault fault;            // when fault.file is set, reads of that file fail
    size_t memoryLimit = 0; // when not 0, the address-space limit of the run, in bytes
    int parallel = 1;       // runs started together; each one's streams and status are compared
    std::vector<ShuffledSpec> shuffled;
    std::string piped; // when not empty, what the run's standard input gives, through a pipe
    // When set, fills in the large parts of the case just before it runs, so that listing the
    // cases stays cheap.
    std::function<void(Case&)> build;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Names the row in failure messages instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWhole(const fs::path& path, const std::string& content)
{
    if (path.has_parent_path())
    {
        fs::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A fresh folder for one case, removed with everything in it afterwards.
class TempDir
{
  public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "readpick-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            mPath = pattern;
        }
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!mPath.empty())
        {
            fs::remove_all(mPath, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return mPath; }

  private:
    fs::path mPath;
};

struct RunResult
{
    int status = -1;
    std::string out;
    std::string err;
};

// How one run of the program is set up.
struct RunSetup
{
    std::vector<std::string> args;
    mode_t umaskValue = 022;
    Fault fault;
    size_t memoryLimit = 0;
    std::string piped;
};

// Starts the program with the setup's arguments in folder work; the streams go to files of the
// folder streams so that they cannot be taken for outputs of the program. Returns the child.
pid_t StartProgram(const fs::path& work, const fs::path& streams, const RunSetup& setup)
{
    const std::string outPath = (streams / "stdout").string();
    const std::string errPath = (streams / "stderr").string();
    std::vector<std::string> words = {VELMOR_READPICK_BINARY};
    words.insert(words.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
    {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        settings.emplace_back(*entry);
    }
    if (!setup.fault.file.empty())
    {
        settings.push_back(std::string("LD_PRELOAD=") + VELMOR_FAULT_LIBRARY);
        settings.push_back("VELMOR_FAULT_FILE=" + setup.fault.file);
        settings.push_back("VELMOR_FAULT_RANGES=" + setup.fault.ranges);
        if (setup.fault.asEnd)
        {
            settings.push_back("VELMOR_FAULT_EOF=1");
        }
        if (setup.fault.writes)
        {
            settings.push_back("VELMOR_FAULT_WRITES=1");
        }
        // The sanitizer runtime accepts a library loaded before it.
        settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    std::vector<char*> envp;
    for (std::string& setting : settings)
    {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0)
    {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || chdir(work.c_str()) != 0)
        {
            _exit(127);
        }
        if (!setup.piped.empty())
        {
            // Small enough for the pipe to hold it all before the program reads.
            int ends[2];
            if (pipe(ends) != 0 || write(ends[1], setup.piped.data(), setup.piped.size()) !=
                                       static_cast<ssize_t>(setup.piped.size()))
            {
                _exit(127);
            }
            close(ends[1]);
            dup2(ends[0], 0);
            close(ends[0]);
        }
        dup2(out, 1);
        dup2(err, 2);
        umask(setup.umaskValue);
        if (setup.memoryLimit != 0)
        {
            const struct rlimit limit = {setup.memoryLimit, setup.memoryLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
            {
                _exit(127);
            }
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

// Waits for a started run and collects its status and streams.
RunResult FinishProgram(pid_t child, const fs::path& streams)
{
    RunResult result;
    int waitStatus = 0;
    if (child > 0 && waitpid(child, &waitStatus, 0) == child && WIFEXITED(waitStatus))
    {
        result.status = WEXITSTATUS(waitStatus);
    }
    result.out = ReadWhole(streams / "stdout");
    result.err = ReadWhole(streams / "stderr");
    return result;
}

// The records of an output: every '>' at the start of a line begins one.
std::vector<std::string> SplitRecords(const std::string& text)
{
    std::vector<std::string> records;
    size_t start = 0;
    while (start < text.size())
    {
        size_t next = text.find("\n>", start);
        next = next == std::string::npos ? text.size() : next + 1;
        records.push_back(text.substr(start, next - start));
        start = next;
    }
    return records;
}

const std::string kNoBinList = "ERROR: Could not open \n";
const std::string kName = "velmor-readpick\n";

// The usage text, as the program prints it after an option error.
const std::string kUsage = R"(

velmor-readpick
 
velmor-readpick -i fastafileslist  <-o rootpath> <-s fasta prefix>  <-q quality prefix> bin1 bin2 ...


    -I       Allows just one fasta input file to be specified. 
    -b       FOF listing the bin file names.  Union with command line bin1, bin2, etc. to get 


   
Extracts reads specified in bin file (or set of binfiles) from a set of indexed 
FASTA files.  Takes a list of the FASTA files indexed (NOT the index names, the 
original FASTA file names) and a list of bin file names. It tries to decipher
the corresponding quality file name and looks to see if that file exists and if 
it does adds it to the list of files to be extracted.  Some of the transformations
it will try include:

     read1.fa         -> read1.qual
     read1.fasta      -> read1.qual
     read1.fa.orig    -> read1.fa.qual  (where orig can be anything).
     read1.fasta.orig -> read1.fa.qual  
     fasta.read1.wgs  -> qual.read1.wgs
     fa.read1.wgs     -> qual.read1.wgs 
     read1            -> read1.qual





The outfile name for each bin is binfilename_out.fa and binfilename_out.fa.qual. 
If no rootpaht is given the output will be in the current directory. 


NOTE: These output file are written in an append mode!
 
                    


Version History
------------------
1.04            Added single FASTA name input and Bin file FOF input. 
1.02            Added some heuristics to find .qual files associated with several kinds of 
                naming schemes (e.g. fasta.xxxx or xxxx.fa or xxx.fa.orig).  



   
)";

// Three FASTA records: r1 is bytes 1-9, r2 10-26, r3 27-34 (the file's end, no final newline).
const std::string kR1 = ">r1\nACGT\n";
const std::string kR2 = ">r2 two\nGGCCA\nTT\n";
const std::string kR3 = ">r3\nAAAA";
const FileSpec kFasta = {"reads.fa", kR1 + kR2 + kR3};
const FileSpec kFastaIdx = {"reads.fa_idx", "r1 1 9\nr2 10 26\nr3 27 34\n"};

// Their qualities: q1 is bytes 1-16, q2 17-42, q3 43-58.
const std::string kQ1 = ">r1\n30 30 30 30\n";
const std::string kQ2 = ">r2 two\n20 20 20 20 20 20\n";
const std::string kQ3 = ">r3\n10 10 10 10\n";
const FileSpec kQual = {"reads.qual", kQ1 + kQ2 + kQ3};
const FileSpec kQualIdx = {"reads.qual_idx", "r1 1 16\nr2 17 42\nr3 43 58\n"};

// What a run with -I prints before the extraction.
std::string SingleHead(const std::string& input)
{
    return kNoBinList + kName + "Single name\nFASTA List size=1\nHash " + input + "_idx...\t";
}

std::string Found(int count)
{
    return std::to_string(count) + " reads found ...";
}

std::string OptionError(char letter)
{
    return std::string("Error with option '") + letter + "'\n" + kUsage;
}

// The text with CR LF line ends: a carriage return before every newline, and one after a last
// line without a newline.
std::string WithCrLf(const std::string& text)
{
    std::string twin;
    for (const char c : text)
    {
        if (c == '\n')
        {
            twin.push_back('\r');
        }
        twin.push_back(c);
    }
    if (!text.empty() && text.back() != '\n')
    {
        twin.push_back('\r');
    }
    return twin;
}

// The case again, named with suffix, with each of the named files changed by edit: it must print
// and write exactly what the case does.
Case EditedTwin(Case c, const std::string& suffix, const std::vector<std::string>& names,
                std::string (*edit)(const std::string&))
{
    c.name += suffix;
    const std::function<void(Case&)> build = c.build;
    c.build = [build, names, edit](Case& twin) {
        if (build)
        {
            build(twin);
        }
        for (const std::string& name : names)
        {
            const auto file = std::find_if(twin.files.begin(), twin.files.end(),
                                           [&](const FileSpec& f) { return f.name == name; });
            if (file == twin.files.end())
            {
                ADD_FAILURE() << "the case has no file " << name;
                continue;
            }
            file->content = edit(file->content);
        }
    };
    return c;
}

// The case again with the named lists (-i lists, bin lists, bins, indexes) in CR LF line ends.
Case CrLfTwin(Case c, const std::vector<std::string>& lists)
{
    return EditedTwin(std::move(c), "InCrLf", lists, WithCrLf);
}

// A UTF-8 byte-order mark, as some editors put before a text.
const std::string kBom = "\xEF\xBB\xBF";

std::string WithBom(const std::string& text)
{
    return kBom + text;
}

// The case again with a byte-order mark at the start of each of the named lists (-i lists, bin
// lists, bins).
Case BomTwin(Case c, const std::vector<std::string>& lists)
{
    return EditedTwin(std::move(c), "WithByteOrderMark", lists, WithBom);
}

std::vector<Case> OptionCases()
{
    // Every rejected or malformed command line prints the error and the usage text, nothing else.
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"h", {"-h"}},
        {"h", {"-I", "reads.fa", "-h", "b1"}},
        {"h", {"-hx"}},
        {"?", {"-?"}},
        {":", {"-:"}},
        {"?", {"-s", "x"}},
        {"?", {"-q", "x"}},
        {"?", {"-i"}},
        {"?", {"-ireads.lst"}},
        {"?", {"-o", "-I", "reads.fa"}},
        {"?", {"-I", "reads.fa", "-"}},
        {"?", {"--", "b1"}},
        {"?", {"b1", "-x"}},
    };
    std::vector<Case> cases;
    int row = 0;
    for (const auto& [letter, args] : rows)
    {
        Case c;
        c.name = "OptionError" + std::to_string(row++);
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}};
        c.args = args;
        c.status = 1;
        c.out = OptionError(letter[0]);
        c.absent = {"b1_out.fa"};
        cases.push_back(c);
    }
    return cases;
}

std::string ReadFailed(const std::string& name)
{
    return "ERROR: reading " + name + " failed: Input/output error\n";
}

std::string TooLong(const std::string& name)
{
    return "ERROR: reading " + name + " stopped at a line longer than 299999 characters\n";
}

std::string Unreadable(const std::string& file, int64_t start, int64_t end, const char* why)
{
    return "WARNING: record could not be read (" + std::string(why) + "), skipped: file=" + file +
           " start=" + std::to_string(start) + " end=" + std::to_string(end) + "\n";
}

// Records of the given sizes, each ">r<i>\n" and filler, every third without a final newline,
// laid end to end: the file, its index, and each record as the output holds it.
struct Laid
{
    std::string file;
    std::string index;
    std::vector<int64_t> starts;
    std::vector<int64_t> ends;
    std::vector<std::string> copied;
};

Laid LayRecords(const std::vector<size_t>& sizes)
{
    Laid laid;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        std::string record = ">r";
        record.append(std::to_string(i)).append("\n");
        record.append(sizes[i] - record.size(), "ACGT"[i % 4]);
        if (i % 3 != 0)
        {
            record.back() = '\n';
        }
        laid.starts.push_back(static_cast<int64_t>(laid.file.size()) + 1);
        laid.file += record;
        laid.ends.push_back(static_cast<int64_t>(laid.file.size()));
        laid.index.append("r").append(std::to_string(i)).append(" ");
        laid.index.append(std::to_string(laid.starts.back())).append(" ");
        laid.index.append(std::to_string(laid.ends.back())).append("\n");
        laid.copied.push_back(record.back() == '\n' ? record : record + "\n");
    }
    return laid;
}

// RecordsBeyondTheBufferAreCopiedWhole: the large parts, made only when the case runs.
void BuildRecordsBeyondTheBufferAreCopiedWhole(Case& c)
{
    const std::string exact = ">exact\n" + std::string(200000 - 8, 'A') + "\n";
    const std::string noNewline = ">nonl\n" + std::string(200000 - 6, 'C');
    const std::string longer = ">long\n" + std::string(450001, 'G');
    const std::string longLines =
        ">lines\n" + std::string(199999, 'T') + "\n" + std::string(200001, 'T') + "\n";
    std::string index;
    int64_t start = 1;
    const std::vector<std::pair<std::string, std::string>> records = {
        {"exact", exact}, {"nonl", noNewline}, {"long", longer}, {"lines", longLines}};
    for (const auto& [name, record] : records)
    {
        const int64_t end = start + static_cast<int64_t>(record.size()) - 1;
        index += name + " " + std::to_string(start) + " " + std::to_string(end) + "\n";
        start = end + 1;
    }
    c.files = {{"big.fa", exact + noNewline + longer + longLines},
               {"big.fa_idx", index},
               {"b1", "lines\nlong\nnonl\nexact\n"}};
    c.args = {"-I", "big.fa", "b1"};
    c.out = SingleHead("big.fa") + Found(4) + "written.\n";
    c.expected = {{"b1_out.fa", exact + noNewline + "\n" + longer + "\n" + longLines}};
}

// ManyRecordsNearAndFar: the large parts, made only when the case runs.
void BuildManyRecordsNearAndFar(Case& c)
{
    std::string file;
    std::string index;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    uint32_t state = 12345;
    const auto next = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    for (int i = 0; i < 1500; ++i)
    {
        if (next(10) == 0)
        {
            file += std::string(20000 + next(40000), 'N'); // a gap the copy may read across
        }
        const int64_t start = static_cast<int64_t>(file.size()) + 1;
        file += ">s" + std::to_string(i) + "\n" + std::string(1 + next(4000), "ACGT"[i % 4]);
        if (next(3) != 0)
        {
            file += "\n";
        }
        ranges.emplace_back(start, static_cast<int64_t>(file.size()));
    }
    // Ranges inside others, and one over the whole file.
    ranges.emplace_back(ranges[10].first + 3, ranges[12].second);
    ranges.emplace_back(ranges[10].first, ranges[10].first + 5);
    ranges.emplace_back(1, static_cast<int64_t>(file.size()));
    std::string names;
    std::vector<std::pair<int64_t, int64_t>> picked;
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        index += "s" + std::to_string(i) + " " + std::to_string(ranges[i].first) + " " +
                 std::to_string(ranges[i].second) + "\n";
    }
    for (size_t i = ranges.size(); i-- > 0;)
    {
        const uint32_t roll = next(4);
        for (uint32_t copies = roll == 0 ? 2 : (roll == 1 ? 0 : 1); copies > 0; --copies)
        {
            names.append("s").append(std::to_string(i)).append("\n");
            picked.push_back(ranges[i]);
        }
    }
    std::stable_sort(picked.begin(), picked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string expected;
    for (const auto& [start, end] : picked)
    {
        expected +=
            file.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start + 1));
        if (expected.back() != '\n')
        {
            expected += "\n";
        }
    }
    c.files = {{"many.fa", file}, {"many.fa_idx", index}, {"b1", names}};
    c.args = {"-I", "many.fa", "b1"};
    c.out = SingleHead("many.fa") + Found(static_cast<int>(picked.size())) + "written.\n";
    c.expected = {{"b1_out.fa", expected}};
}

// NameMapGrowsPastItsEstimate: the large parts, made only when the case runs.
void BuildNameMapGrowsPastItsEstimate(Case& c)
{
    std::string file;
    std::string index;
    for (int i = 0; i < 30; ++i)
    {
        index += "pad" + std::to_string(i) + " " + std::string(290000, 'x') + "\n";
    }
    for (int i = 0; i < 5000; ++i)
    {
        const std::string name = std::string("read").append(std::to_string(i));
        const std::string record = ">" + name + "\nACGT\n";
        index += name + " " + std::to_string(file.size() + 1) + " " +
                 std::to_string(file.size() + record.size()) + "\n";
        file += record;
    }
    std::string names; // the last record first
    for (int i = 4999; i >= 0; --i)
    {
        names.append("read").append(std::to_string(i)).append("\n");
    }
    c.files = {{"grow.fa", file}, {"grow.fa_idx", index}, {"b1", names}};
    c.args = {"-I", "grow.fa", "b1"};
    c.out = SingleHead("grow.fa") + Found(5000) + "written.\n";
    c.expected = {{"b1_out.fa", file}};
}

// IndexOfManyMegabytesKeepsEveryName: the large parts, made only when the case runs.
void BuildIndexOfManyMegabytesKeepsEveryName(Case& c)
{
    std::string index;
    std::string names;
    std::string expected[3];
    const std::string records[3] = {kR1, kR2, kR3 + "\n"};
    const char* const ranges[3] = {" 1 9\n", " 10 26\n", " 27 34\n"};
    for (int i = 0; i < 1000; ++i)
    {
        std::string name = std::string("n").append(std::to_string(i)).append("_");
        name.append(15000 + static_cast<size_t>(i * 7919 % 10000), 'a');
        index.append(name).append(ranges[i % 3]);
        names.append(name).append("\n");
        expected[i % 3] += records[i % 3];
    }
    c.files = {kFasta, {"reads.fa_idx", index}, {"b1", names}};
    c.args = {"-I", "reads.fa", "b1"};
    c.out = SingleHead("reads.fa") + Found(1000) + "written.\n";
    c.expected = {{"b1_out.fa", expected[0] + expected[1] + expected[2]}};
}

// RandomBinsMatchAnOracle: the large parts, made only when the case runs. Two inputs (a FASTA file
// and its quality file) whose indexes list their records in a shuffled order among many more
// lines that no bin asks for, some names on several lines (the last one holds); bins that share
// names, name some twice, name records that no index holds, and one bin that cannot be opened.
// The expected outputs come from a whole index kept in a std::map.
constexpr uint32_t kOracleSeed = 20261216;

void BuildRandomBinsMatchAnOracle(Case& c)
{
    uint32_t state = kOracleSeed;
    const auto next = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    const std::vector<std::string> bins = {"b1", "b2", "gone", "b3"};
    std::vector<std::string> binText(bins.size());
    for (int i = 0; i < 400; ++i)
    {
        // Names of records (k < 300), of lines no bin asks for otherwise (u...), of nothing.
        const uint32_t roll = next(10);
        const std::string name = std::string(roll < 8   ? "k"
                                             : roll < 9 ? "u"
                                                        : "none")
                                     .append(std::to_string(roll < 8   ? next(300)
                                                            : roll < 9 ? next(3000)
                                                                       : static_cast<uint32_t>(i)));
        binText[next(4) == 0 ? 0 : 1 + next(2) * 2] += name + "\n";
    }
    binText[0] += "k7\nk7\n";
    c.files = {{"a.lst", "a.fa\n"}};
    std::string out = kNoBinList + kName + "Found qual file a.qual\nFASTA List size=2\n";
    for (const std::string& input : {std::string("a.fa"), std::string("a.qual")})
    {
        std::string file;
        std::vector<std::pair<int64_t, int64_t>> ranges;
        for (int i = 0; i < 300; ++i)
        {
            const int64_t start = static_cast<int64_t>(file.size()) + 1;
            file.append(">k").append(std::to_string(i)).append(" ").append(input).append("\n");
            file.append(1 + next(80), "ACGT"[next(4)]);
            if (next(4) != 0)
            {
                file += "\n";
            }
            ranges.emplace_back(start, static_cast<int64_t>(file.size()));
        }
        std::vector<std::pair<std::string, std::pair<int64_t, int64_t>>> lines;
        for (int i = 0; i < 300; ++i)
        {
            lines.push_back(
                {std::string("k").append(std::to_string(i)), ranges[static_cast<size_t>(i)]});
        }
        for (int i = 0; i < 3000; ++i)
        {
            lines.push_back({std::string("u").append(std::to_string(i)), ranges[next(300)]});
        }
        for (size_t i = lines.size() - 1; i > 0; --i)
        {
            std::swap(lines[i], lines[next(static_cast<uint32_t>(i + 1))]);
        }
        std::string index;
        std::map<std::string, std::pair<int64_t, int64_t>> whole;
        for (const auto& [name, range] : lines)
        {
            if (next(5) == 0)
            {
                // An earlier line of the name, which the later one replaces.
                const auto& other = ranges[next(300)];
                index += name + " " + std::to_string(other.first) + " " +
                         std::to_string(other.second) + "\n";
            }
            index += name + " " + std::to_string(range.first) + " " + std::to_string(range.second) +
                     "\n";
            whole[name] = range;
        }
        c.files.push_back({input, file});
        c.files.push_back({input + "_idx", index});
        out += "Hash " + input + "_idx...\t";
        const std::string suffix = input == "a.qual" ? "_out.fa.qual" : "_out.fa";
        for (size_t b = 0; b < bins.size(); ++b)
        {
            if (bins[b] == "gone")
            {
                out += "ERROR: Could not open gone\n" + Found(0) + "written.\n";
                continue;
            }
            std::vector<std::pair<int64_t, int64_t>> picked;
            std::istringstream names(binText[b]);
            for (std::string name; std::getline(names, name);)
            {
                const auto found = whole.find(name);
                if (found != whole.end())
                {
                    picked.push_back(found->second);
                }
            }
            std::stable_sort(picked.begin(), picked.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            std::string copied;
            for (const auto& [start, end] : picked)
            {
                copied += file.substr(static_cast<size_t>(start - 1),
                                      static_cast<size_t>(end - start + 1));
                if (copied.back() != '\n')
                {
                    copied += "\n";
                }
            }
            out += Found(static_cast<int>(picked.size())) + "written.\n";
            c.expected.push_back({bins[b] + suffix, copied});
        }
    }
    for (size_t b = 0; b < bins.size(); ++b)
    {
        if (bins[b] != "gone")
        {
            c.files.push_back({bins[b], binText[b]});
        }
    }
    c.out = out;
}

std::vector<Case> FailureCases()
{
    std::vector<Case> cases;
    {
        // A read error is not the end of the index: the line it cut short ("rall 1 3", which
        // would copy three bytes of a 34-byte record) is not used.
        Case c;
        c.name = "IndexReadErrorKeepsOnlyTheWholeLinesBeforeIt";
        c.files = {kFasta, {"reads.fa_idx", "r1 1 9\nrall 1 34\n"}, {"b1", "r1\nrall\n"}};
        c.fault = {"reads.fa_idx", "15-"};
        c.args = {"-I", "reads.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n";
        c.err = ReadFailed("reads.fa_idx");
        c.expected = {{"b1_out.fa", kR1}};
        cases.push_back(c);

        // The name cut short, r2 of r2x, would be found.
        c.name = "BinReadErrorKeepsOnlyTheWholeLinesBeforeIt";
        c.files = {kFasta, kFastaIdx, {"b1", "r1\nr2x\n"}};
        c.fault = {"b1", "5-"};
        c.err = ReadFailed("b1");
        cases.push_back(c);

        c.name = "ListReadErrorKeepsOnlyTheWholeLinesBeforeIt";
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}, {"reads.lst", "reads.fa\nb.fa\n"}};
        c.fault = {"reads.lst", "12-"};
        c.args = {"-i", "reads.lst", "b1"};
        c.out = kNoBinList + kName + "FASTA List size=1\nHash reads.fa_idx...\t" + Found(1) +
                "written.\n";
        c.err = ReadFailed("reads.lst");
        cases.push_back(c);
    }
    {
        // Records larger than the copy buffer, one that the output buffer holds and one that it
        // does not, each with a bad sector in its middle, or cut short by the file's end: nothing
        // of them stays in the output, and the records around them are whole.
        const Laid laid = LayRecords({9, 600000, 17, 1500000, 12});
        Case c;
        c.name = "RecordsThatCannotBeReadWholeLeaveNothing";
        c.files = {
            {"big.fa", laid.file}, {"big.fa_idx", laid.index}, {"b1", "r4\nr3\nr2\nr1\nr0\n"}};
        const int64_t bad1 = laid.starts[1] + 400000;
        const int64_t bad2 = laid.starts[3] + 1300000;
        c.fault = {"big.fa", std::to_string(bad1) + "-" + std::to_string(bad1 + 512) + "," +
                                 std::to_string(bad2) + "-" + std::to_string(bad2 + 512)};
        c.args = {"-I", "big.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("big.fa") + Found(5) + "written.\n";
        c.err = Unreadable("big.fa", laid.starts[1], laid.ends[1], "Input/output error") +
                Unreadable("big.fa", laid.starts[3], laid.ends[3], "Input/output error");
        c.expected = {{"b1_out.fa", laid.copied[0] + laid.copied[2] + laid.copied[4]}};
        cases.push_back(c);

        c.name = "RecordsOfAFileThatShrankLeaveNothing";
        const int64_t cut = laid.starts[3] + 1200000;
        c.fault = {"big.fa", std::to_string(cut) + "-", true};
        c.err = Unreadable("big.fa", laid.starts[3], laid.ends[3], "the file ended before it") +
                Unreadable("big.fa", laid.starts[4], laid.ends[4], "the file ended before it");
        c.expected = {{"b1_out.fa", laid.copied[0] + laid.copied[1] + laid.copied[2]}};
        cases.push_back(c);
    }
    {
        // One bad sector among records that are fetched with one joined read: only the records
        // holding a byte of it are lost.
        std::vector<size_t> sizes;
        for (size_t i = 0; i < 400; ++i)
        {
            sizes.push_back(20 + (i * 37) % 90);
        }
        const Laid laid = LayRecords(sizes);
        const int64_t from = 8192;
        const int64_t to = from + 512;
        Case c;
        c.name = "BadSectorCostsOnlyTheRecordsOnIt";
        std::string names;
        std::string expected;
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            names += "r" + std::to_string(i) + "\n";
            if (laid.starts[i] - 1 < to && laid.ends[i] > from)
            {
                c.err +=
                    Unreadable("joined.fa", laid.starts[i], laid.ends[i], "Input/output error");
            }
            else
            {
                expected += laid.copied[i];
            }
        }
        c.files = {{"joined.fa", laid.file}, {"joined.fa_idx", laid.index}, {"b1", names}};
        c.fault = {"joined.fa", std::to_string(from) + "-" + std::to_string(to)};
        c.args = {"-I", "joined.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("joined.fa") + Found(400) + "written.\n";
        c.expected = {{"b1_out.fa", expected}};
        cases.push_back(c);
    }
    {
        // A disk that fills up while records are written: what the failed write put out is taken
        // back, whether it held whole records of the buffer or the first part of a record larger
        // than the buffer. The output keeps what it held and the records written before.
        const Laid laid = LayRecords({9, 1500000, 12});
        Case c;
        c.name = "FullDiskLeavesNoPartOfARecord";
        c.files = {{"big.fa", laid.file},
                   {"big.fa_idx", laid.index},
                   {"b1", "r2\nr1\nr0\n"},
                   {"b1_out.fa", "old\n"}};
        c.fault = {"b1_out.fa", "500013-", false, true};
        c.args = {"-I", "big.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("big.fa") + Found(3) + "b1_out.fa write failed.\n";
        c.expected = {{"b1_out.fa", "old\n" + laid.copied[0]}};
        cases.push_back(c);

        c.name = "FullDiskLeavesNoPartOfTheBuffer";
        c.files[2] = {"b1", "r2\nr0\n"};
        c.fault = {"b1_out.fa", "9-", false, true};
        c.out = SingleHead("big.fa") + Found(2) + "b1_out.fa write failed.\n";
        c.expected = {{"b1_out.fa", "old\n"}};
        cases.push_back(c);
    }
    {
        // A named bin list that cannot be opened counts; the run goes on with the free arguments.
        Case c;
        c.name = "NamedBinListThatCannotBeOpened";
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}};
        c.args = {"-b", "missing.fof", "-I", "reads.fa", "b1"};
        c.status = 1;
        c.out = "ERROR: Could not open missing.fof\n" + kName +
                "Single name\nFASTA List size=1\nHash reads.fa_idx...\t" + Found(1) + "written.\n";
        c.expected = {{"b1_out.fa", kR1}};
        cases.push_back(c);
    }
    {
        // A directory where a file is expected cannot be opened: as a bin, and it is no quality
        // file.
        Case c;
        c.name = "DirectoryAsBinAndAsQualityFile";
        c.dirs = {"bindir", "reads.qual"};
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}, {"reads.lst", "reads.fa\n"}};
        c.args = {"-i", "reads.lst", "bindir", "b1"};
        c.status = 1;
        c.out = kNoBinList + kName + "FASTA List size=1\nHash reads.fa_idx...\t" +
                "ERROR: Could not open bindir\n" + Found(0) + "written.\n" + Found(1) +
                "written.\n";
        c.expected = {{"b1_out.fa", kR1}};
        cases.push_back(c);

        c.name = "DirectoryAsIndex";
        c.dirs = {"reads.fa_idx"};
        c.files = {kFasta, {"b1", "r1\n"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.out = SingleHead("reads.fa") + "reads.fa_idx failed to open\n" + Found(0) + "written.\n";
        c.expected = {};
        c.absent = {"b1_out.fa"};
        cases.push_back(c);

        c.name = "DirectoryAsInput";
        c.dirs = {"reads.fa"};
        c.files = {kFastaIdx, {"b1", "r1\n"}};
        c.out = SingleHead("reads.fa") + Found(1) + "reads.fa open failed.\nwritten.\n";
        cases.push_back(c);

        c.name = "DirectoryAsOutput";
        c.dirs = {"b1_out.fa"};
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}};
        c.out = SingleHead("reads.fa") + Found(1) + "b1_out.fa open failed.\nwritten.\n";
        c.absent = {};
        cases.push_back(c);

        c.name = "DirectoryAsList";
        c.dirs = {"reads.lst"};
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}};
        c.args = {"-i", "reads.lst", "b1"};
        c.out = kNoBinList + kName + "reads.lst didn't open\n";
        c.absent = {"b1_out.fa"};
        cases.push_back(c);
    }
    {
        // Overlong lines of a bin and of the list end their reading and are told.
        const std::string overlong(300000, 'x');
        Case c;
        c.name = "OverlongBinLine";
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n" + overlong + "\nr2\n"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n";
        c.err = TooLong("b1");
        c.expected = {{"b1_out.fa", kR1}};
        cases.push_back(c);

        // The overlong line's first part is a (missing) input of its own.
        const std::string part(299999, 'x');
        c.name = "OverlongListLine";
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}, {"reads.lst", "reads.fa\n" + overlong}};
        c.args = {"-i", "reads.lst", "b1"};
        c.out = kNoBinList + kName + "FASTA List size=2\nHash reads.fa_idx...\t" + Found(1) +
                "written.\nHash " + part + "_idx...\t" + part + "_idx failed to open\n" + Found(0) +
                "written.\n";
        c.err = TooLong("reads.lst");
        cases.push_back(c);
    }
    {
        // An output that is an input, this one or another of the list, gets nothing.
        Case c;
        c.name = "OutputThatIsTheInputIsRefused";
        c.files = {kFasta, kFastaIdx, {"b1", "r2\n"}};
        c.links = {{"b1_out.fa", "reads.fa"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n";
        c.err = "ERROR: b1_out.fa is the input file reads.fa; nothing appended to it\n";
        c.expected = {kFasta};
        cases.push_back(c);

        c.name = "OutputThatIsAnotherInputIsRefused";
        const FileSpec other = {"b.fa", ">r4\nTTTT\n"};
        c.files = {kFasta,
                   kFastaIdx,
                   other,
                   {"b.fa_idx", "r4 1 9\n"},
                   {"two.lst", "reads.fa\nb.fa\n"},
                   {"b1", "r4\nr1\n"}};
        c.links = {{"b1_out.fa", "b.fa"}};
        c.args = {"-i", "two.lst", "b1"};
        c.out = kNoBinList + kName + "FASTA List size=2\nHash reads.fa_idx...\t" + Found(1) +
                "written.\nHash b.fa_idx...\t" + Found(1) + "written.\n";
        c.err = "ERROR: b1_out.fa is the input file b.fa; nothing appended to it\n"
                "ERROR: b1_out.fa is the input file b.fa; nothing appended to it\n";
        c.expected = {kFasta, other};
        cases.push_back(c);
    }
    {
        // Runs appending to one bin at the same time interleave whole records only: records
        // larger than the copy buffer, most without a final newline.
        Case c;
        c.name = "ParallelRunsAppendWholeRecords";
        c.args = {"-I", "big.fa", "b1"};
        c.parallel = 4;
        c.out = SingleHead("big.fa") + Found(100) + "written.\n";
        c.build = [](Case& built) {
            std::vector<size_t> sizes;
            std::string names;
            for (size_t i = 0; i < 100; ++i)
            {
                sizes.push_back(200001 + (i * 7919) % 100000);
                names.append("r").append(std::to_string(i)).append("\n");
            }
            const Laid laid = LayRecords(sizes);
            built.files = {{"big.fa", laid.file}, {"big.fa_idx", laid.index}, {"b1", names}};
            ShuffledSpec out = {"b1_out.fa", {}};
            for (int run = 0; run < built.parallel; ++run)
            {
                out.records.insert(out.records.end(), laid.copied.begin(), laid.copied.end());
            }
            built.shuffled = {out};
        };
        cases.push_back(c);
    }
    {
        // An index that needs more memory than the run may have ends the run with a message. The
        // whole index is needed when a bin comes through a pipe (it cannot be read ahead).
        Case c;
        c.name = "IndexBeyondTheMemoryLimit";
        c.args = {"-I", "reads.fa", "b1"};
        c.memoryLimit = size_t{64} << 20;
        c.status = 1;
        c.out = SingleHead("reads.fa");
        c.err = "ERROR: not enough memory to load the index reads.fa_idx\n";
        c.absent = {"b1_out.fa"};
        c.links = {{"b1", "/dev/stdin"}};
        c.piped = "n0000001\n";
        // Two million names n0000000, n0000001, ..., each followed by after and a newline.
        const auto manyNames = [](const char* after) {
            std::string lines;
            for (int i = 0; i < 2000000; ++i)
            {
                char line[32];
                snprintf(line, sizeof line, "n%07d%s\n", i, after);
                lines += line;
            }
            return lines;
        };
        c.build = [manyNames](Case& built) {
            built.files = {kFasta, {"reads.fa_idx", manyNames(" 1 9")}};
        };
        cases.push_back(c);

        // From a plain bin file only the lines of its names are kept: the same index fits.
        c.name = "UnwantedRecordsTakeNoMemory";
        c.status = 0;
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n";
        c.err = "";
        c.expected = {{"b1_out.fa", kR1}};
        c.absent = {};
        c.links = {};
        c.piped = "";
        const auto buildIndex = c.build;
        c.build = [buildIndex](Case& built) {
            buildIndex(built);
            built.files.push_back({"b1", "n0000001\n"});
        };
        cases.push_back(c);

        // Bins that name more than the run may hold end it with a message.
        c.name = "WantedNamesBeyondTheMemoryLimit";
        c.status = 1;
        c.out = SingleHead("reads.fa");
        c.err = "ERROR: not enough memory to read the bin b1\n";
        c.expected = {};
        c.absent = {"b1_out.fa"};
        c.build = [buildIndex, manyNames](Case& built) {
            buildIndex(built);
            built.files.push_back({"b1", manyNames("")});
        };
        cases.push_back(c);

        // Blank lines take no room, and the room guessed for the rest is no more than the file
        // can hold.
        c.name = "MostlyBlankIndexWithinTheMemoryLimit";
        c.status = 0;
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n";
        c.err = "";
        c.expected = {{"b1_out.fa", kR1}};
        c.absent = {};
        c.build = [](Case& built) {
            built.files = {
                kFasta, {"reads.fa_idx", "r1 1 9\n" + std::string(40 << 20, '\n')}, {"b1", "r1\n"}};
        };
        cases.push_back(c);

        // A sparse index of 64 GiB: its hole is one overlong line of NUL bytes.
        std::string lines;
        for (int i = 0; i < 1000; ++i)
        {
            lines += "r1 1 9\n";
        }
        c.name = "SparseIndexWithinTheMemoryLimit";
        c.build = nullptr;
        c.files = {kFasta, {"b1", "r1\n"}};
        c.sparse = {{"reads.fa_idx", 0, lines, off_t{64} << 30}};
        c.status = 1;
        c.err = TooLong("reads.fa_idx");
        cases.push_back(c);
    }
    {
        // "qual" in a folder's name does not make an input a quality file.
        Case c;
        c.name = "QualityRuleLooksAtTheFilesOwnName";
        c.dirs = {"equality"};
        c.files = {{"equality/reads.fa", kFasta.content},
                   {"equality/reads.fa_idx", kFastaIdx.content},
                   {"b1", "r1\n"}};
        c.args = {"-I", "equality/reads.fa", "b1"};
        c.out = SingleHead("equality/reads.fa") + Found(1) + "written.\n";
        c.expected = {{"b1_out.fa", kR1}};
        c.absent = {"b1_out.fa.qual"};
        cases.push_back(c);
    }
    return cases;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases = OptionCases();
    const std::vector<Case> failures = FailureCases();
    cases.insert(cases.end(), failures.begin(), failures.end());

    {
        Case c;
        c.name = "SortsByStartAndEndsTheLastRecord";
        c.files = {kFasta, kFastaIdx, {"b1", "r3\nr1\n"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.out = SingleHead("reads.fa") + Found(2) + "written.\n";
        c.expected = {{"b1_out.fa", kR1 + kR3 + "\n"}};
        c.absent = {"b1_out.fa.qual"};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "DuplicatesCountAndCopyTwiceUnknownNamesSkipped";
        c.files = {kFasta, kFastaIdx, {"b1", "r2\nnone\n r 2 \n"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.out = SingleHead("reads.fa") + Found(2) + "written.\n";
        c.expected = {{"b1_out.fa", kR2 + kR2}};
        cases.push_back(c);
    }
    {
        // -I wins over -i; a bin in a folder writes beside it; -o is joined unchanged.
        Case c;
        c.name = "SingleNameWinsOverListAndPrefixJoinsUnchanged";
        c.dirs = {"sub"};
        c.files = {kFasta, kFastaIdx, {"sub/b1", "r2\n"}, {"b2", "r1\n"}};
        c.args = {"-i", "missing.lst", "-I", "reads.fa", "sub/b1"};
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n";
        c.expected = {{"sub/b1_out.fa", kR2}};
        cases.push_back(c);

        c.name = "OutputPrefix";
        c.args = {"-o", "x_", "-I", "reads.fa", "b2"};
        c.expected = {{"x_b2_out.fa", kR1}};
        c.absent = {"b2_out.fa"};
        cases.push_back(c);
    }
    {
        // The list gives the FASTA file and its quality file; the bin list comes first, then
        // the free arguments; a bin file that cannot be opened is reported once per input.
        Case c;
        c.name = "ListWithQualityBinListAndFreeArguments";
        c.dirs = {"out"};
        c.files = {kFasta,
                   kFastaIdx,
                   kQual,
                   kQualIdx,
                   {"reads.lst", "reads.fa\n"},
                   {"bins.fof", "b1\n\n b2\n"},
                   {"b1", "r2\n"},
                   {"b2", "none\n"},
                   {"b3", "r3\nr1"}};
        c.args = {"-o", "out/", "-i", "reads.lst", "-b", "bins.fof", "b3", "gone"};
        c.status = 1; // the bin gone cannot be opened
        const std::string bins = Found(1) + "written.\n" + Found(0) + "written.\n" + Found(2) +
                                 "written.\nERROR: Could not open gone\n" + Found(0) + "written.\n";
        c.out = kName + "Found qual file reads.qual\nFASTA List size=2\n" +
                "Hash reads.fa_idx...\t" + bins + "Hash reads.qual_idx...\t" + bins;
        c.expected = {{"out/b1_out.fa", kR2},
                      {"out/b1_out.fa.qual", kQ2},
                      {"out/b3_out.fa", kR1 + kR3 + "\n"},
                      {"out/b3_out.fa.qual", kQ1 + kQ3}};
        c.absent = {"out/b2_out.fa", "out/b2_out.fa.qual", "out/gone_out.fa", "b1_out.fa"};
        cases.push_back(c);
        const Case crLf = CrLfTwin(
            c, {"reads.lst", "bins.fof", "b1", "b2", "b3", "reads.fa_idx", "reads.qual_idx"});
        cases.push_back(crLf);
        const std::vector<std::string> lists = {"reads.lst", "bins.fof", "b1", "b2", "b3"};
        cases.push_back(BomTwin(c, lists));
        cases.push_back(BomTwin(crLf, lists));
    }
    {
        // An output takes its records input file by input file, not in one start order.
        Case c;
        c.name = "OutputsFillInputByInput";
        c.files = {kFasta,
                   kFastaIdx,
                   {"b.fa", ">r4\nTTTT\n"},
                   {"b.fa_idx", "r4 1 9\n"},
                   {"two.lst", "reads.fa\nb.fa\n"},
                   {"b1", "r4\nr3\n"}};
        c.args = {"-i", "two.lst", "b1"};
        c.out = kNoBinList + kName + "FASTA List size=2\nHash reads.fa_idx...\t" + Found(1) +
                "written.\nHash b.fa_idx...\t" + Found(1) + "written.\n";
        c.expected = {{"b1_out.fa", kR3 + "\n>r4\nTTTT\n"}};
        cases.push_back(c);
        cases.push_back(CrLfTwin(c, {"two.lst", "b1", "reads.fa_idx", "b.fa_idx"}));
        cases.push_back(BomTwin(c, {"two.lst", "b1"}));
    }
    {
        // Only the list's very first bytes can be a byte-order mark: one later, a second one, or
        // one after a space is part of its name, which nothing holds.
        Case c;
        c.name = "ByteOrderMarkOnlyAtTheStart";
        c.files = {kFasta,
                   kFastaIdx,
                   {"b1", "r2\n" + kBom + "r1\n"},
                   {"b2", kBom + kBom + "r3\n"},
                   {"b3", " " + kBom + "r1\n"}};
        c.args = {"-I", "reads.fa", "b1", "b2", "b3"};
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n" + Found(0) + "written.\n" +
                Found(0) + "written.\n";
        c.expected = {{"b1_out.fa", kR2}};
        c.absent = {"b2_out.fa", "b3_out.fa"};
        cases.push_back(c);
    }
    {
        // A quality file found beside its FASTA file and listed on a line of its own is read once,
        // wherever its own line stands.
        const std::string skipped = "reads.qual was already read in this run; skipped\n";
        const std::string fasta = "Hash reads.fa_idx...\t" + Found(1) + "written.\n";
        const std::string qual = "Hash reads.qual_idx...\t" + Found(1) + "written.\n";
        Case c;
        c.name = "QualityFileListedBesideItsFastaIsReadOnce";
        c.files = {
            kFasta,        kFastaIdx, kQual, kQualIdx, {"reads.lst", "reads.fa\nreads.qual\n"},
            {"b1", "r2\n"}};
        c.args = {"-i", "reads.lst", "b1"};
        c.out = kNoBinList + kName + "Found qual file reads.qual\nFASTA List size=3\n" + fasta +
                qual + skipped;
        c.expected = {{"b1_out.fa", kR2}, {"b1_out.fa.qual", kQ2}};
        cases.push_back(c);

        c.name = "QualityFileListedBeforeItsFastaIsReadOnce";
        c.files[4] = {"reads.lst", "reads.qual\nreads.fa\n"};
        c.out = kNoBinList + kName + "Found qual file reads.qual\nFASTA List size=3\n" + qual +
                fasta + skipped;
        cases.push_back(c);

        // The FASTA file's name with ".qual" after it, as `ls reads.fa*` lists it.
        c.name = "QualityFileOfTheListingIsReadOnce";
        c.files = {kFasta,
                   kFastaIdx,
                   {"reads.fa.qual", kQual.content},
                   {"reads.fa.qual_idx", kQualIdx.content},
                   {"reads.lst", "reads.fa\nreads.fa.qual\n"},
                   {"b1", "r2\n"}};
        c.out = kNoBinList + kName + "Found qual file reads.fa.qual\nFASTA List size=3\n" + fasta +
                "Hash reads.fa.qual_idx...\t" + Found(1) + "written.\n" +
                "reads.fa.qual was already read in this run; skipped\n";
        cases.push_back(c);
    }
    {
        // A file is read once by whatever name: again, through a link, by another path.
        Case c;
        c.name = "SameFileByOtherNamesIsReadOnce";
        c.files = {kFasta,
                   kFastaIdx,
                   {"link.fa_idx", kFastaIdx.content},
                   {"reads.lst", "reads.fa\nlink.fa\nreads.fa\n./reads.fa\n"},
                   {"b1", "r1\n"}};
        c.links = {{"link.fa", "reads.fa"}};
        c.args = {"-i", "reads.lst", "b1"};
        c.out = kNoBinList + kName + "FASTA List size=4\nHash reads.fa_idx...\t" + Found(1) +
                "written.\nlink.fa was already read in this run; skipped\n"
                "reads.fa was already read in this run; skipped\n"
                "./reads.fa was already read in this run; skipped\n";
        c.expected = {{"b1_out.fa", kR1}};
        cases.push_back(c);

        // A name that cannot be looked at is used every time, as is a file whose index did not
        // open: it gave no records. Once its records were found by another name, it is skipped.
        c = Case();
        c.name = "FileNotReadIsNotSkipped";
        c.files = {{"gone.fa_idx", "r1 1 9\n"},
                   {"plain.fa", kFasta.content},
                   {"alias.fa_idx", kFastaIdx.content},
                   {"reads.lst", "gone.fa\ngone.fa\nplain.fa\nalias.fa\nplain.fa\n"},
                   {"b1", "r1\n"}};
        c.links = {{"alias.fa", "plain.fa"}};
        c.args = {"-i", "reads.lst", "b1"};
        c.status = 1;
        const std::string gone =
            "Hash gone.fa_idx...\t" + Found(1) + "gone.fa open failed.\n" + "written.\n";
        c.out = kNoBinList + kName + "FASTA List size=5\n" + gone + gone +
                "Hash plain.fa_idx...\tplain.fa_idx failed to open\n" + Found(0) + "written.\n" +
                "Hash alias.fa_idx...\t" + Found(1) + "written.\n" +
                "plain.fa was already read in this run; skipped\n";
        c.expected = {{"b1_out.fa", kR1}};
        cases.push_back(c);
    }
    {
        // Each bin's names are read ahead, before the index, to keep only their lines. A bin that
        // gives its names once (a pipe) or that the run itself appends to is read as it always
        // was, bin by bin, over the whole index: its names are found exactly as then.
        Case c;
        c.name = "PipedBinGivesItsNamesOnce";
        c.files = {kFasta, kFastaIdx, kQual, kQualIdx, {"reads.lst", "reads.fa\n"}};
        c.links = {{"piped", "/dev/stdin"}};
        c.piped = "r3\nr1\n";
        c.args = {"-i", "reads.lst", "piped"};
        c.out = kNoBinList + kName + "Found qual file reads.qual\nFASTA List size=2\n" +
                "Hash reads.fa_idx...\t" + Found(2) + "written.\nHash reads.qual_idx...\t" +
                Found(0) + "written.\n";
        c.expected = {{"piped_out.fa", kR1 + kR3 + "\n"}};
        c.absent = {"piped_out.fa.qual"};
        cases.push_back(c);

        // The second bin is the first one's output: it holds r1's record when it is read.
        c = Case();
        c.name = "BinThatTheRunAppendsTo";
        c.files = {kFasta, {"reads.fa_idx", "r1 1 9\nACGT 10 26\nr3 27 34\n"}, {"b1", "r1\n"}};
        c.args = {"-I", "reads.fa", "b1", "b1_out.fa"};
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n" + Found(1) + "written.\n";
        c.expected = {{"b1_out.fa", kR1}, {"b1_out.fa_out.fa", kR2}};
        cases.push_back(c);

        c.name = "BinThatTheRunAppendsToByAnotherPath";
        c.dirs = {"sub"};
        c.args = {"-I", "reads.fa", "b1", "sub/../b1_out.fa"};
        c.expected = {{"b1_out.fa", kR1}, {"sub/../b1_out.fa_out.fa", kR2}};
        cases.push_back(c);

        // The second bin is a link to the first one's output, which the run creates.
        c.name = "BinThatLinksToAnOutputNotThereYet";
        c.dirs = {};
        c.links = {{"later", "b1_out.fa"}};
        c.args = {"-I", "reads.fa", "b1", "later"};
        c.expected = {{"b1_out.fa", kR1}, {"later_out.fa", kR2}};
        cases.push_back(c);

        // The first bin's output is a link to nothing: appending creates the second bin.
        c.name = "OutputThatLinksToABinNotThereYet";
        c.links = {{"b1_out.fa", "later"}};
        c.expected = {{"later", kR1}, {"later_out.fa", kR2}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "RandomBinsMatchAnOracleSeed" + std::to_string(kOracleSeed);
        c.args = {"-i", "a.lst", "b1", "b2", "gone", "b3"};
        c.status = 1; // the bin gone cannot be opened
        c.build = BuildRandomBinsMatchAnOracle;
        cases.push_back(c);
        cases.push_back(CrLfTwin(c, {"a.lst", "b1", "b2", "b3", "a.fa_idx", "a.qual_idx"}));
        cases.push_back(BomTwin(c, {"a.lst", "b1", "b2", "b3"}));
    }
    {
        Case c;
        c.name = "EmptyFreeArgumentEndsTheBins";
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}, {"b2", "r2\n"}};
        c.args = {"-I", "reads.fa", "b1", "", "b2"};
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n";
        c.expected = {{"b1_out.fa", kR1}};
        c.absent = {"b2_out.fa"};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "AppendsAcrossTwoRuns";
        c.files = {kFasta, kFastaIdx, {"b1", "r2\nr1\n"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.runs = 2;
        c.out = SingleHead("reads.fa") + Found(2) + "written.\n";
        c.expected = {{"b1_out.fa", kR1 + kR2 + kR1 + kR2}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "CreatesOutputsWithMode0664UnderUmask0";
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n";
        c.expected = {{"b1_out.fa", kR1}};
        c.umaskValue = 0;
        c.mode = 0664;
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "MissingIndexYieldsNothing";
        c.files = {kFasta, {"b1", "r1\n"}, {"b2", "r2\n"}};
        c.args = {"-I", "reads.fa", "b1", "b2"};
        c.status = 1;
        c.out = SingleHead("reads.fa") + "reads.fa_idx failed to open\n" + Found(0) + "written.\n" +
                Found(0) + "written.\n";
        c.absent = {"b1_out.fa", "b2_out.fa"};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "MissingInputFile";
        c.files = {{"gone.fa_idx", "r1 1 9\n"}, {"b1", "r1\n"}};
        c.args = {"-I", "gone.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("gone.fa") + Found(1) + "gone.fa open failed.\nwritten.\n";
        c.absent = {"b1_out.fa"};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "OutputThatCannotBeOpened";
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}};
        c.args = {"-o", "nodir/", "-I", "reads.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("reads.fa") + Found(1) + "nodir/b1_out.fa open failed.\nwritten.\n";
        c.absent = {"nodir"};
        cases.push_back(c);
    }
    {
        // A full disk: the failure is told, the next bin is still written, the status is 1.
        Case c;
        c.name = "WriteFailureIsReportedAndTheRunGoesOn";
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}, {"b2", "r2\n"}};
        c.links = {{"b1_out.fa", "/dev/full"}};
        c.args = {"-I", "reads.fa", "b1", "b2"};
        c.status = 1;
        c.out = SingleHead("reads.fa") + Found(1) + "b1_out.fa write failed.\n" + Found(1) +
                "written.\n";
        c.expected = {{"b2_out.fa", kR2}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "NoListAndNoSingleName";
        c.args = {"b1"};
        c.status = 1;
        c.out = kNoBinList + kName + " didn't open\n";
        cases.push_back(c);

        c.name = "ListThatCannotBeOpened";
        c.args = {"-i", "missing.lst", "b1"};
        c.out = kNoBinList + kName + "missing.lst didn't open\n";
        cases.push_back(c);
    }
    {
        // Each naming rule, its fallback, only the first applicable rule tried, and a list line
        // naming a quality file itself.
        Case c;
        c.name = "QualityFileDiscovery";
        c.dirs = {"dir"};
        c.files = {{"reads.lst", "dir/a.fa\n\ndir/b.fasta\nfasta.c.wgs\nd.fa.orig\ndir/fasta\n"
                                 "e.fa.qual\nf.fa\ng.fa \nfa.x.fa\nh"},
                   {"dir/a.qual", ""},
                   {"qual.c.wgs", ""},
                   {"d.fa.qual", ""},
                   {"dir/fasta.qual", ""},
                   {"e.fa.qual", ""},
                   {"f.fa.qual", ""},
                   {"g.fa .qual", ""},
                   {"fa.x.qual", ""},
                   {"h.qual", ""}};
        c.args = {"-i", "reads.lst"};
        std::string out = kNoBinList + kName;
        for (const char* found : {"dir/a.qual", "qual.c.wgs", "d.fa.qual", "dir/fasta.qual",
                                  "f.fa.qual", "g.fa .qual", "h.qual"})
        {
            out += std::string("Found qual file ") + found + "\n";
        }
        out += "FASTA List size=17\n";
        c.status = 1; // no index is there
        // Without bins every input prints only its index line.
        for (const char* input :
             {"dir/a.fa", "dir/a.qual", "dir/b.fasta", "fasta.c.wgs", "qual.c.wgs", "d.fa.orig",
              "d.fa.qual", "dir/fasta", "dir/fasta.qual", "e.fa.qual", "f.fa", "f.fa.qual", "g.fa ",
              "g.fa .qual", "fa.x.fa", "h", "h.qual"})
        {
            out += "Hash " + std::string(input) + "_idx...\t" + input + "_idx failed to open\n";
        }
        c.out = out;
        cases.push_back(c);
    }
    {
        // CR LF index lines parse; a carriage return that ends a bin line is part of its line end,
        // one inside a name stays and finds nothing; the last line of a name wins; an index line
        // without numbers gives 0, 0.
        Case c;
        c.name = "IndexAndBinLineForms";
        c.files = {kFasta,
                   {"reads.fa_idx", "r1 1 9\r\nr2 1 9\r\n\nr2\t10\t26\r\nr3 27 34"},
                   {"crlf", "r1\r\nr\r3\r\n\r\nr2\r"},
                   {"plain", "r2\nr1\nr3\n"}};
        c.args = {"-I", "reads.fa", "crlf", "plain"};
        c.out = SingleHead("reads.fa") + Found(2) + "written.\n" + Found(3) + "written.\n";
        c.expected = {{"crlf_out.fa", kR1 + kR2}, {"plain_out.fa", kR1 + kR2 + kR3 + "\n"}};
        cases.push_back(c);
    }
    {
        // A line beyond 299999 characters ends the reading of the index after its first part.
        Case c;
        c.name = "OverlongIndexLineEndsTheIndex";
        c.files = {kFasta,
                   {"reads.fa_idx", "r1 1 9\n" + std::string(300000, 'x') + "\nr2 10 26\n"},
                   {"b1", "r1\nr2\n"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n";
        c.err = "ERROR: reading reads.fa_idx stopped at a line longer than 299999 characters\n";
        c.expected = {{"b1_out.fa", kR1}};
        cases.push_back(c);
    }
    {
        // Ranges outside the file are skipped with a line on standard error; equal starts keep
        // the bin's order; the run goes on and ends with status 1.
        Case c;
        c.name = "RangesOutsideTheFileAreSkipped";
        c.files = {kFasta,
                   {"reads.fa_idx", "r1 1 9\nzero 0 5\nback 9 3\npast 27 35\nr3 27 34\n"
                                    "far 3000000000 3000000010\nneg -4 2\nlone\n"},
                   {"b1", "r1\nfar\nzero\nback\npast\nr3\nneg\nlone\n"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("reads.fa") + Found(8) + "written.\n";
        const std::string skip = "WARNING: record outside its input file, skipped: file=reads.fa ";
        c.err = skip + "start=-4 end=2\n" + skip + "start=0 end=5\n" + skip + "start=0 end=0\n" +
                skip + "start=9 end=3\n" + skip + "start=27 end=35\n" + skip +
                "start=3000000000 end=3000000010\n";
        c.expected = {{"b1_out.fa", kR1 + kR3 + "\n"}};
        cases.push_back(c);
    }
    {
        // Records around the 200000-byte buffer are copied whole; the newline follows only the
        // true last byte.
        Case c;
        c.name = "RecordsBeyondTheBufferAreCopiedWhole";
        c.build = BuildRecordsBeyondTheBufferAreCopiedWhole;
        cases.push_back(c);
    }
    {
        // Many records of a bin, near and far from each other, overlapping ranges and names
        // listed twice, more than a thousand in all: the output is every record sliced out of the
        // file, in stable start order.
        Case c;
        c.name = "ManyRecordsNearAndFar";
        c.build = BuildManyRecordsNearAndFar;
        cases.push_back(c);
    }
    {
        // An index whose first part holds a few long lines and the rest thousands of short ones:
        // the room reserved after its first read is far too small and the name map grows.
        Case c;
        c.name = "NameMapGrowsPastItsEstimate";
        c.build = BuildNameMapGrowsPastItsEstimate;
        cases.push_back(c);
    }
    {
        // Positions beyond 4 GiB are read as 64-bit offsets (the file is mostly a hole).
        const off_t offset = (off_t{1} << 32) + 100;
        const std::string record = ">far\nACGT\n";
        Case c;
        c.name = "PositionsBeyondFourGiB";
        c.sparse = {{"huge.fa", offset, record}};
        c.files = {{"huge.fa_idx",
                    "far " + std::to_string(offset + 1) + " " + std::to_string(offset + 10) + "\n"},
                   {"b1", "far\n"}};
        c.args = {"-I", "huge.fa", "b1"};
        c.out = SingleHead("huge.fa") + Found(1) + "written.\n";
        c.expected = {{"b1_out.fa", record}};
        cases.push_back(c);
    }
    {
        Case c;
        c.name = "RepeatedOptionKeepsItsLastValue";
        c.files = {kFasta, kFastaIdx, {"b1", "r1\n"}};
        c.args = {"-I", "gone.fa", "-o", "x_", "-I", "reads.fa", "-o", "y_", "b1"};
        c.out = SingleHead("reads.fa") + Found(1) + "written.\n";
        c.expected = {{"y_b1_out.fa", kR1}};
        c.absent = {"x_b1_out.fa"};
        cases.push_back(c);
    }
    {
        // A number is the next digit run wherever it stands, negated only by a '-' right before
        // it ('+' never counts); a run beyond the 64-bit range saturates.
        Case c;
        c.name = "IndexNumbersAreTheNextDigitRuns";
        c.files = {kFasta,
                   {"reads.fa_idx", "r1 at=1,to=9\nr2 +10 ..26\nr3 27-34\n"
                                    "big 99999999999999999999999 1\n"},
                   {"b1", "big\nr3\nr2\nr1\n"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.status = 1;
        c.out = SingleHead("reads.fa") + Found(4) + "written.\n";
        const std::string skip = "WARNING: record outside its input file, skipped: file=reads.fa ";
        c.err = skip + "start=27 end=-34\n" + skip + "start=9223372036854775807 end=1\n";
        c.expected = {{"b1_out.fa", kR1 + kR2}};
        cases.push_back(c);
    }
    {
        // A line of 299999 characters is still read whole, and the lines after it too.
        const std::string longLine = "r2 10 26 " + std::string(299999 - 9, 'x');
        Case c;
        c.name = "IndexLineOfTheLongestLengthIsReadWhole";
        c.files = {kFasta, {"reads.fa_idx", longLine + "\nr3 27 34\n"}, {"b1", "r3\nr2\n"}};
        c.args = {"-I", "reads.fa", "b1"};
        c.out = SingleHead("reads.fa") + Found(2) + "written.\n";
        c.expected = {{"b1_out.fa", kR2 + kR3 + "\n"}};
        cases.push_back(c);
    }
    {
        // An index of many megabytes of long names, all of them looked up: every name survives
        // being read in more than one piece.
        Case c;
        c.name = "IndexOfManyMegabytesKeepsEveryName";
        c.build = BuildIndexOfManyMegabytesKeepsEveryName;
        cases.push_back(c);
    }
    {
        // A base that is just "fa" looks for dir + "qual"; a "fasta" before the last dot keeps
        // its word (read1.fasta.orig -> read1.fasta.qual, whatever the usage text shows).
        Case c;
        c.name = "QualityFileOfABareWordAndOfAFastaMiddle";
        c.dirs = {"x"};
        c.files = {{"reads.lst", "x/fa\nr.fasta.orig\n"},
                   {"x/qual", ""},
                   {"x/fa.qual", ""},
                   {"r.fasta.qual", ""},
                   {"r.fa.qual", ""}};
        c.args = {"-i", "reads.lst"};
        c.status = 1; // no index is there
        std::string out =
            kNoBinList + kName +
            "Found qual file x/qual\nFound qual file r.fasta.qual\nFASTA List size=4\n";
        for (const char* input : {"x/fa", "x/qual", "r.fasta.orig", "r.fasta.qual"})
        {
            out += "Hash " + std::string(input) + "_idx...\t" + input + "_idx failed to open\n";
        }
        c.out = out;
        cases.push_back(c);
    }
    return cases;
}

class ReadPickCase : public testing::TestWithParam<Case>
{};

TEST_P(ReadPickCase, MatchesExactly)
{
    if (GetParam().memoryLimit != 0 && kSanitized)
    {
        GTEST_SKIP() << "the sanitizers' runtime needs more address space than the limit";
    }
    Case c = GetParam();
    if (c.build)
    {
        c.build(c);
    }
    TempDir work;
    TempDir streams;
    ASSERT_FALSE(work.Path().empty());
    ASSERT_FALSE(streams.Path().empty());
    for (const std::string& dir : c.dirs)
    {
        fs::create_directories(work.Path() / dir);
    }
    for (const FileSpec& file : c.files)
    {
        WriteWhole(work.Path() / file.name, file.content);
    }
    for (const FileSpec& link : c.links)
    {
        fs::create_symlink(link.content, work.Path() / link.name);
    }
    for (const SparseSpec& file : c.sparse)
    {
        const std::string path = (work.Path() / file.name).string();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, file.content.data(), file.content.size(), file.offset),
                  static_cast<ssize_t>(file.content.size()));
        if (file.length != 0)
        {
            ASSERT_EQ(ftruncate(fd, file.length), 0);
        }
        close(fd);
    }

    const RunSetup setup = {c.args, c.umaskValue, c.fault, c.memoryLimit, c.piped};
    for (int run = 0; run < c.runs; ++run)
    {
        std::vector<pid_t> children;
        for (int k = 0; k < c.parallel; ++k)
        {
            const fs::path runStreams = streams.Path() / std::to_string(k);
            fs::create_directories(runStreams);
            children.push_back(StartProgram(work.Path(), runStreams, setup));
        }
        for (int k = 0; k < c.parallel; ++k)
        {
            const RunResult result =
                FinishProgram(children[static_cast<size_t>(k)], streams.Path() / std::to_string(k));
            if (run + 1 < c.runs)
            {
                continue; // the last run's streams and status are compared
            }
            SCOPED_TRACE("run " + std::to_string(k));
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.out, c.out);
            EXPECT_EQ(result.err, c.err);
        }
    }
    for (const ShuffledSpec& file : c.shuffled)
    {
        std::vector<std::string> records = SplitRecords(ReadWhole(work.Path() / file.name));
        std::vector<std::string> expected = file.records;
        std::sort(records.begin(), records.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(records.size(), expected.size()) << file.name;
        EXPECT_TRUE(records == expected) << file.name << " holds a broken or missing record";
    }
    for (const FileSpec& file : c.expected)
    {
        const fs::path path = work.Path() / file.name;
        EXPECT_TRUE(fs::exists(path)) << file.name;
        EXPECT_EQ(ReadWhole(path), file.content) << file.name;
    }
    for (const std::string& name : c.absent)
    {
        EXPECT_FALSE(fs::exists(work.Path() / name)) << name;
    }
    if (c.mode != 0)
    {
        struct stat status;
        ASSERT_EQ(stat((work.Path() / c.expected.at(0).name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, c.mode);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadPickCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& row) { return row.param.name; });

} // namespace
