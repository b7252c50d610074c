// A per-test temporary folder, removed with everything in it when the object goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempDir
{
  public:
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmor-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            mPath = pattern;
        }
    }
    ~TempDir()
    {
        if (!mPath.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool Ok() const { return !mPath.empty(); }

    // The full name of name inside the folder.
    std::string Path(const std::string& name) const { return mPath + "/" + name; }

    // Writes bytes, unchanged, into the file name inside the folder; returns its full name.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Path(name);
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return path;
    }

    // The whole content of the file name inside the folder.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::string mPath;
};
