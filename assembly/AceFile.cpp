// The ACE reader: the section search, the parsers of the AS, CO, BQ, AF, BS and RD sections and
// the read-name indexes of an assembly.
#include "assembly/AceFile.h"

#include "foundation/CLibraryAdditions.h"
#include "foundation/ParseUtils.h"

#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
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

// Reads the lines of a consensus or read up to a blank line (or, with stopKeyword, a line that
// carries it) under the line-loop rule, gathering the other lines whole into gBases. The lines
// are taken from readbuf as they are read; line receives the last one read.
void GatherSequenceLines(std::istream& in, std::string& line, const char* stopKeyword)
{
    std::string_view text;
    for (;;)
    {
        ReadAceLine(in);
        const bool ended = LineReadEnded(in);
        text = std::string_view(readbuf, strlen(readbuf));
        if (IsBlank(text) || (stopKeyword && Carries(text, stopKeyword)))
        {
            break;
        }
        gBases.append(text);
        if (ended)
        {
            break;
        }
    }
    line.assign(text);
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
    Found,     // line carries the keyword (or, as the current line, mentions it)
    Absent,    // line carries the keyword of the section after it ("AF" for the qualities, "RD"
               // for the base segments): the contig has no such section
    ContigEnd, // the input ended, a line mentions the keyword without carrying it (reported), or
               // line carries "CO": the contig has nothing more
};

// The search for a contig's BQ, AF, BS or RD section: the section search, except that a line
// that carries "CO" ends it there, so that a contig without reads (the writer gives such a
// contig no AF, BS or RD lines), one without qualities or one cut short does not take the
// sections of the next contig, whose CO search then takes that line as its current line. A
// contig may lack its qualities or, in files of some assemblers, its base segments: a line that
// carries next, the keyword of the section after them ("AF" or "RD"), ends the search too, and
// that section is searched from there. A line that carries more than one of these keywords is
// the record of the one that stands first ("AF CO U 1" places a read named CO, "RD BS 1 0 0"
// starts a read named BS, "AF BQ U 1" places a read named BQ).
SectionSearch FindContigSection(std::istream& in, const std::string& keyword, std::string& line,
                                const char* next)
{
    // How a line ends the search when it is a stop line; Found when it is not one.
    const auto endOf = [&](const std::string& l) {
        const size_t own = CarriedAt(l, keyword);
        const size_t contig = CarriedAt(l, "CO");
        const size_t after = next ? CarriedAt(l, next) : std::string_view::npos;
        if (contig < own && contig < after)
        {
            return SectionSearch::ContigEnd;
        }
        return after < own && after < contig ? SectionSearch::Absent : SectionSearch::Found;
    };
    SectionSearch stop = endOf(line);
    if (stop != SectionSearch::Found)
    {
        return stop;
    }
    if (Contains(line, keyword))
    {
        return SectionSearch::Found;
    }
    const bool mentioned = ForEachAceLine(in, line, [&](std::string& l) {
        stop = endOf(l);
        return stop != SectionSearch::Found || Contains(l, keyword);
    });
    if (stop != SectionSearch::Found)
    {
        return stop;
    }
    if (!mentioned)
    {
        return SectionSearch::ContigEnd;
    }
    if (Carries(line, keyword))
    {
        return SectionSearch::Found;
    }
    ReportStrayKeyword(keyword, line);
    return SectionSearch::ContigEnd;
}

} // namespace

bool ReadAceLine(std::istream& in)
{
    const bool ok = ReadIntoLineBuffer(in);
    std::streamsize stored = in.gcount();
    if (ok)
    {
        // A newline that ended the line is counted, though not stored.
        if (!in.eof())
        {
            --stored;
        }
        if (stored > 0 && readbuf[stored - 1] == '\r')
        {
            readbuf[stored - 1] = '\0';
        }
        return true;
    }
    if (in.bad() || in.eof() || stored != kReadBufSize - 1)
    {
        return false;
    }
    // The buffer is full and the next character is not a newline: a carriage return before the
    // newline, or before the end of input, still ends the line whole.
    using Traits = std::char_traits<char>;
    std::streambuf* buffer = in.rdbuf();
    if (!Traits::eq_int_type(buffer->sgetc(), Traits::to_int_type('\r')))
    {
        return false;
    }
    buffer->sbumpc();
    const Traits::int_type after = buffer->sgetc();
    if (Traits::eq_int_type(after, Traits::to_int_type('\n')))
    {
        buffer->sbumpc();
        in.clear();
        return true;
    }
    if (Traits::eq_int_type(after, Traits::eof()))
    {
        in.clear(std::ios::eofbit);
        return true;
    }
    // Too long after all; the carriage return stays unread.
    buffer->sungetc();
    return false;
}

bool GetAceLine(std::istream& in, std::string& line)
{
    const bool ok = ReadAceLine(in);
    line.assign(readbuf);
    return ok;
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

void AceFile::Read(std::istream& in)
{
    mIsConsistent = true;
    std::string line;
    GetAceLine(in, line);
    int next = 0;
    mNumContigs = GetNextInteger(line, 0, next);
    mNumReads = GetNextInteger(line, next, next);
    // A negative count holds no contig: every CO record then ends the process as an excess one.
    const int wanted = mNumContigs < 0 ? 0 : mNumContigs;
    try
    {
        mContigs.resize(static_cast<size_t>(wanted));
    }
    catch (const std::exception&)
    {
        std::cout.flush();
        std::cerr << "ERROR: Unable to allocate contigs=" << mNumContigs << "\n";
        std::cerr.flush();
        exit(1);
    }

    int contigIndex = 0;
    line.clear();
    do
    {
        if (!FindTokenPlusWS(in, "CO", line))
        {
            continue;
        }
        line = ParseCO(in, line, contigIndex);
        const SectionSearch qualities = FindContigSection(in, "BQ", line, "AF");
        if (qualities == SectionSearch::Found)
        {
            line = ParseBQ(in, line, contigIndex);
        }
        else
        {
            // No values for the consensus just read: none of what the contig held stays.
            mContigs[contigIndex].mQuality.mValues.clear();
        }
        if (qualities != SectionSearch::ContigEnd &&
            FindContigSection(in, "AF", line, nullptr) == SectionSearch::Found)
        {
            line = ParseAF(in, line, contigIndex);
            const SectionSearch segments = FindContigSection(in, "BS", line, "RD");
            if (segments == SectionSearch::Found)
            {
                line = ParseBS(in, line, contigIndex);
            }
            if (segments != SectionSearch::ContigEnd &&
                FindContigSection(in, "RD", line, nullptr) == SectionSearch::Found)
            {
                line = ParseRD(in, line, contigIndex);
            }
        }
        ++contigIndex;
    } while (!LineReadEnded(in));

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
}

std::string AceFile::ParseCO(std::istream& in, std::string& line, int& contigIndex)
{
    if (contigIndex < 0 || static_cast<size_t>(contigIndex) >= mContigs.size())
    {
        std::cout.flush();
        std::cerr << "ContigNum=" << contigIndex << " (*this).size=" << mContigs.size() << "\n";
        std::cerr.flush();
        exit(1);
    }
    Contig& c = mContigs[contigIndex];
    c.mBases.clear();
    c.mReads.mSeqs.clear();
    c.mAlignStart.clear();
    c.mAlignDir.clear();

    int next = 0;
    c.mName = GetNextWSDelimitedString(line, 2, next);
    c.mNumPaddedBases = GetNextInteger(line, next, next);
    c.mNumReads = GetNextInteger(line, next, next);
    c.mNumBaseSeqs = GetNextInteger(line, next, next);
    GatherSequenceLines(in, line, "BQ");
    AppendBases(c, gBases);
    if (c.mNumPaddedBases != static_cast<int>(c.mBases.size()))
    {
        std::cerr << "WARNING: PaddedBases = " << c.mNumPaddedBases
                  << " C.mConsensus.size=" << c.mBases.size() << "\n";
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
    std::vector<int> lineValues;
    ForEachAceLine(in, line, [&](std::string& l) {
        // A line that carries "CO" (the next contig right after the values) ends them as one
        // that carries "AF" does, and is handed on.
        if (ContainsWSPadded(l, "AF") || ContainsWSPadded(l, "CO") || ContainsOnlyWS(l))
        {
            return true;
        }
        lineValues.clear();
        GetIntsFromLine(l, lineValues);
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
    return line;
}

std::string AceFile::ParseAF(std::istream& in, std::string& line, int& contigIndex)
{
    Contig& c = mContigs[contigIndex];
    // The CO read count sizes the lists ahead, so that a deep contig's lists are not copied
    // over and over as they grow; the AF lines alone decide their lengths.
    if (c.mNumReads > 0)
    {
        const size_t hint =
            static_cast<size_t>(c.mNumReads < kMaxReadHint ? c.mNumReads : kMaxReadHint);
        c.mReads.mSeqs.reserve(hint);
        c.mAlignStart.reserve(hint);
        c.mAlignDir.reserve(hint);
    }
    bool ended = false;
    for (size_t i = 0;; ++i)
    {
        // New reads are plain empty sequences (no "Empty" description).
        c.mReads.mSeqs.resize(i + 1);
        c.mAlignStart.resize(i + 1, 0);
        c.mAlignDir.resize(i + 1, '\0');
        int next = 0;
        GetNextWSDelimitedString(line, 2, next); // the read name is not kept
        const std::string letter = GetNextWSDelimitedString(line, next, next);
        c.mAlignDir[i] = letter.empty() ? '\0' : letter[0];
        c.mAlignStart[i] = GetNextInteger(line, next, next);
        if (ended)
        {
            break;
        }
        GetAceLine(in, line);
        ended = LineReadEnded(in);
        if (!ContainsWSPadded(line, "AF"))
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
        s.mStart = GetNextInteger(line, 2, next);
        s.mEnd = GetNextInteger(line, next, next);
        s.mReadName = GetNextWSDelimitedString(line, next, next);
        if (ended)
        {
            break;
        }
        GetAceLine(in, line);
        ended = LineReadEnded(in);
        if (!ContainsWSPadded(line, "BS"))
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
    bool first = true;
    do
    {
        if (!first)
        {
            GetAceLine(in, line);
        }
        first = false;
        if (ContainsWSPadded(line, "RD"))
        {
            if (open)
            {
                ++slot;
            }
            open = true;
            reads.resize(slot + 1);
            Sequence& read = reads[slot];
            int next = 0;
            read.mName = GetNextWSDelimitedString(line, 2, next);
            GatherSequenceLines(in, line, nullptr);
            AppendBases(read, gBases);
        }
        else if (ContainsWSPadded(line, "DS"))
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
        else if (ContainsWSPadded(line, "QA"))
        {
            c.mQALines.push_back(line);
        }
        else if (ContainsWSPadded(line, "CO"))
        {
            // The next pass's CO search takes this line as its current line.
            return line;
        }
    } while (!LineReadEnded(in));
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
