// Helpers of the reader and template tests: read ACE text held in memory, capturing what the reader
// reports.
#pragma once

#include "assembly/AceFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Reads text into ace; returns what the reader wrote to standard error.
inline std::string ReadAceText(AceFile& ace, const std::string& text)
{
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    ace.Read(in);
    return testing::internal::GetCapturedStderr();
}

// The values of a multimap's entries of one key, in the map's order.
inline std::vector<int> ValuesOf(const String2IntMultiMap& map, const std::string& key)
{
    std::vector<int> out;
    const auto range = map.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
    {
        out.push_back(it->second);
    }
    return out;
}

// The bases of a sequence as a string.
inline std::string BasesOf(const Sequence& s)
{
    return std::string(s.mBases.begin(), s.mBases.end());
}
