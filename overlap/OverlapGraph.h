// Overlap graphs: the name-keyed graph the overlapper fills and prints.
#pragma once

#include "foundation/HashContainers.h"

#include <stdint.h>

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
