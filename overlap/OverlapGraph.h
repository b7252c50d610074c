// Overlap graphs: the name-keyed graph the overlapper fills and prints, the packed edge record,
// and the graphs keyed by trace id and by names and trace ids with their overlap-file readers.
#pragma once

#include "foundation/HashContainers.h"

#include <stdint.h>

#include <istream>
#include <ostream>
#include <string>
#include <vector>

// One overlap from a source to mTarget. The graph stores, overwrites and prints the five
// integers without reading them; the overlapper gives mOrientation 1 for the target as stored
// and 0 for its reverse complement.
struct OverlapEdge
{
    std::string mTarget;
    int32_t mOverlapLength = 0;
    int32_t mScore = 0;
    int32_t mAHang = 0;
    int32_t mBHang = 0;
    int32_t mOrientation = 0;

    // Sets all six fields.
    void SetValues(std::string target, int32_t overlapLength, int32_t score, int32_t aHang,
                   int32_t bHang, int32_t orientation);
};

// The edges of one source, in creation order, and its target name -> edge index map.
struct OverlapNode
{
    std::vector<OverlapEdge> mEdges;
    String2IntMap mEdgeIdxMap;
};

// A directed graph of overlaps between named sequences: at most one edge per ordered pair of
// names, a node only for a name that is the source of an edge. Nothing is ever removed, so node
// and edge indexes never change.
class OverlapGraph
{
  public:
    // True iff source has a node holding an edge to target. A present source is read with the
    // index operator of mNodeIdxMap, so that map's growth check runs (and may reorder Print)
    // although nothing is inserted; an absent source leaves the graph untouched.
    bool EdgeExists(const std::string& source, const std::string& target);

    // Enters the edge source -> target. An existing pair has its five integers overwritten in
    // place (its target name and its place in its node stay); a new target is appended to the
    // source's node; a new source gets a new node holding just this edge. Values are never
    // compared: a caller that keeps the better overlap checks GetScore first.
    void AddEdge(const std::string& source, const std::string& target, int32_t overlapLength,
                 int32_t score, int32_t aHang, int32_t bHang, int32_t orientation);

    // The score of the edge source -> target, or -1 when there is none.
    int32_t GetScore(const std::string& source, const std::string& target);

    // Writes one line per source, in the iteration order of mNodeIdxMap: the name, then for each
    // edge in creation order a tab, the target, " {" and length, score, a-hang, b-hang and
    // orientation separated by commas, then "}"; each line ends with a newline and a flush. An
    // empty graph writes nothing.
    void Print(std::ostream& out) const;

    std::vector<OverlapNode> mNodes;
    String2IntMap mNodeIdxMap;
};

// A compact overlap record in three 32-bit words:
//   mData0: bits 0-26 the id (a target trace id, or a node number in MixedOverlapGraph), bit 27
//           the orientation, bit 28 a negative a-hang, bit 29 a negative b-hang, bit 30 a
//           mate-scaled record, bit 31 zero;
//   mData1: bits 0-7 the b-hang magnitude, 8-15 the length, 16-23 the a-hang magnitude, all
//           quantised, and bits 24-30 min(length - score, 127), bit 31 zero;
//   mData2: bits 0-7 an extra value 0-255; bits 8-31 are never written.
// Ordinary records hold lengths and hang magnitudes in units of 4 (v >> 2, at most 255, so
// everything from 1020 on reads back as 1020); mate-scaled ones in units of
// mMatePairScaleFactor. The score is not kept: it reads back as the decoded length less the
// stored difference. A hang's sign bit is set also when its magnitude quantises to 0.
// Values outside the record's range never reach the neighbouring bits: the id keeps its low 27
// bits, the orientation its low bit, a negative length counts as 0, the length-score difference
// is clamped to 0..127 and the extra value to 0..255.
struct Edge
{
    uint32_t mData0 = 0;
    uint32_t mData1 = 0;
    uint32_t mData2 = 0;

    // The unit of mate-scaled records, shared by all of them; 4 at start, so that they decode
    // like ordinary ones. A value below 1 is used as 1.
    static int32_t mMatePairScaleFactor;

    // Sets mData0 and mData1 from scratch (clearing the mate bit); mData2 stays.
    void SetValues(int32_t id, int32_t overlapLength, int32_t score, int32_t aHang, int32_t bHang,
                   int32_t orientation);
    // The same, then bits 0-7 of mData2 = the extra value; bits 8-31 stay.
    void SetValues(int32_t id, int32_t overlapLength, int32_t score, int32_t aHang, int32_t bHang,
                   int32_t orientation, int32_t extra);
    // Like the six-value SetValues in units of mMatePairScaleFactor (quotients truncated), with
    // the mate bit set.
    void SetMateValues(int32_t id, int32_t overlapLength, int32_t score, int32_t aHang,
                       int32_t bHang, int32_t orientation);

    // Decodes the record. A mate-scaled value too large for 32 bits reads as 2147483647.
    void GetValues(int32_t& id, int32_t& overlapLength, int32_t& score, int32_t& aHang,
                   int32_t& bHang, int32_t& orientation) const;
    void GetValues(int32_t& id, int32_t& overlapLength, int32_t& score, int32_t& aHang,
                   int32_t& bHang, int32_t& orientation, int32_t& extra) const;
};

// Overlaps keyed by source trace id: every edge in one vector, in the order of addition, and a
// multimap from the source trace id to the edges' indexes. Nothing is merged or removed.
class TIOverlapGraph
{
  public:
    // Appends a copy of edge under the source trace id.
    void AddEdge(int32_t traceId, const Edge& edge);
    // Appends copies of edges in order, then enters them under the trace id in the same order.
    void AddEdges(int32_t traceId, const std::vector<Edge>& edges);
    // The same, and appends to stored a pointer to each copy. Pointers into the graph stay valid
    // until edges are next added.
    void AddEdges(int32_t traceId, const std::vector<Edge>& edges, std::vector<Edge*>& stored);

    // Appends (without clearing out) copies of, or pointers to, the trace id's edges, in the
    // multimap's order of the key's entries: the first added, then the latest back to the second,
    // a run that a growth of the multimap reverses.
    void GetEdges(int32_t traceId, std::vector<Edge>& out) const;
    void GetEdges(int32_t traceId, std::vector<Edge*>& out);

    // True iff the trace id has an edge.
    bool Contains(int32_t traceId) const;
    // Sets traceId to the edge's target trace id; always true.
    bool GetEdgeTI(const Edge* edge, int32_t& traceId) const;

    // Adds the overlaps of a trace-id overlap file, without clearing the graph. Each line: the
    // source trace id (the first number), then groups of target, length, score, a-hang, b-hang
    // and an orientation letter, the one character after the b-hang's digits and its separator
    // ("f" for 1, anything else 0); the next group is sought from the third character after the
    // b-hang's digits. A b-hang that ends the line gives its edge with orientation 0 and ends the
    // line; a group that lacks a number after its target gives no edge and ends the line. Numbers
    // are digit runs, negative after a '-'. Uses readbuf.
    void Read(std::istream& in);

    Int2IntMultiMap mTIEdgeMap;
    std::vector<Edge> mEdges;
};
