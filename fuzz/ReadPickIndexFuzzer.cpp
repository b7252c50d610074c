// Fuzz target: velmor-readpick's index loader and its index-line parser, on an index file in
// memory. The first byte chooses the lines kept (bit 0: only the wanted names, those of the
// first lines' first words) and a limit on the records (bits 1-3: 1 to 7, or none at 0).
// Every name the map then holds must point into the table.
#include "fuzz/FuzzSupport.h"

#include "tools/readpick/ReadPickExtract.h"

#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return -1;
    }
    static const fuzz::MemoryFile index;
    const int mode = data[0];
    const std::string text = fuzz::Text(data + 1, size - 1);
    index.Set(text);

    std::vector<std::string> names;
    std::istringstream words(text);
    std::string word;
    while (names.size() < 16 && words >> word)
    {
        names.push_back(word);
    }
    const IndexKeep keep = (mode & 1) != 0 ? IndexKeep::Wanted : IndexKeep::Every;
    const size_t limit = (mode >> 1) & 7;
    IndexTable table;
    Name2IdxMap nameMap;
    if (keep == IndexKeep::Wanted)
    {
        for (const std::string& name : names)
        {
            nameMap.Want(name, Name2IdxMap::Hash(name));
        }
    }
    LoadIndex(index.Name(), table, nameMap, limit == 0 ? kMaxIndexEntries : limit, keep);
    for (const std::string& name : names)
    {
        const int32_t position = nameMap.Find(name);
        if (position >= 0 && static_cast<size_t>(position) >= table.size())
        {
            fuzz::Fail("a name points past the index table");
        }
    }
    return 0;
}
