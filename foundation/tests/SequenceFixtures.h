// Builders shared by the sequence and collection tests.
#pragma once

#include "foundation/Sequence.h"

#include <sstream>
#include <string>
#include <vector>

inline Sequence Make(const std::string& bases, const std::string& name = "",
                     const std::string& desc = "")
{
    Sequence s;
    s.mBases.assign(bases.begin(), bases.end());
    s.mName = name;
    s.mDescription = desc;
    return s;
}

inline std::string Bases(const Sequence& s)
{
    return std::string(s.mBases.begin(), s.mBases.end());
}

// Keeps the text and, for every flush that reaches it, the text written up to then.
class FlushRecorder : public std::stringbuf
{
  public:
    std::vector<std::string> mFlushedAt;

  protected:
    int sync() override
    {
        mFlushedAt.push_back(str());
        return std::stringbuf::sync();
    }
};
