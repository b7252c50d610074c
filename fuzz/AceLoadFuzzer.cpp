// Fuzz target: the assembly loaders on files, plain and gzip-compressed. The first byte chooses
// the entry point and how each file is stored, the next two how the rest divides into the ACE
// file and the quality file; an ACE text that loads without a message is loaded again without
// each of its lines in turn, and with each of its lines written twice, stored and loaded the
// same way:
//   bits 0-1  Read(name), Read(name, qualities), ReadAll(base), ReadAll(ace, quality)
//   bit 2     the ACE file is compressed (named .ace.gz)
//   bit 3     the quality file is compressed (named .qual.gz)
//   bit 4     a compressed file holds the bytes themselves, not their gzip member: broken members
//   bit 5     ReadAll(base) also finds the plain twin of a compressed file beside it
#include "fuzz/FuzzSupport.h"

#include "assembly/AceFile.h"

#include <stdio.h>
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

namespace {

// How the input is stored and loaded.
struct Setup
{
    int mMode = 0;
    bool mAceGzip = false;
    bool mQualityGzip = false;
    bool mRaw = false;
    bool mTwins = false;
    std::string mBase;
    std::string mAceName;
    std::string mQualityName;
};

// Writes the ACE and quality texts as the setup stores them.
void WriteInputs(const Setup& setup, const std::string& aceText, const std::string& qualityText)
{
    for (const char* suffix : {".ace", ".ace.gz", ".qual", ".qual.gz"})
    {
        unlink((setup.mBase + suffix).c_str());
    }
    WriteFile(setup.mAceName, setup.mAceGzip && !setup.mRaw ? fuzz::Gzip(aceText) : aceText);
    WriteFile(setup.mQualityName,
              setup.mQualityGzip && !setup.mRaw ? fuzz::Gzip(qualityText) : qualityText);
    if (setup.mTwins)
    {
        WriteFile(setup.mBase + ".ace", aceText);
        WriteFile(setup.mBase + ".qual", qualityText);
    }
}

// Loads the stored files with the setup's entry point.
void Load(const Setup& setup, AceFile& ace)
{
    switch (setup.mMode & 3)
    {
    case 0:
        ace.Read(setup.mAceName);
        break;
    case 1: {
        SequenceQualityVector qualities;
        ace.Read(setup.mAceName, qualities);
        break;
    }
    case 2:
        ace.ReadAll(setup.mBase);
        break;
    default:
        ace.ReadAll(setup.mAceName, setup.mQualityName);
        break;
    }
}

// The load of the ACE text (stored as the setup stores it, beside the quality text) with what it
// wrote.
void LoadText(const Setup& setup, const std::string& aceText, const std::string& qualityText,
              acedeletion::Reading& reading)
{
    WriteInputs(setup, aceText, qualityText);
    acedeletion::CaptureStreams capture;
    Load(setup, reading.mAce);
    reading.mErr = capture.Err();
    reading.mOut = capture.Out();
}

// An ACE text that loads without a message is loaded again without each of its lines in turn,
// and with each of its lines written twice: every such load equals the whole text's, or differs
// only in the record that held the line and tells it. ReadAll(ace, quality) writes its progress
// to standard error, which is no message.
void CheckDamagedLines(const Setup& setup, const std::string& aceText,
                       const std::string& qualityText)
{
    if (aceText.size() > fuzz::kMaxDeletionText)
    {
        return;
    }
    acedeletion::Reading whole;
    LoadText(setup, aceText, qualityText, whole);
    const std::string progress = (setup.mMode & 3) == 3
                                     ? "\nReading " + setup.mAceName + "...done.\nReading " +
                                           setup.mQualityName + "...done.\n"
                                     : std::string();
    if (!acedeletion::IsCleanReading(whole, progress))
    {
        return;
    }
    const auto load = [&](const std::string& damaged, acedeletion::Reading& reading) {
        LoadText(setup, damaged, qualityText, reading);
    };
    std::string wrong = acedeletion::CheckEveryDeletion(aceText, whole, load);
    if (!wrong.empty())
    {
        fprintf(stderr, "%s", wrong.c_str());
        fuzz::Fail("a deleted line changed what it did not hold, or in silence");
    }
    wrong = acedeletion::CheckEveryDuplication(aceText, whole, load);
    if (!wrong.empty())
    {
        fprintf(stderr, "%s", wrong.c_str());
        fuzz::Fail("a line written twice changed what it did not hold, or in silence");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
    {
        return -1;
    }
    Setup setup;
    setup.mMode = data[0];
    const size_t rest = size - 3;
    const size_t aceSize = rest == 0 ? 0 : (data[1] | (data[2] << 8)) % (rest + 1);
    const std::string aceText = fuzz::Text(data + 3, aceSize);
    const std::string qualityText = fuzz::Text(data + 3 + aceSize, rest - aceSize);
    setup.mAceGzip = (setup.mMode & 4) != 0;
    setup.mQualityGzip = (setup.mMode & 8) != 0;
    setup.mRaw = (setup.mMode & 16) != 0;
    setup.mTwins = (setup.mMode & 32) != 0;
    setup.mBase = gDir + "/a";
    setup.mAceName = setup.mBase + (setup.mAceGzip ? ".ace.gz" : ".ace");
    setup.mQualityName = setup.mBase + (setup.mQualityGzip ? ".qual.gz" : ".qual");
    WriteInputs(setup, aceText, qualityText);
    // The ReadAll forms read a plain file through a plain file stream, which takes a text that
    // begins as a gzip member does as it is, where zlib would decompress it.
    const std::string delivered = Delivered(setup.mAceName);
    if (!fuzz::AceTextFitsTheRun(delivered) || !fuzz::AceTextFitsTheRun(aceText))
    {
        return -1;
    }

    AceFile ace;
    Load(setup, ace);
    // The deletions and duplications are of the text every entry point reads.
    if (delivered == aceText)
    {
        CheckDamagedLines(setup, aceText, qualityText);
    }
    return 0;
}
