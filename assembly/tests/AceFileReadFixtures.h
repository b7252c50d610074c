// Helpers of the reader tests: read ACE text held in memory, capturing what the reader reports.
#pragma once

#include "assembly/AceFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Reads text into ace; returns what the reader wrote to standard error.
inline std::string ReadAceText(AceFile& ace, const std::string& text)
{
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    ace.Read(in);
    return testing::internal::GetCapturedStderr();
}

// The bases of a sequence as a string.
inline std::string BasesOf(const Sequence& s)
{
    return std::string(s.mBases.begin(), s.mBases.end());
}
