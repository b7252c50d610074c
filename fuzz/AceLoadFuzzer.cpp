// Fuzz target: the assembly loaders on files, plain and gzip-compressed. The first byte chooses
// the entry point and how each file is stored, the next two how the rest divides into the ACE
// file and the quality file:
//   bits 0-1  Read(name), Read(name, qualities), ReadAll(base), ReadAll(ace, quality)
//   bit 2     the ACE file is compressed (named .ace.gz)
//   bit 3     the quality file is compressed (named .qual.gz)
//   bit 4     a compressed file holds the bytes themselves, not their gzip member: broken members
//   bit 5     ReadAll(base) also finds the plain twin of a compressed file beside it
#include "fuzz/FuzzSupport.h"

#include "assembly/AceFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>

namespace {

std::string gDir;

void RemoveDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(gDir, ignored);
}

void WriteFile(const std::string& name, const std::string& bytes)
{
    FILE* out = fopen(name.c_str(), "wb");
    if (out == nullptr || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        fclose(out) != 0)
    {
        fuzz::Fail("cannot write a fixture file");
    }
}

// The characters a reader through zlib gets from the file: all of a plain file, and of a
// compressed one what decompresses before its end or its first fault.
std::string Delivered(const std::string& name)
{
    std::string text;
    gzFile in = gzopen(name.c_str(), "rb");
    if (in == nullptr)
    {
        return text;
    }
    char block[4096];
    int got = 0;
    while ((got = gzread(in, block, sizeof block)) > 0)
    {
        text.append(block, static_cast<size_t>(got));
    }
    gzclose(in);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* shm = "/dev/shm";
    std::string pattern =
        (access(shm, W_OK) == 0 ? std::string(shm) : std::string("/tmp")) + "/velmor-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
    {
        fuzz::Fail("mkdtemp failed");
    }
    gDir = pattern;
    atexit(RemoveDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
    {
        return -1;
    }
    const int mode = data[0];
    const size_t rest = size - 3;
    const size_t aceSize = rest == 0 ? 0 : (data[1] | (data[2] << 8)) % (rest + 1);
    const std::string aceText = fuzz::Text(data + 3, aceSize);
    const std::string qualityText = fuzz::Text(data + 3 + aceSize, rest - aceSize);
    const bool aceGzip = (mode & 4) != 0;
    const bool qualityGzip = (mode & 8) != 0;
    const bool raw = (mode & 16) != 0;
    const bool twins = (mode & 32) != 0;

    const std::string base = gDir + "/a";
    for (const char* suffix : {".ace", ".ace.gz", ".qual", ".qual.gz"})
    {
        unlink((base + suffix).c_str());
    }
    const std::string aceName = base + (aceGzip ? ".ace.gz" : ".ace");
    const std::string qualityName = base + (qualityGzip ? ".qual.gz" : ".qual");
    WriteFile(aceName, aceGzip && !raw ? fuzz::Gzip(aceText) : aceText);
    WriteFile(qualityName, qualityGzip && !raw ? fuzz::Gzip(qualityText) : qualityText);
    if (twins)
    {
        WriteFile(base + ".ace", aceText);
        WriteFile(base + ".qual", qualityText);
    }
    // The ReadAll forms read a plain file through a plain file stream, which takes a text that
    // begins as a gzip member does as it is, where zlib would decompress it.
    if (!fuzz::AceReaderStaysInProcess(Delivered(aceName)) ||
        !fuzz::AceReaderStaysInProcess(aceText))
    {
        return -1;
    }

    AceFile ace;
    switch (mode & 3)
    {
    case 0:
        ace.Read(aceName);
        break;
    case 1: {
        SequenceQualityVector qualities;
        ace.Read(aceName, qualities);
        break;
    }
    case 2:
        ace.ReadAll(base);
        break;
    default:
        ace.ReadAll(aceName, qualityName);
        break;
    }
    return 0;
}
