// A stream that cannot seek, as a pipe is, handing out its text a few characters at a time; the
// overlap-file readers read it line by line where they read a seekable stream in blocks.
#pragma once

#include "foundation/CLibraryAdditions.h"

#include <istream>
#include <streambuf>
#include <string>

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

} // namespace fuzz
