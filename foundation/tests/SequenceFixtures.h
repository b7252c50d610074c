// Builders shared by the sequence and collection tests.
#pragma once

#include "foundation/Sequence.h"

#include <string>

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
