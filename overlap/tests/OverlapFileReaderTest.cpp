// Both overlap-file readers against literal readers written from the file rules (the shared line
// loop, GetNextInteger and GetNextWSDelimitedString, one group at a time) on seeded noisy
// files: every stored word, every container's order and bucket count, the node numbering, the
// stream's state and the line buffer after the read must be the same.
#include "foundation/CLibraryAdditions.h"
#include "foundation/ParseUtils.h"
#include "overlap/OverlapGraph.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The line loop: every line delivered is processed, the loop stops after the read that met the
// end of input or failed.
template <class Process> void LiteralLines(std::istream& in, Process process)
{
    std::string line;
    for (;;)
    {
        GetLine(in, line);
        const bool ended = in.eof() || in.fail();
        process(line);
        if (ended)
        {
            return;
        }
    }
}

// Reads a group's five numbers from next; false when one is missing. e = just past the fifth
// number's digits (the cursor says length + 1 when the digits end the line).
bool LiteralGroup(const std::string& line, int& next, int32_t (&v)[5], int& e)
{
    for (int32_t& value : v)
    {
        value = GetNextInteger(line, next, next);
        if (next == -1)
        {
            return false;
        }
    }
    const int length = static_cast<int>(line.size());
    e = next == length + 1 ? length : next;
    return true;
}

int32_t LiteralLetter(const std::string& line, int e)
{
    return e + 1 < static_cast<int>(line.size()) && line[static_cast<size_t>(e) + 1] == 'f' ? 1 : 0;
}

void LiteralTIRead(TIOverlapGraph& graph, std::istream& in)
{
    LiteralLines(in, [&](const std::string& line) {
        int next = 0;
        const int32_t source = GetNextInteger(line, 0, next);
        if (next == -1)
        {
            return;
        }
        std::vector<Edge> edges;
        int32_t v[5];
        int e = 0;
        while (LiteralGroup(line, next, v, e))
        {
            Edge edge;
            edge.SetValues(v[0], v[1], v[2], v[3], v[4], LiteralLetter(line, e));
            edges.push_back(edge);
            next = e + 3;
            if (next > static_cast<int>(line.size()))
            {
                break;
            }
        }
        if (!edges.empty())
        {
            graph.AddEdges(source, edges);
        }
    });
}

void LiteralMixedRead(MixedOverlapGraph& graph, std::istream& in)
{
    LiteralLines(in, [&](const std::string& line) {
        int next = 0;
        const std::string name = GetNextWSDelimitedString(line, 0, next);
        if (next == -1)
        {
            return;
        }
        std::vector<Edge> edges;
        int32_t v[5];
        int e = 0;
        while (LiteralGroup(line, next, v, e))
        {
            Edge edge;
            if (LiteralLetter(line, e) == 1)
            {
                edge.SetValues(v[0], v[1], v[2], -v[3], -v[4], 1);
            }
            else
            {
                edge.SetValues(v[0], v[1], v[2], -v[4], -v[3], 0);
            }
            edges.push_back(edge);
            GetNextInteger(line, e, next);
            if (next == -1)
            {
                break;
            }
            const int length = static_cast<int>(line.size());
            next = (next == length + 1 ? length : next) + 2;
            if (next >= length)
            {
                break;
            }
        }
        if (!edges.empty())
        {
            graph.AddEdgesAndInverse(name, edges);
        }
    });
}

// A container as its iteration sequence and bucket count.
template <class Map> auto Listing(const Map& map)
{
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> entries;
    for (const auto& [key, value] : map)
    {
        entries.emplace_back(key, value);
    }
    return std::make_pair(entries, map.bucket_count());
}

std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> Words(const std::vector<Edge>& edges)
{
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> words;
    for (const Edge& edge : edges)
    {
        words.emplace_back(edge.mData0, edge.mData1, edge.mData2);
    }
    return words;
}

void ExpectSame(const TIOverlapGraph& got, const TIOverlapGraph& want)
{
    EXPECT_EQ(Words(got.mEdges), Words(want.mEdges));
    EXPECT_EQ(Listing(got.mTIEdgeMap), Listing(want.mTIEdgeMap));
}

void ExpectSame(const MixedOverlapGraph& got, const MixedOverlapGraph& want)
{
    EXPECT_EQ(got.mNextNodeId, want.mNextNodeId);
    EXPECT_EQ(Words(got.mEdges), Words(want.mEdges));
    EXPECT_EQ(Listing(got.mNodeEdgeMap), Listing(want.mNodeEdgeMap));
    EXPECT_EQ(Listing(got.mNameNodeMap), Listing(want.mNameNodeMap));
    EXPECT_EQ(Listing(got.mNodeNameMap), Listing(want.mNodeNameMap));
    EXPECT_EQ(Listing(got.mTINodeMap), Listing(want.mTINodeMap));
    EXPECT_EQ(Listing(got.mNodeTIMap), Listing(want.mNodeTIMap));
}

// Seeded overlap-file text: lines of groups in roughly the right shape, with separators,
// letters and numbers drawn from the troublesome ones (signs, leading zeros, numbers beyond 32
// bits, carriage returns, NULs, bytes above 127), characters replaced at random and lines cut
// short.
class NoisyText
{
  public:
    explicit NoisyText(uint32_t seed) : mRandom(seed) {}

    int In(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRandom); }

    std::string File(bool names, int lines)
    {
        std::string text;
        for (int i = 0; i < lines; ++i)
        {
            std::string line = names ? NameLine() : TraceIdLine();
            for (char& c : line)
            {
                if (In(0, 99) < 3)
                {
                    c = Pick(" \t-,0123456789fFr\rx:/?\xfa\xff");
                }
            }
            if (In(0, 9) == 0)
            {
                line.resize(static_cast<size_t>(In(0, static_cast<int>(line.size()))));
            }
            if (In(0, 199) == 0)
            {
                line.insert(static_cast<size_t>(In(0, static_cast<int>(line.size()))), 1, '\0');
            }
            text += line;
            if (i + 1 < lines || In(0, 1))
            {
                text += '\n';
            }
        }
        return text;
    }

  private:
    char Pick(const char* set)
    {
        const std::string s(set);
        return s[static_cast<size_t>(In(0, static_cast<int>(s.size()) - 1))];
    }
    std::string Number()
    {
        const int kind = In(0, 99);
        if (kind < 3)
        {
            std::string digits;
            for (int n = In(10, 14); n > 0; --n)
            {
                digits += static_cast<char>('0' + In(0, 9));
            }
            return digits;
        }
        if (kind < 6)
        {
            return "00" + std::to_string(In(0, 99));
        }
        if (kind < 10)
        {
            return std::to_string(In(100000000, 2000000000));
        }
        return std::to_string(In(0, 20000));
    }
    std::string Separator()
    {
        static const char* const kSeparators[] = {" ", " ", " ", " ", "\t", " -", "-", "  ", ","};
        return kSeparators[In(0, 8)];
    }
    // The b-hang's digits are followed by one character, the letter and what comes after it.
    std::string LetterPart()
    {
        std::string part(1, Pick("    \t,-f"));
        part += Pick("fffffrrFF-5 ");
        return part;
    }
    void Groups(std::string& line, bool further)
    {
        for (int g = In(0, 6); g > 0; --g)
        {
            for (int k = 0; k < 5; ++k)
            {
                line += Separator() + Number();
            }
            line += LetterPart();
            if (further)
            {
                line += Separator() + Number();
                line += In(0, 3) ? ", " : std::string(1, Pick(" ,\t-")) + Pick(" ,-5");
            }
        }
    }
    std::string TraceIdLine()
    {
        std::string line = In(0, 9) == 0 ? "id-" : "";
        line += In(0, 29) == 0 ? "x" : std::to_string(In(0, 60));
        Groups(line, false);
        return line;
    }
    std::string NameLine()
    {
        std::string line = In(0, 9) == 0 ? " " : "";
        for (int n = In(0, 5); n > 0; --n)
        {
            line += Pick("abcr0123456789-,\rx");
        }
        line += Pick("   \t");
        Groups(line, true);
        return line;
    }

    std::mt19937 mRandom;
};

// A stream buffer over a string that cannot seek, as a pipe is.
class PipeBuffer : public std::streambuf
{
  public:
    explicit PipeBuffer(std::string text) : mText(std::move(text))
    {
        char* p = mText.data();
        setg(p, p, p + mText.size());
    }

  private:
    std::string mText;
};

// What a read leaves behind: the stream's state flags, the line buffer's text and what is
// still unread.
std::tuple<std::ios::iostate, std::string, std::string> After(std::istream& in)
{
    const std::ios::iostate state = in.rdstate();
    std::string line(readbuf);
    in.clear();
    std::string rest;
    for (char c; in.get(c);)
    {
        rest += c;
    }
    return {state, line, rest};
}

template <class Graph, class Read, class Literal>
void CompareOnNoisyFiles(bool names, Read read, Literal literal)
{
    size_t edges = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        NoisyText noisy(seed);
        // Two files into one graph; once a file of several megabytes, whose lines straddle the
        // blocks that a reader may read; now and then a line too long for the line buffer.
        std::vector<std::string> files = {noisy.File(names, seed == 7 ? 25000 : noisy.In(0, 400)),
                                          noisy.File(names, noisy.In(0, 40))};
        if (seed == 7)
        {
            ASSERT_GT(files[0].size(), size_t{2} << 20);
        }
        if (seed % 10 == 0)
        {
            files[0].insert(files[0].size() / 2, std::string(kReadBufSize + seed, '7') + " 1\n");
        }
        Graph got;
        Graph want;
        for (size_t f = 0; f < files.size(); ++f)
        {
            SCOPED_TRACE(testing::Message() << "file " << f);
            for (int pipe = 0; pipe < 2; ++pipe)
            {
                // The pipe form reads into graphs of its own.
                Graph pipeGot;
                Graph pipeWant;
                Graph& g = pipe ? pipeGot : got;
                Graph& w = pipe ? pipeWant : want;
                PipeBuffer gotBuffer(files[f]);
                PipeBuffer wantBuffer(files[f]);
                std::istringstream gotText(files[f]);
                std::istringstream wantText(files[f]);
                std::istream gotPipe(&gotBuffer);
                std::istream wantPipe(&wantBuffer);
                std::istream& gotIn = pipe ? gotPipe : static_cast<std::istream&>(gotText);
                std::istream& wantIn = pipe ? wantPipe : static_cast<std::istream&>(wantText);
                read(g, gotIn);
                const auto gotAfter = After(gotIn);
                literal(w, wantIn);
                EXPECT_EQ(gotAfter, After(wantIn));
                ExpectSame(g, w);
                edges += g.mEdges.size();
            }
        }
    }
    // The noise leaves most groups whole.
    EXPECT_GT(edges, 50000u);
}

TEST(OverlapFileReaders, TraceIdReaderMatchesTheLiteralReader)
{
    CompareOnNoisyFiles<TIOverlapGraph>(
        false, [](TIOverlapGraph& g, std::istream& in) { g.Read(in); }, LiteralTIRead);
}

TEST(OverlapFileReaders, NameReaderMatchesTheLiteralReader)
{
    CompareOnNoisyFiles<MixedOverlapGraph>(
        true, [](MixedOverlapGraph& g, std::istream& in) { g.ReadName2TIPlusInverse(in); },
        LiteralMixedRead);
}

} // namespace
