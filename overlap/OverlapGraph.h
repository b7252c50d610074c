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

    // The score of the edge source -> target, or -1 when there is none. Like an overwrite in
    // AddEdge, it reads a present source and a present target with the index operators, so the
    // growth checks of mNodeIdxMap and of the node's mEdgeIdxMap run.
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
    // are digit runs, negative after a '-'. A seekable stream is read in large blocks, others
    // line by line; either way the lines, the stream's state and readbuf (the last line) end as
    // the shared line loop leaves them, and a line too long for readbuf ends the reading.
    void Read(std::istream& in);

    Int2IntMultiMap mTIEdgeMap;
    std::vector<Edge> mEdges;
};

// Overlaps between sequences known by name and reads known by trace id. Every name and every
// trace id taking part gets a node number from one counter (names and trace ids never share a
// node, whatever they spell), and the stored edges carry their target's node number as id. An
// edge goes from a name to a trace id; the inverse edge, when added, from the trace id back.
// Queries for a name or trace id that has no node find nothing and enter nothing.
class MixedOverlapGraph
{
  public:
    // Adds the caller's edges, whose ids are trace ids, as edges from name. Trace ids new to the
    // graph get node numbers first, in edge order, then a new name the next one. The caller's
    // vector is re-encoded in place with node numbers as ids (a mate-scaled record becomes an
    // ordinary one; the extra value stays) and then holds the stored forward edges.
    void AddEdges(const std::string& name, std::vector<Edge>& edges);
    // The same, then for each edge the inverse from its trace id to name: same length, score,
    // orientation and extra value, both hangs negated. The caller's vector then holds the
    // inverse edges.
    void AddEdgesAndInverse(const std::string& name, std::vector<Edge>& edges);

    // The trace id (GetEdgeTI) or the name (GetEdgeName) whose node the edge's id is: forward
    // edges give trace ids, inverse edges names. False, with the output untouched, when the node
    // is not of that kind.
    bool GetEdgeTI(const Edge* edge, int32_t& traceId);
    bool GetEdgeName(const Edge* edge, std::string& name);
    bool GetEdgeName(const Edge& edge, std::string& name);

    // Strips name of whitespace in place, then looks for the first edge whose name, stripped the
    // same way, is in targets and differs from name: sets index to its position and returns true.
    // False, with index untouched, when there is none.
    bool NameInTargetSet(const std::vector<Edge*>& edges, const StringSet& targets,
                         std::string& name, int32_t& index);
    bool NameInTargetSet(const std::vector<Edge>& edges, const StringSet& targets,
                         std::string& name, int32_t& index);

    // Replace out's content with pointers to, or copies of, the edges stored under the trace
    // id's node (its inverse edges, whose ids are node numbers), in the multimap's order of the
    // node's entries. A trace id without a node gives an empty out.
    void GetNodeEdges(int32_t traceId, std::vector<Edge*>& out);
    void GetNodeEdges(int32_t traceId, std::vector<Edge>& out);

    // Replace out's content with the name's edges, in the multimap's order, each re-encoded with
    // its target's trace id as id (an id whose node has no trace id stays). The copy form changes
    // only the copies. The pointer form rewrites the graph's stored edges themselves: from then
    // on they carry trace ids where the graph expects node numbers, so GetEdgeTI, GetEdgeName
    // and a second GetTIEdges read them as node numbers. A name without a node gives an empty
    // out.
    void GetTIEdges(const std::string& name, std::vector<Edge*>& out);
    void GetTIEdges(const std::string& name, std::vector<Edge>& out);

    // Appends every name, in the name map's iteration order.
    void GetNames(std::vector<std::string>& names) const;

    // Adds the overlaps of a name-and-trace-id overlap file, with inverse edges, without
    // clearing the graph. Each line: the name (the first token, which whitespace must follow),
    // then groups of trace id, length, score, hang 1, hang 2, an orientation letter (the one
    // character after hang 2's digits and its separator, "f" for 1, anything else 0) and a
    // further number, unused, after which two characters are passed over. "f" gives the a-hang
    // -hang 1 and the b-hang -hang 2, any other letter -hang 2 and -hang 1. A missing further
    // number ends the line after its group's edge; a group that lacks a number after its trace id
    // gives no edge and ends the line. Reads its input as TIOverlapGraph::Read does.
    void ReadName2TIPlusInverse(std::istream& in);

    int32_t mNextNodeId = 1; // 0 is never a node
    Int2IntMultiMap mNodeEdgeMap;
    std::vector<Edge> mEdges;
    String2IntMap mNameNodeMap;
    Int2StringMap mNodeNameMap;
    Int2IntMap mTINodeMap;
    Int2IntMap mNodeTIMap;

  private:
    void AddForward(const std::string& name, std::vector<Edge>& edges,
                    std::vector<int32_t>& traceNodes, int32_t& nameNode);
    template <class Out> void CollectNodeEdges(int32_t node, std::vector<Out>& out);
};
