// An assembly whose two mates lie at the two ends of the int range, held in memory and loaded
// from a temporary folder, for the tests of every operation that adds a start and a length.
#pragma once

#include "assembly/AceFile.h"
#include "foundation/tests/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace extremestarts {

// One contig of 4 columns; r1 starts at the greatest int, r2 one above the least, and both name
// the template t. Neither covers a column of the contig.
inline const char* const kAce = "AS 1 2\n"
                                "\n"
                                "CO c 4 2 1 U\n"
                                "ACGT\n"
                                "\n"
                                "BQ\n"
                                "20 20 20 20\n"
                                "\n"
                                "AF r1 U 2147483647\n"
                                "AF r2 C -2147483647\n"
                                "BS 1 4 r1\n"
                                "\n"
                                "RD r1 4 0 0\n"
                                "ACGT\n"
                                "\n"
                                "QA 1 4 1 4\n"
                                "DS TEMPLATE: t DIRECTION: fwd\n"
                                "\n"
                                "RD r2 4 0 0\n"
                                "ACGT\n"
                                "\n"
                                "QA 1 4 1 4\n"
                                "DS TEMPLATE: t DIRECTION: rev\n";

// Loads the file with the loader that also gives the reads fixed qualities and computes the
// clips and the statistics; what the load writes is dropped.
inline void Load(AceFile& ace)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Write("extreme.ace", kAce);
    ace.mReadTrimQuality = 20;
    ace.mContigTrimQuality = 20;
    ace.mMinContigLength = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ace.Read(path);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(ace.mContigs.size(), 1u);
    ASSERT_EQ(ace.mContigs[0].mReads.mSeqs.size(), 2u);
}

} // namespace extremestarts
