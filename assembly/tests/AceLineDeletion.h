// Single-line deletions and duplications of ACE text: the record each line belongs to, the
// reading of a text with its messages, and the check that a deletion or a duplication changed
// only the record that held the line and that the reader told what it changed. Shared by the
// reader tests and the fuzz targets, so it uses no test framework.
#pragma once

#include "assembly/AceFile.h"
#include "foundation/CLibraryAdditions.h"
#include "foundation/ParseUtils.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace acedeletion {

// What the reader made of a text: the model, and what it wrote to standard error and standard
// output.
struct Reading
{
    AceFile mAce;
    std::string mErr;
    std::string mOut;
};

// Swaps the buffers of std::cerr and std::cout for string buffers while it lives.
class CaptureStreams
{
  public:
    CaptureStreams()
        : mOldErr(std::cerr.rdbuf(mErr.rdbuf())), mOldOut(std::cout.rdbuf(mOut.rdbuf()))
    {}
    ~CaptureStreams()
    {
        std::cerr.rdbuf(mOldErr);
        std::cout.rdbuf(mOldOut);
    }
    CaptureStreams(const CaptureStreams&) = delete;
    CaptureStreams& operator=(const CaptureStreams&) = delete;

    std::string Err() const { return mErr.str(); }
    std::string Out() const { return mOut.str(); }

  private:
    std::ostringstream mErr;
    std::ostringstream mOut;
    std::streambuf* mOldErr;
    std::streambuf* mOldOut;
};

// Reads text as a loader does (AceFile::Read, then BuildReadHash), both streams captured.
inline void ReadText(const std::string& text, Reading& reading)
{
    std::istringstream in(text);
    CaptureStreams capture;
    reading.mAce.Read(in);
    reading.mAce.BuildReadHash();
    reading.mErr = capture.Err();
    reading.mOut = capture.Out();
}

// The reader allocates the contigs its AS line announces up front. True when the count (read as
// the reader reads it: from the first line, none when that is a CO record) is at most 100, so
// that a run that reads many texts stays within a few megabytes.
inline bool AnnouncesFewContigs(const std::string& text)
{
    std::istringstream in(text);
    std::string first;
    GetLine(in, first);
    int next = 0;
    return GetNextInteger(first, 0, next) <= 100;
}

// The line as the reader sees it: without the carriage return of a CR LF line end, and up to
// its first NUL character.
inline std::string_view LineText(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
    {
        line.remove_suffix(1);
    }
    return line.substr(0, line.find('\0'));
}

// True when the line is a record of the keyword: the keyword as the first word of the line
// (after any spaces or tabs), followed by a space, a tab or the end of the line.
inline bool IsRecord(std::string_view line, std::string_view keyword)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line.substr(first, keyword.size()) != keyword)
    {
        return false;
    }
    const size_t after = first + keyword.size();
    return after == line.size() || line[after] == ' ' || line[after] == '\t';
}

// The first word after the record keyword (the contig of a CO line, the read of an AF or RD
// line).
inline std::string RecordName(std::string_view line)
{
    size_t at = line.find_first_not_of(" \t");
    at = line.find_first_not_of(" \t", at + 2);
    if (at == std::string_view::npos)
    {
        return std::string();
    }
    const size_t end = line.find_first_of(" \t", at);
    return std::string(line.substr(at, end == std::string_view::npos ? end : end - at));
}

// One line of a text: its bytes (newline included) and the record that holds it. Lines before
// the first CO record hold no contig (the first line is the AS line). From a CO record to the first
// RD record a line belongs to that contig, an AF record to the read it places; from an RD record to
// the next RD or CO record a line belongs to that read.
struct OwnedLine
{
    size_t mBegin = 0;
    size_t mEnd = 0; // past the newline
    std::string mContig;
    std::string mRead;
    bool mIsCO = false; // the CO record line of mContig
    bool mIsAS = false; // the first line, which the reader takes its counts from
};

inline std::vector<OwnedLine> OwnedLines(const std::string& text)
{
    std::vector<OwnedLine> lines;
    std::string contig;
    std::string read;
    size_t begin = 0;
    while (begin < text.size())
    {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string_view line = std::string_view(text).substr(begin, end - begin);
        if (!line.empty() && line.back() == '\n')
        {
            line.remove_suffix(1);
        }
        line = LineText(line);
        OwnedLine owned;
        owned.mBegin = begin;
        owned.mEnd = end;
        owned.mIsAS = begin == 0;
        if (IsRecord(line, "CO"))
        {
            contig = RecordName(line);
            read.clear();
            owned.mIsCO = true;
        }
        else if (IsRecord(line, "RD"))
        {
            read = RecordName(line);
        }
        owned.mContig = contig;
        owned.mRead = IsRecord(line, "AF") && !contig.empty() ? RecordName(line) : read;
        lines.push_back(owned);
        begin = end;
    }
    return lines;
}

// The text without one of its lines.
inline std::string WithoutLine(const std::string& text, const OwnedLine& line)
{
    return text.substr(0, line.mBegin) + text.substr(line.mEnd);
}

// The text with one of its lines written twice, the copy right after it; a last line without a
// newline gets one between the two.
inline std::string WithLineTwice(const std::string& text, const OwnedLine& line)
{
    const std::string bytes = text.substr(line.mBegin, line.mEnd - line.mBegin);
    const bool ended = !bytes.empty() && bytes.back() == '\n';
    return text.substr(0, line.mEnd) + (ended ? bytes : "\n" + bytes) + text.substr(line.mEnd);
}

// How a text was damaged: one of its lines deleted, or written twice.
enum class Damage
{
    LineDeleted,
    LineTwice,
};

// What the comparison looks at in a read: bases, start and orientation letter.
inline std::string ReadState(const Contig& c, size_t i)
{
    const Sequence& r = c.mReads.mSeqs[i];
    std::string out(r.mBases.begin(), r.mBases.end());
    out += " start=";
    out += HasAlignStart(c, i) ? std::to_string(c.mAlignStart[i]) : std::string("none");
    out += " dir=";
    out += std::to_string(i < c.mAlignDir.size() ? int(c.mAlignDir[i]) : -1);
    return out;
}

// The QA line kept for read i, empty when none.
inline std::string QALine(const Contig& c, size_t i)
{
    return i < c.mQALines.size() ? c.mQALines[i] : std::string();
}

// What the comparison looks at in a contig itself: consensus and consensus qualities.
inline std::string ContigState(const Contig& c)
{
    std::string out(c.mBases.begin(), c.mBases.end());
    out += " BQ";
    for (int v : c.mQuality.mValues)
    {
        out += ' ' + std::to_string(v);
    }
    return out;
}

// The model as text, for telling two readings apart.
inline std::string Describe(const AceFile& ace)
{
    std::string out = "consistent=" + std::to_string(ace.mIsConsistent) + "\n";
    for (const Contig& c : ace.mContigs)
    {
        out += "CO " + c.mName + " " + ContigState(c) + "\n";
        for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
        {
            out += "  RD " + c.mReads.mSeqs[i].mName + " " + ReadState(c, i) + " [" + QALine(c, i) +
                   "]\n";
        }
    }
    return out;
}

// True when a line of the messages names the word: it stands there between whitespace or the
// ends of the line.
inline bool Names(const std::string& messages, const std::string& word)
{
    if (word.empty())
    {
        return false;
    }
    for (size_t at = messages.find(word); at != std::string::npos; at = messages.find(word, at + 1))
    {
        const size_t after = at + word.size();
        const bool left = at == 0 || std::isspace(static_cast<unsigned char>(messages[at - 1]));
        const bool right =
            after == messages.size() || std::isspace(static_cast<unsigned char>(messages[after]));
        if (left && right)
        {
            return true;
        }
    }
    return false;
}

inline const Contig* FindContig(const AceFile& ace, const std::string& name)
{
    for (const Contig& c : ace.mContigs)
    {
        if (c.mName == name)
        {
            return &c;
        }
    }
    return nullptr;
}

inline int FindRead(const Contig& c, const std::string& name)
{
    for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
    {
        if (c.mReads.mSeqs[i].mName == name)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// True when a reading is one the deletions can be judged against: the reader told nothing
// (standard error holds exactly quiet, the progress text of the loader that read it), the
// assembly is consistent, and every contig that a CO record filled and every read has a name
// that stands only once.
inline bool IsCleanReading(const Reading& reading, const std::string& quiet = std::string())
{
    if (reading.mErr != quiet || !reading.mAce.mIsConsistent)
    {
        return false;
    }
    std::vector<std::string> contigs;
    std::vector<std::string> reads;
    for (const Contig& c : reading.mAce.mContigs)
    {
        if (c.mName.empty() && c.mBases.empty() && c.mReads.mSeqs.empty())
        {
            continue;
        }
        contigs.push_back(c.mName);
        for (const Sequence& r : c.mReads.mSeqs)
        {
            reads.push_back(r.mName);
        }
    }
    for (std::vector<std::string>* names : {&contigs, &reads})
    {
        std::sort(names->begin(), names->end());
        if ((!names->empty() && names->front().empty()) ||
            std::adjacent_find(names->begin(), names->end()) != names->end())
        {
            return false;
        }
    }
    return true;
}

// The contig of the assembly that stands for w: of those with w's name, the first whose
// consensus and qualities are w's, else the first; null when none has the name.
inline const Contig* MatchingContig(const AceFile& ace, const Contig& w)
{
    const Contig* first = nullptr;
    for (const Contig& c : ace.mContigs)
    {
        if (c.mName != w.mName)
        {
            continue;
        }
        if (ContigState(c) == ContigState(w))
        {
            return &c;
        }
        first = first == nullptr ? &c : first;
    }
    return first;
}

// How many of the contigs, or of a contig's reads, bear the name.
inline size_t ContigsNamed(const AceFile& ace, const std::string& name)
{
    size_t n = 0;
    for (const Contig& c : ace.mContigs)
    {
        n += c.mName == name ? 1 : 0;
    }
    return n;
}

inline size_t ReadsNamed(const Contig& c, const std::string& name)
{
    size_t n = 0;
    for (const Sequence& r : c.mReads.mSeqs)
    {
        n += r.mName == name ? 1 : 0;
    }
    return n;
}

// Checks the reading of the damaged text (the text without line, or with line written twice)
// against the reading of the whole text, contig by contig (by name; consensus and its
// qualities) and read by read (by name; bases, start and letter; a name that stands more often
// than in the whole text differs too): either nothing differs, or only the record that held the
// line does (the read of a read's line with its contig's consensus and qualities, or the contig
// with its reads of a contig's line); every difference is named on standard error (a contig
// whose CO line is gone or doubled by its lost reads, or by any message when it had none), and
// the assembly is marked inconsistent. Without the first line, from which the reader takes its
// counts, any contig may differ as long as something is told. Standard output holds what it held
// for the whole text. The whole text's reading is expected to be clean (IsCleanReading). Returns
// what is wrong, empty when nothing is.
inline std::string CheckDamage(const Reading& whole, const OwnedLine& line, const Reading& damaged,
                               Damage damage)
{
    std::string wrong;
    bool differs = false;
    const bool asLineGone = line.mIsAS && damage == Damage::LineDeleted;
    const auto differ = [&](const std::string& contig, const std::string& read,
                            const std::string& what) {
        differs = true;
        // Without its first line the file takes its counts from the next one, and each contig
        // may read otherwise.
        // Within the record's contig, the consensus and its qualities may differ too.
        const bool allowed =
            asLineGone || (!line.mContig.empty() && contig == line.mContig &&
                           (line.mRead.empty() || read.empty() || read == line.mRead));
        if (!allowed)
        {
            wrong += "not of the damaged line's record: " + what + "\n";
        }
        bool named = Names(damaged.mErr, read.empty() ? contig : read);
        if (!named && ((read.empty() && line.mIsCO && contig == line.mContig) || asLineGone))
        {
            named = !damaged.mErr.empty();
        }
        if (!named)
        {
            wrong += "not told: " + what + "\n";
        }
    };
    for (const Contig& w : whole.mAce.mContigs)
    {
        if (w.mName.empty())
        {
            continue;
        }
        const Contig* d = MatchingContig(damaged.mAce, w);
        if (d == nullptr)
        {
            differ(w.mName, "", "contig " + w.mName + " is gone");
            for (const Sequence& r : w.mReads.mSeqs)
            {
                differ(w.mName, r.mName, "read " + r.mName + " is gone with its contig");
            }
            continue;
        }
        if (ContigsNamed(damaged.mAce, w.mName) > 1)
        {
            differ(w.mName, "", "contig " + w.mName + " stands more than once");
        }
        if (ContigState(*d) != ContigState(w))
        {
            differ(w.mName, "",
                   "contig " + w.mName + " reads [" + ContigState(*d) + "], whole [" +
                       ContigState(w) + "]");
        }
        for (size_t i = 0; i < w.mReads.mSeqs.size(); ++i)
        {
            const std::string& name = w.mReads.mSeqs[i].mName;
            const int j = FindRead(*d, name);
            if (j < 0)
            {
                differ(w.mName, name, "read " + name + " of contig " + w.mName + " is gone");
                continue;
            }
            if (ReadState(*d, static_cast<size_t>(j)) != ReadState(w, i))
            {
                differ(w.mName, name,
                       "read " + name + " reads [" + ReadState(*d, static_cast<size_t>(j)) +
                           "], whole [" + ReadState(w, i) + "]");
            }
            if (ReadsNamed(*d, name) > 1)
            {
                differ(w.mName, name,
                       "read " + name + " stands more than once in contig " + w.mName);
            }
        }
        for (const Sequence& r : d->mReads.mSeqs)
        {
            if (FindRead(w, r.mName) < 0)
            {
                differ(w.mName, r.mName, "contig " + w.mName + " gained read " + r.mName);
            }
        }
    }
    for (const Contig& d : damaged.mAce.mContigs)
    {
        const bool filled = !d.mName.empty() || !d.mBases.empty() || !d.mReads.mSeqs.empty();
        if (filled && (d.mName.empty() || FindContig(whole.mAce, d.mName) == nullptr))
        {
            differ(d.mName, "", "a contig [" + d.mName + "] that the whole text does not hold");
        }
    }
    if (differs && damaged.mAce.mIsConsistent)
    {
        wrong += "the assembly is not marked inconsistent\n";
    }
    if (damaged.mOut != whole.mOut)
    {
        wrong += "standard output: " + damaged.mOut;
    }
    return wrong;
}

// CheckDamage of the text without line.
inline std::string CheckDeletion(const Reading& whole, const OwnedLine& line,
                                 const Reading& damaged)
{
    return CheckDamage(whole, line, damaged, Damage::LineDeleted);
}

// CheckDamage of the text with line written twice.
inline std::string CheckDuplication(const Reading& whole, const OwnedLine& line,
                                    const Reading& damaged)
{
    return CheckDamage(whole, line, damaged, Damage::LineTwice);
}

// Checks every single-line deletion or duplication of text against the whole text's reading
// (CheckDamage), each read by read(const std::string& text, Reading& reading); damaged texts
// that announce more than a few contigs (AnnouncesFewContigs) are left out. Returns the first
// failure with its line, empty when none.
template <typename Reader>
std::string CheckEveryLine(const std::string& text, const Reading& whole, Damage damage,
                           Reader&& read)
{
    for (const OwnedLine& line : OwnedLines(text))
    {
        const std::string damaged =
            damage == Damage::LineDeleted ? WithoutLine(text, line) : WithLineTwice(text, line);
        if (!AnnouncesFewContigs(damaged))
        {
            continue;
        }
        Reading reading;
        read(damaged, reading);
        const std::string wrong = CheckDamage(whole, line, reading, damage);
        if (!wrong.empty())
        {
            return std::string(damage == Damage::LineDeleted ? "without" : "with twice") +
                   " the line [" + text.substr(line.mBegin, line.mEnd - line.mBegin) + "]:\n" +
                   wrong + "messages:\n" + reading.mErr;
        }
    }
    return std::string();
}

template <typename Reader>
std::string CheckEveryDeletion(const std::string& text, const Reading& whole, Reader&& read)
{
    return CheckEveryLine(text, whole, Damage::LineDeleted, std::forward<Reader>(read));
}

template <typename Reader>
std::string CheckEveryDuplication(const std::string& text, const Reading& whole, Reader&& read)
{
    return CheckEveryLine(text, whole, Damage::LineTwice, std::forward<Reader>(read));
}

} // namespace acedeletion
