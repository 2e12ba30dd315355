#pragma once
// BarrierIndex and BarrierNode: the map's barrier segments (the straight
// lines whose crossings by the network's links the world keeps track of)
// with the stored tree of bounding boxes over them and the triangles of the
// barred area. Read once as the map file's last block, kept by the map and
// queried by the world:
//   ContainsPoint       whether a map point lies in the barred area;
//   Crosses             whether a link path crosses a barrier at all;
//   FirstHitParameter   where a segment first meets one, as a parameter;
//   FirstCrossingPoint  where a path first meets one, walking its pieces
//                       forward, or backward from its end with `reverse`.
//   CrossingsAlongTracks  the positions where a run of track pieces (from
//                       `from` along the chain until `to` has been handled,
//                       or the chain ends) meets a barrier, in walk order;
//                       null without segments, without `from` or without a
//                       crossing.
//
// Block form, little-endian: int32 segment count N; when N is not 0, N
// segments of four float32 (start x, y, end x, y), then the root node.
// Node: xMin, yMin, xMax, yMax as float32; int32 item count M and, when
// M > 0, M int32 segment indices; int32 triangle count T and, when T > 0,
// 3T points of two float32; an int32 child marker, 2 when two child nodes
// follow (first, then second), anything else for a leaf.
// Read refuses, with IOException and before anything is sized, a negative
// segment count, counts that need more bytes than the stream holds, a
// segment index outside 0..N-1 and a tree deeper than kMaxDepth; data cut
// short raises the reader's EndOfStreamException. Write gives the block
// back in the same form (a node with children writes marker 2, else 0).
//
// Queries:
// - Every barrier segment counts once per query piece, even when listed in
//   several leaves: `tested` marks the segments already tried and is
//   cleared per piece (so a barrier met again by the next piece counts
//   again). Recursion is depth-first, first child before second.
// - A node with items answers segment queries from its items and never
//   visits its children; triangles may sit on any node and are visited by
//   the point query before its children.
// - Crossing parameters are positions on the query segment as a fraction of
//   its length (Segment2D::ParameterOf: from x, or y for a vertical
//   segment; 0 for a single point). -1 means none.
// - A box contains its left and bottom edges, not its right and top ones; a
//   triangle contains no point of its edges (Geometry2D::PointInTriangle).
// - An index without segments answers false, -1, (0, 0) or no list.
// - The boolean queries allocate nothing; lists are made on the first result.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class BarrierIndex;
class LinkPath;
class Track;

class BarrierNode final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using ParameterList = quarn::Ref<quarn::List<float>>;

    static constexpr std::int32_t kChildMarker = 2;
    static constexpr std::int32_t kMaxDepth = 64;
    // Edge indices of `edges`.
    static constexpr std::int32_t kLeftEdge = 0;
    static constexpr std::int32_t kRightEdge = 1;
    static constexpr std::int32_t kBottomEdge = 2;
    static constexpr std::int32_t kTopEdge = 3;

    quarn::Ref<quarn::Array<quarn::Ref<BarrierNode>>> children;
    quarn::Ref<quarn::List<std::int32_t>> items;
    OmbraEngine::Rect bounds;
    quarn::Ref<quarn::Array<Segment2D>> edges;
    quarn::Ref<quarn::List<Vector2>> triangles;

    // The box and its four sides; no children, items or triangles.
    BarrierNode(float x, float y, float width, float height);

    // One node record and its subtree at `depth` (the root is 1), its
    // segment indices checked against `segmentCount`.
    static quarn::Ref<BarrierNode> Read(quarn::Ref<quarn::BinaryReader> reader, std::int32_t segmentCount,
                                        std::int32_t depth);
    void Write(quarn::Ref<quarn::BinaryWriter> writer);

    bool ContainsPoint(float x, float y);
    bool Touches(Segment2D segment);
    bool AnyHit(Segment2D segment, quarn::Ref<BarrierIndex> index);
    float BestParameter(Segment2D segment, bool largest, quarn::Ref<BarrierIndex> index);
    ParameterList CollectParameters(Segment2D segment, quarn::Ref<BarrierIndex> index);
    // Into an ascending list: nothing when an equal value is there, else
    // before the first greater value, or at the end.
    static void InsertSorted(ParameterList list, float value);
    void ParameterRange(Segment2D segment, quarn::Ref<BarrierIndex> index, float& min, float& max);
    bool BoundsContain(float x, float y) { return bounds.Contains(Vector2(x, y)); }
    bool IsLeaf() { return !children; }

    // Described in BarrierIndex.cpp.
    QUARN_CLASS("Game", BarrierNode, quarn::Object);

private:
    bool HasSegmentContent() { return items || children; }
};

class BarrierIndex final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;

    quarn::Ref<quarn::Array<Segment2D>> segments;
    quarn::Ref<quarn::Array<bool>> tested;
    quarn::Ref<BarrierNode> root;

    BarrierIndex() = default;
    // An index over these segments (null: none) with this tree.
    BarrierIndex(quarn::Ref<quarn::Array<Segment2D>> barrierSegments, quarn::Ref<BarrierNode> tree);

    static quarn::Ref<BarrierIndex> Read(quarn::Ref<quarn::BinaryReader> reader);
    void Write(quarn::Ref<quarn::BinaryWriter> writer);

    std::int32_t GetSegmentCount() { return segments ? segments->Length() : 0; }
    bool ContainsPoint(float x, float y);
    bool Crosses(quarn::Ref<LinkPath> path);
    bool FirstHitParameter(Segment2D segment, float& t);
    bool FirstCrossingPoint(quarn::Ref<LinkPath> path, bool reverse, Vector2& point);
    using PositionList = quarn::List<TrackPosition>;
    quarn::Ref<PositionList> CrossingsAlongTracks(quarn::Ref<Track> from, quarn::Ref<Track> to);
    void ClearTested();
    bool TestSegment(Segment2D segment, std::int32_t index);
    float CrossingParameter(Segment2D segment, std::int32_t index);

    // Described in BarrierIndex.cpp.
    QUARN_CLASS("Game", BarrierIndex, quarn::Object);
};

}  // namespace Game
