// A stream that cannot seek, as a pipe is, handing out its text a few characters at a time; the
// overlap-file readers read it line by line where they read a seekable stream in blocks.
#pragma once

#include "foundation/CLibraryAdditions.h"
#include "overlap/OverlapGraph.h"

#include <string.h>

#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace fuzz {

class PipeBuffer : public std::streambuf
{
  public:
    PipeBuffer(const std::string& text, size_t piece) : mText(text), mPiece(piece) {}

  protected:
    int_type underflow() override
    {
        if (mAt >= mText.size())
        {
            return traits_type::eof();
        }
        char* begin = mText.data() + mAt;
        const size_t count = std::min(mPiece, mText.size() - mAt);
        mAt += count;
        setg(begin, begin, begin + count);
        return traits_type::to_int_type(*begin);
    }

  private:
    std::string mText;
    size_t mPiece;
    size_t mAt = 0;
};

// What a reader leaves behind besides its records: the stream's state and the last line.
inline std::string LeftBehind(const std::istream& in)
{
    return std::to_string(in.rdstate()) + ":" + std::string(readbuf);
}

// One text read into two graphs: from a seekable stream and from a pipe-like one handing out
// piece characters at a time, with what each reading left behind.
template <class Graph> struct TwoReadings
{
    Graph blocks;
    Graph lines;
    std::string blocksLeft;
    std::string linesLeft;
};

//   read(graph, stream) reads the stream into the graph.
template <class Graph, class Read>
void ReadBothWays(const std::string& text, size_t piece, Read read, TwoReadings<Graph>& out)
{
    std::istringstream seekable(text);
    read(out.blocks, seekable);
    out.blocksLeft = LeftBehind(seekable);
    PipeBuffer pipe(text, piece);
    std::istream unseekable(&pipe);
    read(out.lines, unseekable);
    out.linesLeft = LeftBehind(unseekable);
}

inline bool SameEdges(const std::vector<Edge>& a, const std::vector<Edge>& b)
{
    return a.size() == b.size() &&
           (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(Edge)) == 0);
}

} // namespace fuzz
