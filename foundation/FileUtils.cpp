// Lists of file names, and small utilities about files by name.
#include "foundation/FileUtils.h"

#include "foundation/CLibraryAdditions.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>

namespace {

// Opens name for writing, created with mode 0664 less the umask or truncated; nullptr when that
// fails. std::ofstream would create it with 0666.
FILE* CreateForWriting(const std::string& name)
{
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0)
    {
        return nullptr;
    }
    FILE* file = fdopen(fd, "w");
    if (file == nullptr)
    {
        close(fd);
    }
    return file;
}

bool IsListWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

void ReadFOF(const std::string& name, std::vector<std::string>& out)
{
    std::ifstream in(name);
    if (!in.is_open())
    {
        std::cout << "ERROR: Could not open " << name << '\n';
        return;
    }
    ForEachLine(in, [&](std::string& line) {
        line.erase(std::remove_if(line.begin(), line.end(), IsListWhiteSpace), line.end());
        if (!line.empty())
        {
            out.push_back(line);
        }
    });
}

void ReadFOF(const char* name, std::vector<std::string>& out)
{
    ReadFOF(std::string(name), out);
}

void WriteFOF(const std::string& name, const std::vector<std::string>& entries)
{
    FILE* file = CreateForWriting(name);
    if (file == nullptr)
    {
        return;
    }
    for (const std::string& entry : entries)
    {
        fwrite(entry.data(), 1, entry.size(), file);
        fputc('\n', file);
    }
    fclose(file);
}
