// Loading an assembly in one call from its file names (plain or gzip-compressed), the gzip-twin
// test and the choice of the newest numbered ACE file.
#include "assembly/AceFile.h"
#include "foundation/ParseUtils.h"
#include "foundation/gzstream.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

// igzstream reads gzip-compressed and plain files alike; the ReadAll forms take a plain file
// stream for a file they do not take for compressed.
std::unique_ptr<std::istream> OpenInput(const std::string& name, bool gzip)
{
    if (gzip)
    {
        return std::make_unique<igzstream>(name.c_str());
    }
    return std::make_unique<std::ifstream>(name);
}

bool OpenFailed(const std::istream& in)
{
    return in.fail() || in.bad();
}

void ReportUnopenedAce(const std::string& name)
{
    std::cerr << "Unable to open " << name << " as an ace file.\n";
}

// A stream that merely reached its end is read whole; a read error (a corrupt or truncated gzip
// member, a failing device) leaves the assembly without the rest of the file.
void CheckRead(const std::istream& in, const std::string& name)
{
    if (in.bad())
    {
        std::cerr << "ERROR: reading " << name << " failed; the assembly is incomplete.\n";
    }
}

// Reads the ACE file name into ace; false, with the message and ace untouched, when it cannot
// be opened.
bool ReadAceFile(AceFile& ace, const std::string& name, bool gzip)
{
    const std::unique_ptr<std::istream> in = OpenInput(name, gzip);
    if (OpenFailed(*in))
    {
        ReportUnopenedAce(name);
        return false;
    }
    ace.Read(*in);
    CheckRead(*in, name);
    return true;
}

// Attaches the qualities of the quality file name. One that cannot be opened is reported and
// gives no qualities; the load goes on.
void ReadQualityFile(AceFile& ace, const std::string& name, bool gzip)
{
    const std::unique_ptr<std::istream> in = OpenInput(name, gzip);
    const bool unopened = OpenFailed(*in);
    if (unopened)
    {
        std::cerr << "Unable to open " << name << " as a quality file.\n";
    }
    ace.GetReadsQuality(*in);
    if (!unopened)
    {
        CheckRead(*in, name);
    }
}

} // namespace

void AceFile::Read(std::string name, SequenceQualityVector& quals)
{
    if (!ReadAceFile(*this, name, true))
    {
        return;
    }
    BuildReadHash();
    CopyBQToQuality();
    AddReadsQuality(quals);
    std::cout << "CalculateContigTrims..." << std::flush;
    CalculateContigTrims(mContigTrimQuality);
    std::cout << "done.\n";
    std::cout << "CalculateReadTrims..." << std::flush;
    CalculateReadTrims(mReadTrimQuality);
    std::cout << "done.\n";
    ComputeAllContigStats();
}

void AceFile::Read(std::string name)
{
    if (!ReadAceFile(*this, name, true))
    {
        return;
    }
    BuildReadHash();
    CopyBQToQuality();
    AddFakeQualityValues();
    CalculateContigTrims(mContigTrimQuality);
    CalculateReadTrims(mReadTrimQuality);
    ComputeAllContigStats();
}

// The compressed twin of each file wins when it can be opened, also beside the plain file. The
// read clips come before the consensus clips here, and no statistics are computed.
void AceFile::ReadAll(const std::string& base)
{
    const std::string aceName = base + ".ace";
    const std::string qualityName = base + ".qual";
    const bool aceGzip = gzExists(aceName);
    if (!ReadAceFile(*this, aceGzip ? aceName + ".gz" : aceName, aceGzip))
    {
        return;
    }
    BuildReadHash();
    const bool qualityGzip = gzExists(qualityName);
    ReadQualityFile(*this, qualityGzip ? qualityName + ".gz" : qualityName, qualityGzip);
    CopyBQToQuality();
    AddFakeQualityValues();
    CalculateReadTrims(mReadTrimQuality);
    CalculateContigTrims(mContigTrimQuality);
}

// A name holding ".gz" anywhere is read through igzstream, which also reads a plain file.
void AceFile::ReadAll(const std::string& aceName, const std::string& qualityName)
{
    std::cerr << "\nReading " << aceName << "..." << std::flush;
    if (!ReadAceFile(*this, aceName, Contains(aceName, ".gz")))
    {
        return;
    }
    std::cerr << "done.\n";
    BuildReadHash();
    std::cerr << "Reading " << qualityName << "..." << std::flush;
    ReadQualityFile(*this, qualityName, Contains(qualityName, ".gz"));
    std::cerr << "done.\n";
    CopyBQToQuality();
    AddFakeQualityValues();
    CalculateReadTrims(mReadTrimQuality);
    CalculateContigTrims(mContigTrimQuality);
}

bool AceFile::gzExists(std::string name)
{
    std::ifstream in(name + ".gz");
    return !in.fail() && !in.bad();
}

// The entries of prefix's directory whose names begin with its last part, as the pattern prefix*
// selects them: names beginning with '.' only when that part does, and no directories. Sorted in
// byte order (so x.ace.9 comes after x.ace.10), the last one wins.
bool AceFile::FindNewestAce(std::string& prefix)
{
    const std::size_t slash = prefix.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
    const std::string start = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr)
    {
        return false;
    }
    std::string newest;
    bool found = false;
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name.compare(0, start.size(), start) != 0 ||
            (name[0] == '.' && (start.empty() || start[0] != '.')))
        {
            continue;
        }
        const std::string path = directory + name;
        struct stat status;
        if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        {
            continue;
        }
        // std::string orders by unsigned character codes.
        if (!found || newest < path)
        {
            newest = path;
            found = true;
        }
    }
    closedir(dir);
    if (!found)
    {
        return false;
    }
    prefix = newest;
    return Contains(prefix, ".ace");
}
