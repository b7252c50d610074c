// Overlap graphs: the name-keyed graph, the packed edge record, the trace-id and mixed graphs.
#include "overlap/OverlapGraph.h"

#include "foundation/CLibraryAdditions.h"
#include "foundation/ParseUtils.h"

#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

constexpr uint32_t kIdMask = 0x07FFFFFF;
constexpr uint32_t kOrientationBit = 1u << 27;
constexpr uint32_t kNegativeAHangBit = 1u << 28;
constexpr uint32_t kNegativeBHangBit = 1u << 29;
constexpr uint32_t kMateBit = 1u << 30;
constexpr int64_t kOrdinaryUnit = 4;

int64_t MateUnit()
{
    return std::max<int64_t>(Edge::mMatePairScaleFactor, 1);
}

// A length or hang magnitude in units, at most 255.
uint32_t Quantised(int64_t magnitude, int64_t unit)
{
    return static_cast<uint32_t>(std::min<int64_t>(magnitude / unit, 255));
}

int64_t Magnitude(int32_t v)
{
    return v < 0 ? -static_cast<int64_t>(v) : v;
}

int32_t Saturated(int64_t v)
{
    return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
}

// mData0 and mData1 from scratch; mData2 is not touched.
void Encode(Edge& edge, int32_t id, int32_t overlapLength, int32_t score, int32_t aHang,
            int32_t bHang, int32_t orientation, int64_t unit, uint32_t mateBit)
{
    const int64_t length = std::max<int32_t>(overlapLength, 0);
    const int64_t difference = std::clamp<int64_t>(length - score, 0, 127);
    edge.mData0 =
        (static_cast<uint32_t>(id) & kIdMask) | ((static_cast<uint32_t>(orientation) & 1u) << 27) |
        (aHang < 0 ? kNegativeAHangBit : 0) | (bHang < 0 ? kNegativeBHangBit : 0) | mateBit;
    edge.mData1 = Quantised(Magnitude(bHang), unit) | (Quantised(length, unit) << 8) |
                  (Quantised(Magnitude(aHang), unit) << 16) |
                  (static_cast<uint32_t>(difference) << 24);
}

// GetNextInteger over a line held as a view: the next digit run at or after start, negated when
// the character before it is '-', saturating at 2147483647; next is the position just past the
// run, or the length plus one when the run ends the line, and -1 (value 0) when there is none.
inline int32_t NextInteger(std::string_view text, int start, int& next)
{
    const char* p = text.data();
    const int length = static_cast<int>(text.size());
    if (start < 0)
    {
        next = -1;
        return 0;
    }
    int i = start;
    while (i < length && static_cast<unsigned char>(p[i] - '0') >= 10)
    {
        ++i;
    }
    if (i >= length)
    {
        next = -1;
        return 0;
    }
    const int first = i;
    uint64_t value = 0;
    if (i + 8 <= length)
    {
        // Up to eight digits at once: the run's length from the first byte that is no digit, the
        // value by three multiplications over the digits moved to the word's high end.
        uint64_t word;
        memcpy(&word, p + i, 8);
        constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull;
        constexpr uint64_t kZeros = 0x3030303030303030ull;
        const uint64_t notDigit =
            ((word & kHigh) ^ kZeros) | (((word + 0x0606060606060606ull) & kHigh) ^ kZeros);
        const int digits = notDigit ? __builtin_ctzll(notDigit) / 8 : 8;
        uint64_t v = (word & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - digits));
        v = (v * 2561) >> 8;
        v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
        value = ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
        i += digits;
    }
    // Past 2147483647 the value sticks at 2147483648, which reads as the saturated maximum.
    constexpr uint64_t kAbove = uint64_t{INT32_MAX} + 1;
    while (i < length && static_cast<unsigned char>(p[i] - '0') < 10)
    {
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(p[i] - '0'), kAbove);
        ++i;
    }
    next = i < length ? i : length + 1;
    const int32_t magnitude = static_cast<int32_t>(std::min<uint64_t>(value, INT32_MAX));
    return first > 0 && p[first - 1] == '-' ? -magnitude : magnitude;
}

// The position just past a digit run whose cursor result is next: the cursor gives the length
// plus one when the run ends the line.
int PastDigits(int next, int length)
{
    return std::min(next, length);
}

// Scans a group's five numbers (a trace id, then length, score and two hangs) from next. False
// when one is missing: the line is done and the group gives no edge. Otherwise end receives the
// position just past the fifth number's digits.
bool ScanGroup(std::string_view text, int& next, int32_t (&values)[5], int& end)
{
    for (int32_t& value : values)
    {
        value = NextInteger(text, next, next);
        if (next == -1)
        {
            return false;
        }
    }
    end = PastDigits(next, static_cast<int>(text.size()));
    return true;
}

// The orientation letter stands exactly one character after the group's last digits: "f" gives
// 1; anything else, and a line that ends before it, 0.
int32_t OrientationAfter(std::string_view text, int end)
{
    return end + 1 < static_cast<int>(text.size()) && text[static_cast<size_t>(end) + 1] == 'f' ? 1
                                                                                                : 0;
}

// The first token of a line as GetNextWSDelimitedString takes it from the start: false when
// there is none or when it ends the line; otherwise next is the position after the one
// whitespace character that ends it.
bool FirstToken(std::string_view text, std::string_view& token, int& next)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
    {
        ++i;
    }
    size_t j = i;
    while (j < text.size() && !isSpace(text[j]))
    {
        ++j;
    }
    if (i == text.size() || j == text.size())
    {
        return false;
    }
    token = text.substr(i, j - i);
    next = static_cast<int>(j) + 1;
    return true;
}

// Asks for transparent huge pages over the whole pages of [p, p + bytes): first touches of a
// large array then fault 2 MB at a time instead of 4 KB. Only advice: nothing else changes.
void AdviseHugePages(const void* p, size_t bytes)
{
    constexpr uintptr_t kPage = 4096;
    constexpr size_t kWorthIt = size_t{4} << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kPage - 1);
    if (bytes >= kWorthIt && last > first)
    {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

// Room in edges for what the rest of the input will add, estimated from what its first part
// added, asked for once, so that the vector neither copies itself over and over nor touches
// twice the memory it keeps.
void ReserveForRest(std::vector<Edge>& edges, size_t addedEdges, size_t readBytes, size_t restBytes)
{
    if (addedEdges == 0 || readBytes == 0)
    {
        return;
    }
    const double perByte = static_cast<double>(addedEdges) / static_cast<double>(readBytes);
    const size_t want = edges.size() + static_cast<size_t>(perByte * 1.05 * restBytes) + 1024;
    if (want > edges.capacity() && want < edges.max_size())
    {
        edges.reserve(want);
        AdviseHugePages(edges.data(), edges.capacity() * sizeof(Edge));
    }
}

// The lines of a stream, delivered as the shared line loop delivers them (every line without
// its newline and cut at a NUL, the last line or the empty remainder after a final newline,
// the stream's state and readbuf as that loop leaves them), but read in large blocks: a seekable
// stream that is good at the start is read with large reads and its lines are found in the
// block; a line too long for readbuf is handed, with everything after it, to the shared loop,
// after the stream is set back to the line's start. Any other stream goes through the shared
// loop. process(std::string_view) is called per line; progress(bytes read, bytes left) once
// after the first block.
template <class Process, class Progress>
void ForEachOverlapLine(std::istream& in, Process&& process, Progress&& progress)
{
    const auto shared = [&] {
        std::string line;
        ForEachLine(in, line, [&](std::string& text) { process(std::string_view(text)); });
    };
    if (!in.good())
    {
        shared();
        return;
    }
    const std::istream::pos_type start = in.tellg();
    if (start == std::istream::pos_type(-1))
    {
        shared();
        return;
    }
    size_t restBytes = 0;
    if (in.seekg(0, std::ios::end))
    {
        restBytes = static_cast<size_t>(std::max<std::streamoff>(in.tellg() - start, 0));
    }
    in.clear();
    if (!in.seekg(start))
    {
        in.clear();
        shared();
        return;
    }
    constexpr size_t kBlock = size_t{1} << 20;
    constexpr size_t kMaxLine = kReadBufSize - 1;
    const size_t capacity = kBlock + kMaxLine + 1;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    char* const base = buffer.get();
    std::streamoff baseOffset = 0; // of base[0] from start
    size_t head = 0;
    size_t tail = 0;
    bool atEnd = false;
    bool reported = false;
    std::ios::iostate endState = std::ios::eofbit;
    const auto deliver = [&](size_t from, size_t to) {
        const char* p = base + from;
        const char* nul = static_cast<const char*>(memchr(p, '\0', to - from));
        process(std::string_view(p, nul ? static_cast<size_t>(nul - p) : to - from));
    };
    for (;;)
    {
        const char* newline = static_cast<const char*>(memchr(base + head, '\n', tail - head));
        const size_t lineEnd = newline ? static_cast<size_t>(newline - base) : tail;
        if (lineEnd - head > kMaxLine)
        {
            // Longer than readbuf: the shared loop reads it (and stops after it) from its start.
            in.clear();
            in.seekg(start + baseOffset + static_cast<std::streamoff>(head));
            shared();
            return;
        }
        if (newline)
        {
            deliver(head, lineEnd);
            head = lineEnd + 1;
            continue;
        }
        if (atEnd)
        {
            // The last read of the shared loop: what is left, without a newline, or nothing.
            deliver(head, tail);
            memcpy(readbuf, base + head, tail - head);
            readbuf[tail - head] = '\0';
            if (tail == head)
            {
                endState |= std::ios::failbit;
            }
            in.clear();
            in.setstate(endState);
            return;
        }
        if (!reported && baseOffset + static_cast<std::streamoff>(tail) > 0)
        {
            progress(static_cast<size_t>(baseOffset) + head,
                     restBytes - std::min(restBytes, static_cast<size_t>(baseOffset) + head));
            reported = true;
        }
        memmove(base, base + head, tail - head);
        baseOffset += static_cast<std::streamoff>(head);
        tail -= head;
        head = 0;
        in.read(base + tail, static_cast<std::streamsize>(capacity - tail));
        tail += static_cast<size_t>(in.gcount());
        if (!in.good())
        {
            atEnd = true;
            if (in.bad())
            {
                endState |= std::ios::badbit;
            }
        }
    }
}

// The value of a key that is present, read with the index operator as every read of a present key
// is (so the map's growth check runs); nullptr, with nothing entered, for a missing key.
template <class Map, class Key> typename Map::mapped_type* PresentValue(Map& map, const Key& key)
{
    if (!map.contains(key))
    {
        return nullptr;
    }
    return &map[key];
}

const Edge& EdgeOf(const Edge& edge)
{
    return edge;
}
Edge& EdgeOf(Edge& edge)
{
    return edge;
}
Edge& EdgeOf(Edge* edge)
{
    return *edge;
}

// Decodes edge and encodes it again with another id; the extra value stays.
void Reencode(Edge& edge, int32_t id)
{
    int32_t oldId, length, score, aHang, bHang, orientation, extra;
    edge.GetValues(oldId, length, score, aHang, bHang, orientation, extra);
    edge.SetValues(id, length, score, aHang, bHang, orientation, extra);
}

} // namespace

int32_t Edge::mMatePairScaleFactor = 4;

void Edge::SetValues(int32_t id, int32_t overlapLength, int32_t score, int32_t aHang, int32_t bHang,
                     int32_t orientation)
{
    Encode(*this, id, overlapLength, score, aHang, bHang, orientation, kOrdinaryUnit, 0);
}

void Edge::SetValues(int32_t id, int32_t overlapLength, int32_t score, int32_t aHang, int32_t bHang,
                     int32_t orientation, int32_t extra)
{
    SetValues(id, overlapLength, score, aHang, bHang, orientation);
    mData2 = (mData2 & ~0xFFu) | static_cast<uint32_t>(std::clamp(extra, 0, 255));
}

void Edge::SetMateValues(int32_t id, int32_t overlapLength, int32_t score, int32_t aHang,
                         int32_t bHang, int32_t orientation)
{
    Encode(*this, id, overlapLength, score, aHang, bHang, orientation, MateUnit(), kMateBit);
}

void Edge::GetValues(int32_t& id, int32_t& overlapLength, int32_t& score, int32_t& aHang,
                     int32_t& bHang, int32_t& orientation) const
{
    const int64_t unit = (mData0 & kMateBit) ? MateUnit() : kOrdinaryUnit;
    id = static_cast<int32_t>(mData0 & kIdMask);
    orientation = (mData0 & kOrientationBit) ? 1 : 0;
    overlapLength = Saturated(((mData1 >> 8) & 0xFF) * unit);
    aHang = Saturated(((mData1 >> 16) & 0xFF) * unit);
    bHang = Saturated((mData1 & 0xFF) * unit);
    if (mData0 & kNegativeAHangBit)
    {
        aHang = -aHang;
    }
    if (mData0 & kNegativeBHangBit)
    {
        bHang = -bHang;
    }
    score = overlapLength - static_cast<int32_t>((mData1 >> 24) & 0x7F);
}

void Edge::GetValues(int32_t& id, int32_t& overlapLength, int32_t& score, int32_t& aHang,
                     int32_t& bHang, int32_t& orientation, int32_t& extra) const
{
    GetValues(id, overlapLength, score, aHang, bHang, orientation);
    extra = static_cast<int32_t>(mData2 & 0xFF);
}

void OverlapEdge::SetValues(std::string target, int32_t overlapLength, int32_t score, int32_t aHang,
                            int32_t bHang, int32_t orientation)
{
    mTarget = std::move(target);
    mOverlapLength = overlapLength;
    mScore = score;
    mAHang = aHang;
    mBHang = bHang;
    mOrientation = orientation;
}

bool OverlapGraph::EdgeExists(const std::string& source, const std::string& target)
{
    if (mNodeIdxMap.find(source) == mNodeIdxMap.end())
    {
        return false;
    }
    const OverlapNode& node = mNodes[mNodeIdxMap[source]];
    return node.mEdgeIdxMap.find(target) != node.mEdgeIdxMap.end();
}

void OverlapGraph::AddEdge(const std::string& source, const std::string& target,
                           int32_t overlapLength, int32_t score, int32_t aHang, int32_t bHang,
                           int32_t orientation)
{
    // The growth check of mNodeIdxMap runs at most once per call whatever the path, and a
    // second check without an insertion in between never grows, so one index-operator read of
    // a present source stands for all the reads the three cases make.
    if (mNodeIdxMap.find(source) != mNodeIdxMap.end())
    {
        OverlapNode& node = mNodes[mNodeIdxMap[source]];
        if (node.mEdgeIdxMap.contains(target))
        {
            // The edge index is read with the index operator, so the edge map's growth check
            // runs too.
            OverlapEdge& edge = node.mEdges[node.mEdgeIdxMap[target]];
            edge.mOverlapLength = overlapLength;
            edge.mScore = score;
            edge.mAHang = aHang;
            edge.mBHang = bHang;
            edge.mOrientation = orientation;
            return;
        }
        node.mEdgeIdxMap[target] = static_cast<int32_t>(node.mEdges.size());
        node.mEdges.emplace_back();
        node.mEdges.back().SetValues(target, overlapLength, score, aHang, bHang, orientation);
        return;
    }
    OverlapNode node;
    node.mEdges.emplace_back();
    node.mEdges.back().SetValues(target, overlapLength, score, aHang, bHang, orientation);
    node.mEdgeIdxMap[target] = 0;
    mNodeIdxMap[source] = static_cast<int32_t>(mNodes.size());
    mNodes.push_back(std::move(node));
}

int32_t OverlapGraph::GetScore(const std::string& source, const std::string& target)
{
    if (mNodeIdxMap.find(source) == mNodeIdxMap.end())
    {
        return -1;
    }
    OverlapNode& node = mNodes[mNodeIdxMap[source]];
    if (!node.mEdgeIdxMap.contains(target))
    {
        return -1;
    }
    return node.mEdges[node.mEdgeIdxMap[target]].mScore;
}

void OverlapGraph::Print(std::ostream& out) const
{
    std::string line;
    for (const auto& [name, nodeIdx] : mNodeIdxMap)
    {
        line.assign(name);
        for (const OverlapEdge& edge : mNodes[nodeIdx].mEdges)
        {
            line += '\t';
            line += edge.mTarget;
            line += " {";
            AppendInt(line, edge.mOverlapLength);
            line += ',';
            AppendInt(line, edge.mScore);
            line += ',';
            AppendInt(line, edge.mAHang);
            line += ',';
            AppendInt(line, edge.mBHang);
            line += ',';
            AppendInt(line, edge.mOrientation);
            line += '}';
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.flush();
    }
}

void TIOverlapGraph::AddEdge(int32_t traceId, const Edge& edge)
{
    mEdges.push_back(edge);
    mTIEdgeMap.insert({traceId, static_cast<int32_t>(mEdges.size() - 1)});
}

void TIOverlapGraph::AddEdges(int32_t traceId, const std::vector<Edge>& edges)
{
    const size_t first = mEdges.size();
    const size_t count = edges.size();
    if (&edges == &mEdges)
    {
        // Adding the graph's own edges again: a vector cannot insert a range of itself.
        const std::vector<Edge> copy(edges);
        mEdges.insert(mEdges.end(), copy.begin(), copy.end());
    }
    else
    {
        mEdges.insert(mEdges.end(), edges.begin(), edges.end());
    }
    for (size_t i = 0; i < count; ++i)
    {
        mTIEdgeMap.insert({traceId, static_cast<int32_t>(first + i)});
    }
}

void TIOverlapGraph::AddEdges(int32_t traceId, const std::vector<Edge>& edges,
                              std::vector<Edge*>& stored)
{
    const size_t first = mEdges.size();
    AddEdges(traceId, edges);
    // Only now: appending may have moved every stored edge.
    for (size_t i = first; i < mEdges.size(); ++i)
    {
        stored.push_back(&mEdges[i]);
    }
}

void TIOverlapGraph::GetEdges(int32_t traceId, std::vector<Edge>& out) const
{
    const auto [first, last] = mTIEdgeMap.equal_range(traceId);
    for (auto it = first; it != last; ++it)
    {
        out.push_back(mEdges[it->second]);
    }
}

void TIOverlapGraph::GetEdges(int32_t traceId, std::vector<Edge*>& out)
{
    const auto [first, last] = mTIEdgeMap.equal_range(traceId);
    for (auto it = first; it != last; ++it)
    {
        out.push_back(&mEdges[it->second]);
    }
}

bool TIOverlapGraph::Contains(int32_t traceId) const
{
    return mTIEdgeMap.contains(traceId);
}

bool TIOverlapGraph::GetEdgeTI(const Edge* edge, int32_t& traceId) const
{
    traceId = static_cast<int32_t>(edge->mData0 & kIdMask);
    return true;
}

void TIOverlapGraph::Read(std::istream& in)
{
    std::vector<Edge> lineEdges;
    const size_t before = mEdges.size();
    ForEachOverlapLine(
        in,
        [&](std::string_view text) {
            const int length = static_cast<int>(text.size());
            int next = 0;
            const int32_t source = NextInteger(text, 0, next);
            if (next == -1)
            {
                return;
            }
            lineEdges.clear();
            int32_t values[5];
            int end = 0;
            while (next != -1 && ScanGroup(text, next, values, end))
            {
                lineEdges.emplace_back();
                lineEdges.back().SetValues(values[0], values[1], values[2], values[3], values[4],
                                           OrientationAfter(text, end));
                // The next group starts after the character that follows the letter.
                next = end + 3 < length ? end + 3 : -1;
            }
            if (!lineEdges.empty())
            {
                AddEdges(source, lineEdges);
            }
        },
        [&](size_t readBytes, size_t restBytes) {
            ReserveForRest(mEdges, mEdges.size() - before, readBytes, restBytes);
        });
}

void MixedOverlapGraph::AddForward(const std::string& name, std::vector<Edge>& edges,
                                   std::vector<int32_t>& traceNodes, int32_t& nameNode)
{
    // try_emplace runs the growth check once and then finds or enters the key, as the lookup of
    // a present key with the index operator, or the entering of a new one, does.
    traceNodes.resize(edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
    {
        const int32_t traceId = static_cast<int32_t>(edges[i].mData0 & kIdMask);
        const auto [entry, isNew] = mTINodeMap.try_emplace(traceId, mNextNodeId);
        if (isNew)
        {
            mNodeTIMap[mNextNodeId] = traceId;
            ++mNextNodeId;
        }
        traceNodes[i] = entry->second;
    }
    const auto [entry, isNew] = mNameNodeMap.try_emplace(name, mNextNodeId);
    if (isNew)
    {
        mNodeNameMap[mNextNodeId] = name;
        ++mNextNodeId;
    }
    nameNode = entry->second;

    const size_t first = mEdges.size();
    mEdges.resize(first + edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
    {
        Reencode(edges[i], traceNodes[i]);
        mEdges[first + i] = edges[i];
        mNodeEdgeMap.insert({nameNode, static_cast<int32_t>(first + i)});
    }
}

void MixedOverlapGraph::AddEdges(const std::string& name, std::vector<Edge>& edges)
{
    std::vector<int32_t> traceNodes;
    int32_t nameNode = 0;
    AddForward(name, edges, traceNodes, nameNode);
}

void MixedOverlapGraph::AddEdgesAndInverse(const std::string& name, std::vector<Edge>& edges)
{
    std::vector<int32_t> traceNodes;
    int32_t nameNode = 0;
    AddForward(name, edges, traceNodes, nameNode);
    const size_t first = mEdges.size();
    mEdges.resize(first + edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
    {
        int32_t id, length, score, aHang, bHang, orientation;
        edges[i].GetValues(id, length, score, aHang, bHang, orientation);
        // Seen from the trace id both hangs change sign, whichever the orientation. The six-value
        // form keeps the extra value.
        edges[i].SetValues(nameNode, length, score, -aHang, -bHang, orientation);
        mEdges[first + i] = edges[i];
        mNodeEdgeMap.insert({traceNodes[i], static_cast<int32_t>(first + i)});
    }
}

bool MixedOverlapGraph::GetEdgeTI(const Edge* edge, int32_t& traceId)
{
    const int32_t* found = PresentValue(mNodeTIMap, static_cast<int32_t>(edge->mData0 & kIdMask));
    if (!found)
    {
        return false;
    }
    traceId = *found;
    return true;
}

bool MixedOverlapGraph::GetEdgeName(const Edge& edge, std::string& name)
{
    const std::string* found =
        PresentValue(mNodeNameMap, static_cast<int32_t>(edge.mData0 & kIdMask));
    if (!found)
    {
        return false;
    }
    name = *found;
    return true;
}

bool MixedOverlapGraph::GetEdgeName(const Edge* edge, std::string& name)
{
    return GetEdgeName(*edge, name);
}

namespace {

template <class Graph, class Element>
bool FindNameInTargetSet(Graph& graph, const std::vector<Element>& edges, const StringSet& targets,
                         std::string& name, int32_t& index)
{
    StripWhiteSpace(name);
    std::string edgeName;
    for (size_t i = 0; i < edges.size(); ++i)
    {
        if (graph.GetEdgeName(EdgeOf(edges[i]), edgeName))
        {
            StripWhiteSpace(edgeName);
            if (edgeName != name && targets.contains(edgeName))
            {
                index = static_cast<int32_t>(i);
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool MixedOverlapGraph::NameInTargetSet(const std::vector<Edge*>& edges, const StringSet& targets,
                                        std::string& name, int32_t& index)
{
    return FindNameInTargetSet(*this, edges, targets, name, index);
}

bool MixedOverlapGraph::NameInTargetSet(const std::vector<Edge>& edges, const StringSet& targets,
                                        std::string& name, int32_t& index)
{
    return FindNameInTargetSet(*this, edges, targets, name, index);
}

template <class Out> void MixedOverlapGraph::CollectNodeEdges(int32_t node, std::vector<Out>& out)
{
    const auto [first, last] = mNodeEdgeMap.equal_range(node);
    out.resize(static_cast<size_t>(std::distance(first, last)));
    size_t i = 0;
    for (auto it = first; it != last; ++it, ++i)
    {
        if constexpr (std::is_pointer_v<Out>)
        {
            out[i] = &mEdges[it->second];
        }
        else
        {
            out[i] = mEdges[it->second];
        }
    }
}

void MixedOverlapGraph::GetNodeEdges(int32_t traceId, std::vector<Edge*>& out)
{
    const int32_t* node = PresentValue(mTINodeMap, traceId);
    if (!node)
    {
        out.clear();
        return;
    }
    CollectNodeEdges(*node, out);
}

void MixedOverlapGraph::GetNodeEdges(int32_t traceId, std::vector<Edge>& out)
{
    const int32_t* node = PresentValue(mTINodeMap, traceId);
    if (!node)
    {
        out.clear();
        return;
    }
    CollectNodeEdges(*node, out);
}

namespace {

template <class Element> void RewriteToTraceIds(Int2IntMap& nodeTIMap, std::vector<Element>& edges)
{
    for (Element& element : edges)
    {
        Edge& edge = EdgeOf(element);
        if (const int32_t* traceId =
                PresentValue(nodeTIMap, static_cast<int32_t>(edge.mData0 & kIdMask)))
        {
            Reencode(edge, *traceId);
        }
    }
}

} // namespace

void MixedOverlapGraph::GetTIEdges(const std::string& name, std::vector<Edge*>& out)
{
    const int32_t* node = PresentValue(mNameNodeMap, name);
    if (!node)
    {
        out.clear();
        return;
    }
    CollectNodeEdges(*node, out);
    RewriteToTraceIds(mNodeTIMap, out);
}

void MixedOverlapGraph::GetTIEdges(const std::string& name, std::vector<Edge>& out)
{
    const int32_t* node = PresentValue(mNameNodeMap, name);
    if (!node)
    {
        out.clear();
        return;
    }
    CollectNodeEdges(*node, out);
    RewriteToTraceIds(mNodeTIMap, out);
}

void MixedOverlapGraph::GetNames(std::vector<std::string>& names) const
{
    for (const auto& entry : mNameNodeMap)
    {
        names.push_back(entry.first);
    }
}

void MixedOverlapGraph::ReadName2TIPlusInverse(std::istream& in)
{
    std::vector<Edge> lineEdges;
    std::string name;
    const size_t before = mEdges.size();
    ForEachOverlapLine(
        in,
        [&](std::string_view text) {
            const int length = static_cast<int>(text.size());
            std::string_view token;
            int next = 0;
            if (!FirstToken(text, token, next))
            {
                return; // no token, or one that ends the line
            }
            lineEdges.clear();
            int32_t values[5];
            int end = 0;
            while (next != -1 && ScanGroup(text, next, values, end))
            {
                const bool forward = OrientationAfter(text, end) == 1;
                // Both hangs change sign; any letter but "f" also exchanges them.
                const int32_t hang1 = -values[3];
                const int32_t hang2 = -values[4];
                lineEdges.emplace_back();
                lineEdges.back().SetValues(values[0], values[1], values[2], forward ? hang1 : hang2,
                                           forward ? hang2 : hang1, forward ? 1 : 0);
                // The further number is sought from just past hang 2; the two characters after
                // it are passed over.
                NextInteger(text, end, next);
                if (next != -1)
                {
                    const int furtherEnd = PastDigits(next, length);
                    next = furtherEnd + 2 < length ? furtherEnd + 2 : -1;
                }
            }
            if (!lineEdges.empty())
            {
                name.assign(token);
                AddEdgesAndInverse(name, lineEdges);
            }
        },
        [&](size_t readBytes, size_t restBytes) {
            ReserveForRest(mEdges, mEdges.size() - before, readBytes, restBytes);
        });
}
