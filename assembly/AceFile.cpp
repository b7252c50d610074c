// The ACE reader: the section search, the parsers of the AS, CO, BQ, AF, BS and RD sections and
// the read-name indexes of an assembly.
#include "assembly/AceFile.h"

#include "foundation/CLibraryAdditions.h"
#include "foundation/FileUtils.h"
#include "foundation/ParseUtils.h"

#include <string.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// ForEachLine of the foundation, over lines read with GetAceLine.
template <typename Process>
bool ForEachAceLine(std::istream& in, std::string& line, Process&& process)
{
    for (;;)
    {
        GetAceLine(in, line);
        const bool ended = LineReadEnded(in);
        if (process(line))
        {
            return true;
        }
        if (ended)
        {
            return false;
        }
    }
}

// The lines of one consensus or read are gathered here and then appended to its bases at once:
// one allocation of the exact size per sequence rather than a doubling series per read (which
// leaves the allocator with millions of freed blocks to sort through, and up to half of every
// list unused).
std::string gBases;

// The most reads a CO count reserves room for ahead.
constexpr int kMaxReadHint = 1 << 22;

// Appends the gathered lines to the sequence's bases and empties the gathering buffer.
void AppendBases(Sequence& s, std::string& lines)
{
    if (s.mBases.empty())
    {
        s.mBases.assign(lines.begin(), lines.end());
    }
    else
    {
        s.mBases.reserve(s.mBases.size() + lines.size());
        s.mBases.insert(s.mBases.end(), lines.begin(), lines.end());
    }
    lines.clear();
    // A very long consensus must not keep its buffer for the rest of the run.
    if (lines.capacity() > (1u << 24))
    {
        lines.shrink_to_fit();
    }
}

bool IsWS(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool IsBlank(std::string_view text)
{
    for (char c : text)
    {
        if (!IsWS(c))
        {
            return false;
        }
    }
    return true;
}

// Where the line carries the keyword: the position of its first occurrence when whitespace or the
// end of the line follows it (a carriage return is not whitespace), npos otherwise.
size_t CarriedAt(std::string_view line, std::string_view keyword)
{
    const size_t at = line.find(keyword);
    if (at == std::string_view::npos)
    {
        return at;
    }
    const size_t after = at + keyword.size();
    return after == line.size() || IsWS(line[after]) ? at : std::string_view::npos;
}

bool Carries(std::string_view line, std::string_view keyword)
{
    return CarriedAt(line, keyword) != std::string_view::npos;
}

// The records of the format. A line starts a record when its first word (after any spaces or
// tabs) is the record's keyword, followed by whitespace or the end of the line; a keyword inside
// other text ("COMMENT{", "TEMPLATE: xRD ") starts nothing. Tag blocks are opened by RT{, CT{
// and WA{ in the same way. An AS record past the first line (the next file of files joined)
// belongs to no contig: it ends what comes before it and is passed over.
enum class Record : unsigned char
{
    None,
    AS,
    CO,
    BQ,
    AF,
    BS,
    RD,
    QA,
    DS,
    Tag,
};

// Where the first word of the line begins.
size_t FirstWordAt(std::string_view line)
{
    size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
    {
        ++at;
    }
    return at;
}

Record RecordOf(std::string_view line)
{
    const size_t at = FirstWordAt(line);
    if (line.size() - at < 2)
    {
        return Record::None;
    }
    const char a = line[at];
    const char b = line[at + 1];
    const auto endsWord = [&](size_t after) { return after == line.size() || IsWS(line[after]); };
    if (!endsWord(at + 2))
    {
        const bool tag =
            line[at + 2] == '{' && endsWord(at + 3) &&
            ((a == 'R' && b == 'T') || (a == 'C' && b == 'T') || (a == 'W' && b == 'A'));
        return tag ? Record::Tag : Record::None;
    }
    switch (a)
    {
    case 'A':
        return b == 'F' ? Record::AF : b == 'S' ? Record::AS : Record::None;
    case 'B':
        return b == 'S' ? Record::BS : b == 'Q' ? Record::BQ : Record::None;
    case 'C':
        return b == 'O' ? Record::CO : Record::None;
    case 'D':
        return b == 'S' ? Record::DS : Record::None;
    case 'Q':
        return b == 'A' ? Record::QA : Record::None;
    case 'R':
        return b == 'D' ? Record::RD : Record::None;
    default:
        return Record::None;
    }
}

// Where the fields of a record line begin: right after its keyword.
int FieldsAt(const std::string& line)
{
    return static_cast<int>(FirstWordAt(line)) + 2;
}

const char* KeywordOf(Record r)
{
    switch (r)
    {
    case Record::CO:
        return "CO";
    case Record::BQ:
        return "BQ";
    case Record::AF:
        return "AF";
    case Record::BS:
        return "BS";
    case Record::RD:
        return "RD";
    case Record::QA:
        return "QA";
    case Record::DS:
        return "DS";
    default:
        return "";
    }
}

// The place of a contig's sections in the order they come in: BQ, AF, BS, RD; 0 for the other
// records.
int SectionRank(Record r)
{
    switch (r)
    {
    case Record::BQ:
        return 1;
    case Record::AF:
        return 2;
    case Record::BS:
        return 3;
    case Record::RD:
        return 4;
    default:
        return 0;
    }
}

// True when the line ends a consensus or a read's bases, as a blank line does: a line that starts
// a record. A line of only AS, RD or BS holds bases (the letters are base codes, and those
// records always carry fields), as does a line of only DS while at least two more bases are due.
bool EndsSequence(std::string_view text, size_t gathered, int64_t announced)
{
    // Most lines of a sequence are runs of base letters, where the third character already shows
    // that no keyword is their first word.
    if (text.size() > 2 && !IsWS(text[0]) && !IsWS(text[2]) && text[2] != '{')
    {
        return false;
    }
    if (IsBlank(text))
    {
        return true;
    }
    if (RecordOf(text) == Record::None)
    {
        return false;
    }
    if (text == "RD" || text == "BS" || text == "AS")
    {
        return false;
    }
    return !(text == "DS" && announced - static_cast<int64_t>(gathered) >= 2);
}

// Reads the lines of a consensus or read up to a blank line or a line that starts a record,
// under the line-loop rule, gathering the other lines whole into gBases; announced is the length
// the CO or RD line gives. The lines are taken from readbuf as they are read; line receives the
// last one read. Returns true when that line ended the sequence (and was not gathered).
bool GatherSequenceLines(std::istream& in, std::string& line, int64_t announced)
{
    std::string_view text;
    bool stopped = false;
    for (;;)
    {
        ReadAceLine(in);
        const bool ended = LineReadEnded(in);
        text = std::string_view(readbuf, strlen(readbuf));
        if (EndsSequence(text, gBases.size(), announced))
        {
            stopped = true;
            break;
        }
        gBases.append(text);
        if (ended)
        {
            break;
        }
    }
    line.assign(text);
    return stopped;
}

// True when a whitespace-delimited word of the line begins a number as strtol reads one: a
// digit, or a sign and a digit.
bool HoldsNumber(std::string_view line)
{
    bool wordStart = true;
    for (size_t k = 0; k < line.size(); ++k)
    {
        const char c = line[k];
        if (IsWS(c))
        {
            wordStart = true;
            continue;
        }
        if (wordStart)
        {
            const char digit = (c == '+' || c == '-') && k + 1 < line.size() ? line[k + 1] : c;
            if (digit >= '0' && digit <= '9')
            {
                return true;
            }
        }
        wordStart = false;
    }
    return false;
}

// The report of a line that mentions a section keyword without carrying it.
void ReportStrayKeyword(const std::string& keyword, const std::string& line)
{
    std::cerr << "Find Token How did we get here? "
              << "\n"
              << "feature=" << keyword << "idx=" << static_cast<int>(line.find(keyword))
              << " linesize=" << line.size() << " templine=" << line << "\n";
}

// How the search for one of a contig's BQ, AF, BS or RD sections ended.
enum class SectionSearch
{
    Found,     // line starts a record of the section
    Absent,    // line starts a record of a later section: the contig has no such section
    ContigEnd, // the input ended, or line starts a CO record or one of an earlier section (a
               // contig whose CO line is missing): the contig has nothing more
};

// The search for a contig's BQ, AF, BS or RD section, from the current line on. Lines that start
// no section record (blank lines, tags, stray QA or DS lines) are passed over. A contig may lack
// a section (the writer gives a contig without reads no AF, BS or RD lines, some assemblers
// write no BS lines, a hand-edited file may have lost its BQ section): a record of a later
// section ends the search, and that section is searched from there. A CO record, or the record
// of a section already passed, belongs to the next contig, whose search then takes that line as
// its current line.
SectionSearch FindContigSection(std::istream& in, Record section, std::string& line)
{
    const int wanted = SectionRank(section);
    SectionSearch stop = SectionSearch::Found;
    const auto stops = [&](const std::string& l) {
        const Record r = RecordOf(l);
        const int rank = SectionRank(r);
        if (r == Record::CO || (rank != 0 && rank < wanted))
        {
            stop = SectionSearch::ContigEnd;
            return true;
        }
        if (rank == 0)
        {
            return false;
        }
        stop = rank == wanted ? SectionSearch::Found : SectionSearch::Absent;
        return true;
    };
    if (stops(line) || ForEachAceLine(in, line, stops))
    {
        return stop;
    }
    return SectionSearch::ContigEnd;
}

// The names of the AF lines of the contig being read, in file order, end to end: the AF line k
// names gAfNames[gAfEnds[k - 1] .. gAfEnds[k]).
std::string gAfNames;
std::vector<size_t> gAfEnds;

std::string_view AfName(size_t k)
{
    const size_t begin = k == 0 ? 0 : gAfEnds[k - 1];
    return std::string_view(gAfNames).substr(begin, gAfEnds[k] - begin);
}

} // namespace

bool ReadAceLine(std::istream& in)
{
    return ReadListLine(in);
}

bool GetAceLine(std::istream& in, std::string& line)
{
    return GetListLine(in, line);
}

bool ContainsWSPadded(std::string& line, std::string keyword)
{
    return Carries(line, keyword);
}

bool FindToken(std::istream& in, std::string keyword, std::string& line)
{
    if (Contains(line, keyword))
    {
        return true;
    }
    return ForEachAceLine(in, line, [&](std::string& l) { return Contains(l, keyword); });
}

bool FindTokenPlusWS(std::istream& in, std::string keyword, std::string& line)
{
    // The current line is taken as it is: the parsers hand over the line that ended their
    // section, which the next search accepts without the whitespace test.
    if (Contains(line, keyword))
    {
        return true;
    }
    if (!ForEachAceLine(in, line, [&](std::string& l) { return Contains(l, keyword); }))
    {
        return false;
    }
    if (ContainsWSPadded(line, keyword))
    {
        return true;
    }
    ReportStrayKeyword(keyword, line);
    return false;
}

namespace {

// The CO search of the reader, from the current line on, up to a line that starts a CO record.
// Contig sections on the way (a contig whose CO line is missing) are not read: the first of
// them is told, with the contig read last (previous, null before the first), and each read
// record among them by its name. Returns false when the input ended first; told says whether
// anything was told.
bool FindContigStart(std::istream& in, std::string& line, const Contig* previous, bool& told)
{
    bool stretch = false;
    const auto starts = [&](const std::string& l) {
        const Record r = RecordOf(l);
        if (r == Record::CO)
        {
            return true;
        }
        if (SectionRank(r) != 0 || r == Record::QA || r == Record::DS)
        {
            if (!stretch)
            {
                std::cerr << "WARNING: " << KeywordOf(r) << " line after "
                          << (previous ? "contig " + previous->mName : std::string("the AS line"))
                          << " stands in no contig (its CO line is missing); skipped to the next"
                          << " CO line\n";
                stretch = true;
            }
            if (r == Record::RD)
            {
                int next = 0;
                std::cerr << "WARNING: read " << GetNextWSDelimitedString(l, FieldsAt(l), next)
                          << " stands in no contig; not read\n";
            }
        }
        return false;
    };
    const bool found = starts(line) || ForEachAceLine(in, line, starts);
    told = stretch;
    return found;
}

// Gives each read of the contig the AF line of its own name (reads of one name take that name's
// AF lines in turn), so that a missing or surplus AF line or read record moves no other read. A
// read without an AF line keeps no start (kNoAlignStart) and the NUL letter; both it and an AF
// line without a read are told. Returns true when anything was told. When the AF lines name the
// reads in order, the placements stay exactly as read.
bool PlaceReads(Contig& c)
{
    std::vector<Sequence>& reads = c.mReads.mSeqs;
    const size_t lines = gAfEnds.size();
    if (lines == reads.size())
    {
        size_t i = 0;
        while (i < lines && AfName(i) == reads[i].mName)
        {
            ++i;
        }
        if (i == lines)
        {
            return false;
        }
    }
    std::unordered_map<std::string_view, std::vector<size_t>> byName;
    for (size_t k = lines; k-- > 0;)
    {
        byName[AfName(k)].push_back(k);
    }
    std::vector<int> starts(reads.size(), kNoAlignStart);
    std::vector<char> letters(reads.size(), '\0');
    bool told = false;
    for (size_t i = 0; i < reads.size(); ++i)
    {
        const auto found = byName.find(reads[i].mName);
        if (found == byName.end() || found->second.empty())
        {
            std::cerr << "WARNING: read " << reads[i].mName << " of contig " << c.mName
                      << " has no AF line; it has no start\n";
            told = true;
            continue;
        }
        const size_t k = found->second.back();
        found->second.pop_back();
        starts[i] = c.mAlignStart[k];
        letters[i] = c.mAlignDir[k];
    }
    for (size_t k = 0; k < lines; ++k)
    {
        std::vector<size_t>& left = byName[AfName(k)];
        if (!left.empty() && left.back() == k)
        {
            left.pop_back();
            std::cerr << "WARNING: contig " << c.mName << " has an AF line for " << AfName(k)
                      << " but no such read\n";
            told = true;
        }
    }
    c.mAlignStart = std::move(starts);
    c.mAlignDir = std::move(letters);
    return told;
}

// Tells every read whose name an earlier read of the assembly has, in its contig or in another;
// the read index keeps the later one. The reads are found by name in one open-addressing table
// of read positions (contig + 1 in the high half, read in the low half; 0 for a free slot).
void TellReadsOfOneName(const std::vector<Contig>& contigs)
{
    size_t total = 0;
    for (const Contig& c : contigs)
    {
        total += c.mReads.mSeqs.size();
    }
    size_t slots = 16;
    while (slots < 2 * total)
    {
        slots *= 2;
    }
    std::vector<uint64_t> table(slots, 0);
    const std::hash<std::string_view> hash;
    for (size_t k = 0; k < contigs.size(); ++k)
    {
        const std::vector<Sequence>& reads = contigs[k].mReads.mSeqs;
        for (size_t r = 0; r < reads.size(); ++r)
        {
            const std::string& name = reads[r].mName;
            size_t at = hash(name) & (slots - 1);
            for (; table[at] != 0; at = (at + 1) & (slots - 1))
            {
                const size_t first = static_cast<size_t>(table[at] >> 32) - 1;
                if (contigs[first].mReads.mSeqs[table[at] & 0xffffffffu].mName != name)
                {
                    continue;
                }
                if (first == k)
                {
                    std::cerr << "WARNING: contig " << contigs[k].mName << " holds two reads named "
                              << name << "\n";
                }
                else
                {
                    std::cerr << "WARNING: read " << name << " stands in contig "
                              << contigs[first].mName << " and in contig " << contigs[k].mName
                              << "\n";
                }
                break;
            }
            if (table[at] == 0)
            {
                table[at] = (uint64_t{k + 1} << 32) | r;
            }
        }
    }
}

} // namespace

void AceFile::Read(std::istream& in)
{
    mIsConsistent = true;
    std::string line;
    GetAceLine(in, line);
    // A file whose first line is a CO record has no AS line: it counts nothing, and the line is
    // its first contig's.
    const bool counted = RecordOf(line) != Record::CO;
    int next = 0;
    mNumContigs = counted ? GetNextInteger(line, 0, next) : 0;
    mNumReads = counted ? GetNextInteger(line, next, next) : 0;
    // A negative count holds no contig. Contigs past the count are added as they come (ParseCO).
    const int wanted = mNumContigs < 0 ? 0 : mNumContigs;
    try
    {
        mContigs.resize(static_cast<size_t>(wanted));
    }
    catch (const std::exception&)
    {
        // The list stays as it was; the contigs of the file are added as they come.
        std::cerr << "WARNING: Unable to allocate contigs=" << mNumContigs
                  << "; only the contigs read are kept\n";
        mIsConsistent = false;
    }

    int contigIndex = 0;
    if (counted)
    {
        line.clear();
    }
    do
    {
        bool told = false;
        const bool found =
            FindContigStart(in, line, contigIndex > 0 ? &mContigs[contigIndex - 1] : nullptr, told);
        if (told)
        {
            mIsConsistent = false;
        }
        if (!found)
        {
            continue;
        }
        line = ParseCO(in, line, contigIndex);
        Contig& c = mContigs[contigIndex];
        SectionSearch search = FindContigSection(in, Record::BQ, line);
        if (search == SectionSearch::Found)
        {
            line = ParseBQ(in, line, contigIndex);
        }
        else
        {
            // No values for the consensus just read: none of what the contig held stays.
            c.mQuality.mValues.clear();
            std::cerr << "WARNING: contig " << c.mName << " has no BQ section\n";
            mIsConsistent = false;
        }
        if (search != SectionSearch::ContigEnd)
        {
            search = FindContigSection(in, Record::AF, line);
            if (search == SectionSearch::Found)
            {
                line = ParseAF(in, line, contigIndex);
            }
        }
        if (search != SectionSearch::ContigEnd)
        {
            search = FindContigSection(in, Record::BS, line);
            if (search == SectionSearch::Found)
            {
                line = ParseBS(in, line, contigIndex);
            }
        }
        if (search != SectionSearch::ContigEnd &&
            FindContigSection(in, Record::RD, line) == SectionSearch::Found)
        {
            line = ParseRD(in, line, contigIndex);
        }
        if (PlaceReads(c))
        {
            mIsConsistent = false;
        }
        ++contigIndex;
        // A CO record on the last line (no newline after it) still starts a contig.
    } while (!LineReadEnded(in) || RecordOf(line) == Record::CO);

    int seen = 0;
    for (const Contig& c : mContigs)
    {
        if (!c.mBases.empty())
        {
            ++seen;
        }
        const int reads = static_cast<int>(c.mReads.mSeqs.size());
        if (reads != c.mNumReads)
        {
            std::cerr << "INCONSISTENT CONTIG READS: " << c.mName << " Reads seen=" << reads
                      << "  reads reported=" << c.mNumReads << "\n";
            mIsConsistent = false;
        }
    }
    if (seen != mNumContigs)
    {
        std::cerr << "INCONSISTENT ACE FILE: Contigs seen = " << seen
                  << " contigs reported=" << mNumContigs << "\n";
        mIsConsistent = false;
    }

    TellReadsOfOneName(mContigs);
}

std::string AceFile::ParseCO(std::istream& in, std::string& line, int& contigIndex)
{
    // A contig past the end of the list (more CO records than the AS line counts, or the list
    // could not be sized to the count) is added there; a negative index, which no reading gives,
    // adds one at the end.
    const size_t at = contigIndex < 0 ? mContigs.size() : static_cast<size_t>(contigIndex);
    if (at >= mContigs.size())
    {
        mContigs.resize(at + 1);
    }
    Contig& c = mContigs[at];
    c.mBases.clear();
    c.mReads.mSeqs.clear();
    c.mAlignStart.clear();
    c.mAlignDir.clear();
    gAfNames.clear();
    gAfEnds.clear();

    int next = 0;
    c.mName = GetNextWSDelimitedString(line, FieldsAt(line), next);
    c.mNumPaddedBases = GetNextInteger(line, next, next);
    c.mNumReads = GetNextInteger(line, next, next);
    c.mNumBaseSeqs = GetNextInteger(line, next, next);
    if (contigIndex < 0 || contigIndex >= mNumContigs)
    {
        std::cerr << "WARNING: contig " << c.mName << " is past the " << mNumContigs
                  << " contigs of the AS line; read all the same\n";
        mIsConsistent = false;
    }
    GatherSequenceLines(in, line, c.mNumPaddedBases);
    AppendBases(c, gBases);
    if (c.mNumPaddedBases != static_cast<int>(c.mBases.size()))
    {
        std::cerr << "WARNING: PaddedBases = " << c.mNumPaddedBases
                  << " C.mConsensus.size=" << c.mBases.size() << "\n";
        // The warning names no contig.
        std::cerr << "WARNING: contig " << c.mName << " holds " << c.mBases.size()
                  << " padded bases; its CO line says " << c.mNumPaddedBases << "\n";
        mIsConsistent = false;
    }
    return line;
}

std::string AceFile::ParseBQ(std::istream& in, std::string& line, int& contigIndex)
{
    Contig& c = mContigs[contigIndex];
    std::vector<int>& values = c.mQuality.mValues;
    values.clear();
    const std::vector<char>& consensus = c.mBases;
    values.reserve(consensus.size());
    size_t p = 0;
    size_t taken = 0;
    std::vector<int> lineValues;
    bool twice = false;
    ForEachAceLine(in, line, [&](std::string& l) {
        // A line that starts a record (the AF lines, or the next contig right after the values)
        // ends them as a blank line does, and is handed on; so does a line without a number (the
        // consensus of a contig whose CO line is missing). The BQ line written twice is passed
        // over (and told).
        if (ContainsOnlyWS(l) || RecordOf(l) != Record::None || !HoldsNumber(l))
        {
            if (!twice && taken == 0 && RecordOf(l) == Record::BQ)
            {
                twice = true;
                return false;
            }
            return true;
        }
        lineValues.clear();
        GetIntsFromLine(l, lineValues);
        taken += lineValues.size();
        for (int v : lineValues)
        {
            // Pads take 0; a position past the consensus counts as a base.
            while (p < consensus.size() && consensus[p] == '*')
            {
                values.push_back(0);
                ++p;
            }
            values.push_back(v);
            ++p;
        }
        return false;
    });
    if (twice)
    {
        std::cerr << "WARNING: contig " << c.mName << " has its BQ line twice\n";
        mIsConsistent = false;
    }
    const size_t unpadded =
        consensus.size() - static_cast<size_t>(std::count(consensus.begin(), consensus.end(), '*'));
    if (taken != unpadded)
    {
        std::cerr << "WARNING: contig " << c.mName << " has " << taken << " BQ values for "
                  << unpadded << " unpadded bases\n";
        mIsConsistent = false;
    }
    return line;
}

std::string AceFile::ParseAF(std::istream& in, std::string& line, int& contigIndex)
{
    Contig& c = mContigs[contigIndex];
    // The CO read count sizes the lists ahead, so that a deep contig's lists are not copied
    // over and over as they grow; the AF lines and read records alone decide their lengths.
    if (c.mNumReads > 0)
    {
        const size_t hint =
            static_cast<size_t>(c.mNumReads < kMaxReadHint ? c.mNumReads : kMaxReadHint);
        c.mReads.mSeqs.reserve(hint);
        c.mAlignStart.reserve(hint);
        c.mAlignDir.reserve(hint);
        gAfEnds.reserve(hint);
    }
    bool ended = false;
    for (size_t i = 0;; ++i)
    {
        // The placements stand in AF line order until the reads are known; the names pair them
        // with the reads then.
        c.mAlignStart.resize(i + 1, 0);
        c.mAlignDir.resize(i + 1, '\0');
        int next = 0;
        gAfNames += GetNextWSDelimitedString(line, FieldsAt(line), next);
        gAfEnds.push_back(gAfNames.size());
        const std::string letter = GetNextWSDelimitedString(line, next, next);
        c.mAlignDir[i] = letter.empty() ? '\0' : letter[0];
        c.mAlignStart[i] = GetNextInteger(line, next, next);
        if (ended)
        {
            break;
        }
        GetAceLine(in, line);
        ended = LineReadEnded(in);
        if (RecordOf(line) != Record::AF)
        {
            break;
        }
    }
    return line;
}

std::string AceFile::ParseBS(std::istream& in, std::string& line, int& contigIndex)
{
    Contig& c = mContigs[contigIndex];
    bool ended = false;
    for (size_t i = 0;; ++i)
    {
        c.mBaseSegments.resize(i + 1);
        BaseSegment& s = c.mBaseSegments[i];
        int next = 0;
        s.mStart = GetNextInteger(line, FieldsAt(line), next);
        s.mEnd = GetNextInteger(line, next, next);
        s.mReadName = GetNextWSDelimitedString(line, next, next);
        if (ended)
        {
            break;
        }
        GetAceLine(in, line);
        ended = LineReadEnded(in);
        if (RecordOf(line) != Record::BS)
        {
            break;
        }
    }
    return line;
}

std::string AceFile::ParseRD(std::istream& in, std::string& line, int& contigIndex)
{
    Contig& c = mContigs[contigIndex];
    std::vector<Sequence>& reads = c.mReads.mSeqs;
    size_t slot = 0;
    // True while the read of the current slot has had no DS line: a further RD line then takes
    // the next slot rather than merging into this one.
    bool open = false;
    // True while line holds a line not processed yet: the first one, or a record line that ended
    // a read's bases.
    bool pending = true;
    // The QA lines of this section's reads stand from qaBase on in mQALines, one per read, so
    // that a read without one moves no other read's line: a read's line that comes after reads
    // without one puts an empty line in for each of them.
    const size_t qaBase = c.mQALines.size();
    const auto keepQALines = [&]() {
        // A section without QA lines adds none; otherwise each read gets its line, an empty
        // one when it has none (the writer then writes one of its own).
        if (c.mQALines.size() > qaBase)
        {
            c.mQALines.resize(qaBase + reads.size());
        }
    };
    do
    {
        if (!pending)
        {
            GetAceLine(in, line);
        }
        pending = false;
        const Record record = RecordOf(line);
        if (record == Record::RD)
        {
            if (open)
            {
                ++slot;
            }
            open = true;
            reads.resize(slot + 1);
            Sequence& read = reads[slot];
            int next = 0;
            read.mName = GetNextWSDelimitedString(line, FieldsAt(line), next);
            const int announced = GetNextInteger(line, next, next);
            const bool counted = next >= 0;
            pending = GatherSequenceLines(in, line, counted ? announced : INT64_MAX) &&
                      RecordOf(line) != Record::None;
            AppendBases(read, gBases);
            if (!counted || static_cast<int64_t>(read.mBases.size()) != announced)
            {
                std::cerr << "WARNING: read " << read.mName << " of contig " << c.mName << " holds "
                          << read.mBases.size() << " bases; its RD line "
                          << (counted ? "says " + std::to_string(announced) : "gives no length")
                          << "\n";
                mIsConsistent = false;
            }
        }
        else if (record == Record::DS)
        {
            // A DS line without a read slot of its own (two DS lines after one RD) is ignored.
            if (slot < reads.size())
            {
                const size_t space = line.find(' ');
                reads[slot].mDescription =
                    space == std::string::npos ? line : line.substr(space + 1);
                c.RecordTemplateInfo(static_cast<int>(slot));
                ++slot;
                open = false;
            }
        }
        else if (record == Record::QA)
        {
            // The line of the read whose bases came last, up to its DS line; a QA line of no read
            // (its RD line is missing) or a second one of a read is not kept.
            if (open && c.mQALines.size() <= qaBase + slot)
            {
                c.mQALines.resize(qaBase + slot);
                c.mQALines.push_back(line);
            }
        }
        else if (record == Record::CO || SectionRank(record) != 0)
        {
            // The next pass's CO search takes this line as its current line: the next contig,
            // or the sections of one whose CO line is missing.
            keepQALines();
            return line;
        }
    } while (pending || !LineReadEnded(in));
    keepQALines();
    return line;
}

void AceFile::BuildReadHash()
{
    mReadContigMap.clear();
    const int contigs = static_cast<int>(mContigs.size());
    for (int c = 0; c < contigs; ++c)
    {
        Contig& contig = mContigs[c];
        const int reads = static_cast<int>(contig.mReads.mSeqs.size());
        // mReadIdxMap is not emptied: the later of two reads of one name wins, and names no
        // longer among the reads keep their entries.
        for (int j = 0; j < reads; ++j)
        {
            const std::string& name = contig.mReads.mSeqs[j].mName;
            mReadContigMap.insert(name, c);
            contig.mReadIdxMap[name] = j;
        }
    }
}
