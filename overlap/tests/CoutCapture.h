// Standard output of a block of code, and the text written up to each flush.
#pragma once

#include "foundation/tests/SequenceFixtures.h"

#include <iostream>
#include <string>
#include <vector>

class CoutCapture
{
  public:
    CoutCapture() : mOld(std::cout.rdbuf(&mBuffer)) {}
    ~CoutCapture() { std::cout.rdbuf(mOld); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string Text() const { return mBuffer.str(); }
    const std::vector<std::string>& Flushes() const { return mBuffer.mFlushedAt; }

  private:
    FlushRecorder mBuffer;
    std::streambuf* mOld;
};
