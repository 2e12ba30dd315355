/*
 * Answers where segments, link paths and track runs cross a set of barrier segments, and whether a
 * point lies in the barriers' triangles. BarrierIndex owns the segments and one tested mark per
 * segment; a tree of BarrierNode boxes narrows each query and calls back into the index with
 * segment numbers. The same segment may be listed in several boxes, and the marks keep it from
 * being counted twice. They are shared by all queries, so they must be cleared before each new
 * segment is sent down the tree, and two queries must not overlap. Read and Write use the same
 * field order and have to change together.
 */
#include "Game/Services/Gameplay/BarrierIndex.h"

#include <string>

#include "Game/Network/Links/LinkPath.h"
#include "Game/Scene2D/Geometry/StreamLimits.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Tracks/Track.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{

// Marks "no crossing" in place of a parameter. Crossing parameters are fractions along a segment,
// so -1 cannot be confused with one, and because the constant is passed on unchanged, exact
// comparison works.
constexpr float kNone = -1.0f;
// Bytes of one stored segment, segment index and triangle.
constexpr std::int64_t kSegmentBytes = 16;
constexpr std::int64_t kIndexBytes = 4;
// Three corners of two 4-byte floats each: 3 * 2 * 4 = 24.
constexpr std::int64_t kTriangleBytes = 24;

[[noreturn]] void RefuseBlock(const std::string& what)
{
    quarn::Throw<quarn::IOException>("The barrier block " + what);
}

// Whether `candidate` beats `best` (kNone: nothing yet).
bool Better(float candidate, float best, bool largest)
{
    // Without this test the smallest-value search would never replace -1, since no fraction is
    // below it.
    if (best == kNone)
        return true;
    return largest ? candidate > best : candidate < best;
}

}  // namespace

void BarrierNode::QuarnDescribe(quarn::ClassBuilder<BarrierNode>& quarnBuilder)
{
    QUARN_FIELD(children);
    QUARN_FIELD(items);
    QUARN_FIELD(bounds);
    QUARN_FIELD(edges);
    QUARN_FIELD(triangles);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
    QUARN_METHOD(ContainsPoint);
    QUARN_METHOD(Touches);
    QUARN_METHOD(AnyHit);
    QUARN_METHOD(BestParameter);
    QUARN_METHOD(CollectParameters);
    QUARN_METHOD(InsertSorted);
    QUARN_METHOD(ParameterRange);
    QUARN_METHOD(BoundsContain);
    QUARN_METHOD(IsLeaf);
}

void BarrierIndex::QuarnDescribe(quarn::ClassBuilder<BarrierIndex>& quarnBuilder)
{
    QUARN_FIELD(segments);
    QUARN_FIELD(tested);
    QUARN_FIELD(root);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
    QUARN_METHOD(GetSegmentCount);
    QUARN_METHOD(ContainsPoint);
    QUARN_METHOD(Crosses);
    QUARN_METHOD(FirstHitParameter);
    QUARN_METHOD(FirstCrossingPoint);
    QUARN_METHOD(ClearTested);
    QUARN_METHOD(CrossingsAlongTracks);
    QUARN_METHOD(TestSegment);
    QUARN_METHOD(CrossingParameter);
}

// ---- BarrierNode -------------------------------------------------------------------------

BarrierNode::BarrierNode(float x, float y, float width, float height)
    : bounds(x, y, width, height), edges(quarn::Array<Segment2D>::New(4))
{
    // A box around one straight barrier is flat: two of its sides are points.
    const Vector2 min(x, y);
    // For a vertical barrier at x = 5 from y = 0 to 4 the width is 0: the left and right edges
    // coincide, and the bottom and top edges shrink to the points (5, 0) and (5, 4).
    const Vector2 max(bounds.get_xMax(), bounds.get_yMax());
    (*edges)[kLeftEdge] = Segment2D(min, Vector2(min.x, max.y));
    (*edges)[kRightEdge] = Segment2D(Vector2(max.x, min.y), max);
    (*edges)[kBottomEdge] = Segment2D(min, Vector2(max.x, min.y));
    (*edges)[kTopEdge] = Segment2D(Vector2(min.x, max.y), max);
}

Ref<BarrierNode> BarrierNode::Read(Ref<quarn::BinaryReader> reader, std::int32_t segmentCount, std::int32_t depth)
{
    // The depth comes from the data through recursion, so this limit keeps a damaged block from
    // exhausting the call stack. The root counts as level 1.
    if (depth > kMaxDepth)
        RefuseBlock("nests its boxes deeper than " + std::to_string(kMaxDepth) + " levels");
    const float xMin = reader->ReadSingle();
    const float yMin = reader->ReadSingle();
    const float xMax = reader->ReadSingle();
    const float yMax = reader->ReadSingle();
    // The data stores two corners but the constructor takes a size: corners (2, 3) and (7, 4)
    // become width 5 and height 1.
    auto node = quarn::New<BarrierNode>(xMin, yMin, xMax - xMin, yMax - yMin);

    const std::int32_t itemCount = reader->ReadInt32();
    if (itemCount > 0)
    {
        // The count is compared with the remaining bytes before the list is allocated, so a
        // corrupt number cannot request a huge block of memory.
        if (CountExceedsStream(itemCount, kIndexBytes, StreamBytesLeft(reader)))
            RefuseBlock("lists " + std::to_string(itemCount) + " segments in a box, more than the data holds");
        node->items = quarn::New<quarn::List<std::int32_t>>(itemCount);
        for (std::int32_t i = 0; i < itemCount; ++i)
        {
            const std::int32_t item = reader->ReadInt32();
            // Queries index segments and tested directly with these numbers, so the range is
            // enforced once, here.
            if (item < 0 || item >= segmentCount)
                RefuseBlock("names segment " + std::to_string(item) + " of " + std::to_string(segmentCount));
            node->items->Add(item);
        }
    }

    const std::int32_t triangleCount = reader->ReadInt32();
    if (triangleCount > 0)
    {
        if (CountExceedsStream(triangleCount, kTriangleBytes, StreamBytesLeft(reader)))
            RefuseBlock("lists " + std::to_string(triangleCount) + " triangles in a box, more than the data holds");
        // Corners are kept flat, three per triangle: 2 triangles give 6 entries, and triangle i
        // starts at entry 3 * i.
        node->triangles = quarn::New<quarn::List<Vector2>>(triangleCount * 3);
        for (std::int32_t i = 0; i < triangleCount * 3; ++i)
        {
            const float x = reader->ReadSingle();
            const float y = reader->ReadSingle();
            node->triangles->Add(Vector2(x, y));
        }
    }

    // Any value other than the marker means no children. When it is present, exactly two subtrees
    // follow, the first one complete before the second begins.
    if (reader->ReadInt32() == kChildMarker)
    {
        node->children = quarn::Array<Ref<BarrierNode>>::New(2);
        node->children[0] = Read(reader, segmentCount, depth + 1);
        node->children[1] = Read(reader, segmentCount, depth + 1);
    }
    return node;
}

void BarrierNode::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(bounds.get_xMin());
    writer->Write(bounds.get_yMin());
    writer->Write(bounds.get_xMax());
    writer->Write(bounds.get_yMax());
    // A null list and an empty one are both written as 0, and Read leaves both as null. The
    // queries treat them differently: a non-null items list, even an empty one, ends the descent
    // at that box.
    writer->Write(items ? items->Count() : 0);
    if (items)
        for (std::int32_t item : *items)
            writer->Write(item);
    writer->Write(triangles ? triangles->Count() / 3 : 0);
    // Dividing and multiplying by 3 drops an incomplete last triangle, so the corners written
    // match the count: 7 entries give 2 triangles and 6 corners.
    if (triangles)
        for (std::int32_t i = 0; i < triangles->Count() / 3 * 3; ++i)
        {
            writer->Write((*triangles)[i].x);
            writer->Write((*triangles)[i].y);
        }
    writer->Write(children ? kChildMarker : 0);
    if (children)
    {
        children[0]->Write(writer);
        children[1]->Write(writer);
    }
}

bool BarrierNode::ContainsPoint(float x, float y)
{
    const Vector2 p(x, y);
    // A point outside this box skips the whole subtree, so a box has to enclose the triangles of
    // its descendants as well as its own.
    if (!bounds.Contains(p))
        return false;
    if (triangles)
        for (std::int32_t i = 0; i + 2 < triangles->Count(); i += 3)
            if (Geometry2D::PointInTriangle(p, (*triangles)[i], (*triangles)[i + 1], (*triangles)[i + 2]))
                return true;
    if (children)
        return children[0]->ContainsPoint(x, y) || children[1]->ContainsPoint(x, y);
    return false;
}

bool BarrierNode::Touches(Segment2D segment)
{
    // A box at the origin with zero height accepts every segment.
    if ((*edges)[kLeftEdge].IsZero())
        return true;
    if (bounds.Contains(segment.GetStart()) || bounds.Contains(segment.GetEnd()))
        return true;
    Vector2 crossing;
    // Catches a segment that passes right through with both ends outside. For a box from (0, 0) to
    // (2, 2), the segment (-1, 1) to (3, 1) is found at its left edge.
    for (std::int32_t edge : {kLeftEdge, kRightEdge, kBottomEdge, kTopEdge})
        if (Geometry2D::IntersectSegments(segment, (*edges)[edge], crossing, false))
            return true;
    return false;
}

bool BarrierNode::AnyHit(Segment2D segment, Ref<BarrierIndex> index)
{
    // The content check also protects the descent below, which uses both children without a null
    // test once items is absent.
    if (!HasSegmentContent() || !Touches(segment))
        return false;
    if (items)
    {
        for (std::int32_t item : *items)
            if (index->TestSegment(segment, item))
                return true;
        return false;
    }
    return children[0]->AnyHit(segment, index) || children[1]->AnyHit(segment, index);
}

// Finds the crossing nearest the segment's start, or nearest its end when `largest` is set. The
// caller clears the tested marks first; they stay set across the whole descent.
float BarrierNode::BestParameter(Segment2D segment, bool largest, Ref<BarrierIndex> index)
{
    if (!HasSegmentContent() || !Touches(segment))
        return kNone;
    float best = kNone;
    if (items)
    {
        for (std::int32_t item : *items)
        {
            const float t = index->CrossingParameter(segment, item);
            if (t != kNone && Better(t, best, largest))
                best = t;
        }
        return best;
    }
    // Both children are searched even after a hit, because their order says nothing about order
    // along the segment. With 0.6 from the first and 0.2 from the second, the smallest is 0.2.
    for (std::int32_t i = 0; i < 2; ++i)
    {
        const float t = children[i]->BestParameter(segment, largest, index);
        if (t != kNone && Better(t, best, largest))
            best = t;
    }
    return best;
}

// Returns the crossings in ascending order without equal values, or null rather than an empty list
// when there are none.
BarrierNode::ParameterList BarrierNode::CollectParameters(Segment2D segment, Ref<BarrierIndex> index)
{
    if (!HasSegmentContent() || !Touches(segment))
        return nullptr;
    if (items)
    {
        ParameterList found;
        for (std::int32_t item : *items)
        {
            const float t = index->CrossingParameter(segment, item);
            if (t == kNone)
                continue;
            if (!found)
                found = quarn::New<quarn::List<float>>();
            InsertSorted(found, t);
        }
        return found;
    }
    ParameterList first = children[0]->CollectParameters(segment, index);
    ParameterList second = children[1]->CollectParameters(segment, index);
    if (!first)
        return second;
    // The second list is merged into the first, which is reused as the result: [0.2, 0.7] and
    // [0.5, 0.7] become [0.2, 0.5, 0.7].
    if (second)
        for (float t : *second)
            InsertSorted(first, t);
    return first;
}

void BarrierNode::InsertSorted(ParameterList list, float value)
{
    const std::int32_t count = list->Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float entry = (*list)[i];
        // Two barriers that meet where the segment passes can yield the same parameter, which is
        // kept once. The comparison is exact, so values that differ by rounding both stay.
        if (entry == value)
            return;
        if (entry > value)
        {
            list->Insert(i, value);
            return;
        }
    }
    list->Add(value);
}

void BarrierNode::ParameterRange(Segment2D segment, Ref<BarrierIndex> index, float& min, float& max)
{
    min = kNone;
    max = kNone;
    if (!HasSegmentContent() || !Touches(segment))
        return;
    // Widens the range and ignores kNone, so a missed segment or an empty child leaves it alone.
    // Ranges 0.3 to 0.4 and 0.1 to 0.35 combine to 0.1 to 0.4; a single crossing sets both ends to
    // the same value.
    auto take = [&](float low, float high) {
        if (low != kNone && Better(low, min, false))
            min = low;
        if (high != kNone && Better(high, max, true))
            max = high;
    };
    if (items)
    {
        for (std::int32_t item : *items)
        {
            const float t = index->CrossingParameter(segment, item);
            take(t, t);
        }
        return;
    }
    for (std::int32_t i = 0; i < 2; ++i)
    {
        float low = kNone;
        float high = kNone;
        children[i]->ParameterRange(segment, index, low, high);
        take(low, high);
    }
}

// ---- BarrierIndex ------------------------------------------------------------------------

BarrierIndex::BarrierIndex(Ref<quarn::Array<Segment2D>> barrierSegments, Ref<BarrierNode> tree)
    : segments(barrierSegments), root(tree)
{
    // An index without segments has no marks either, and TestSegment and CrossingParameter then
    // report no crossing.
    if (segments)
        tested = quarn::Array<bool>::New(segments->Length());
}

Ref<BarrierIndex> BarrierIndex::Read(Ref<quarn::BinaryReader> reader)
{
    const std::int32_t count = reader->ReadInt32();
    // A count of 0 is the entire block: no tree follows, and Write stops at the same place.
    // Reading a tree here would consume whatever comes next in the stream.
    if (count == 0)
        return quarn::New<BarrierIndex>();
    if (CountExceedsStream(count, kSegmentBytes, StreamBytesLeft(reader)))
        RefuseBlock("lists " + std::to_string(count) + " segments, more than the data holds");
    auto segments = quarn::Array<Segment2D>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float x0 = reader->ReadSingle();
        const float y0 = reader->ReadSingle();
        const float x1 = reader->ReadSingle();
        const float y1 = reader->ReadSingle();
        (*segments)[i] = Segment2D(Vector2(x0, y0), Vector2(x1, y1));
    }
    Ref<BarrierNode> tree = BarrierNode::Read(reader, count, 1);
    return quarn::New<BarrierIndex>(segments, tree);
}

void BarrierIndex::Write(Ref<quarn::BinaryWriter> writer)
{
    const std::int32_t count = GetSegmentCount();
    writer->Write(count);
    if (count == 0)
        return;
    for (std::int32_t i = 0; i < count; ++i)
    {
        writer->Write((*segments)[i].start.x);
        writer->Write((*segments)[i].start.y);
        writer->Write((*segments)[i].end.x);
        writer->Write((*segments)[i].end.y);
    }
    root->Write(writer);
}

bool BarrierIndex::ContainsPoint(float x, float y)
{
    // Only the triangles decide this, so the tested marks are neither used nor changed.
    return root && root->ContainsPoint(x, y);
}

bool BarrierIndex::Crosses(Ref<LinkPath> path)
{
    if (!segments)
        return false;
    for (std::int32_t i = 0; i < path->GetCount(); ++i)
    {
        // Marks left by the previous piece would hide barriers it was tested against, although the
        // next piece may cross them.
        ClearTested();
        if (root->AnyHit(path->GetPiece(i), this))
            return true;
    }
    return false;
}

bool BarrierIndex::FirstHitParameter(Segment2D segment, float& t)
{
    t = kNone;
    if (!segments)
        return false;
    ClearTested();
    const float best = root->BestParameter(segment, false, this);
    if (best == kNone)
        return false;
    // t remains kNone whenever the answer is false, so callers should check the result before
    // using it as a fraction.
    t = best;
    return true;
}

bool BarrierIndex::FirstCrossingPoint(Ref<LinkPath> path, bool reverse, Vector2& point)
{
    point = Vector2();
    if (!segments)
        return false;
    const std::int32_t count = path->GetCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        // In reverse the pieces are visited from last to first, 2, 1, 0 for a path of three, so
        // the first piece with a hit holds the answer and the loop can stop there.
        Segment2D piece = path->GetPiece(reverse ? count - 1 - i : i);
        ClearTested();
        // Going backwards, the crossing nearest the piece's end comes first.
        const float t = root->BestParameter(piece, reverse, this);
        if (t != kNone)
        {
            // The fraction is turned into a distance for PointAt: 0.25 on a piece of length 8
            // gives 2.
            point = piece.PointAt(t * piece.GetLength());
            return true;
        }
    }
    return false;
}

Ref<BarrierIndex::PositionList> BarrierIndex::CrossingsAlongTracks(Ref<Track> from, Ref<Track> to)
{
    if (GetSegmentCount() == 0 || !root || !from)
        return nullptr;
    Ref<PositionList> positions;
    Ref<Track> piece = from;
    const std::int32_t limit = from->GetWalkLimit();
    // The step limit ends the walk on a closed loop that never reaches `to`. If the chain runs out
    // first, the positions gathered so far are still returned.
    for (std::int32_t steps = 0; piece && steps <= limit; ++steps)
    {
        ClearTested();
        Segment2D segment = piece->GetSegment();
        if (BarrierNode::ParameterList found = root->CollectParameters(segment, Ref<BarrierIndex>(this)))
            for (float t : *found)
            {
                if (!positions)
                    positions = quarn::New<PositionList>();
                // Parameters arrive sorted within a piece and pieces are taken in walking order,
                // so the positions follow the walk. A parameter of 0.5 on a piece of length 12
                // lies 6 along it.
                positions->Add(TrackPosition::Advance(piece, t * piece->GetLength()));
            }
        // Checked after the crossings are collected, so those on `to` itself are included.
        // Identical `from` and `to` examine just one piece.
        if (piece == to)
            break;
        piece = piece->GetNext();
    }
    return positions;
}

void BarrierIndex::ClearTested()
{
    if (!tested)
        return;
    // The loop variable is a reference; a copy would leave the marks set. Each call goes through
    // all segments, whatever the size of the query.
    for (bool& mark : *tested)
        mark = false;
}

bool BarrierIndex::TestSegment(Segment2D segment, std::int32_t index)
{
    // An already marked segment answers false without hiding a hit: AnyHit stops at the first
    // crossing, so a segment met again in the same query must have missed.
    if (!tested || (*tested)[index])
        return false;
    (*tested)[index] = true;
    Vector2 crossing;
    return Geometry2D::IntersectSegments(segment, (*segments)[index], crossing, false);
}

float BarrierIndex::CrossingParameter(Segment2D segment, std::int32_t index)
{
    // Unlike TestSegment, this marks a segment only after a hit. A miss may be computed again from
    // another box, with the same outcome, while a crossing is reported just once per query.
    if (!tested || (*tested)[index])
        return kNone;
    Vector2 crossing;
    if (!Geometry2D::IntersectSegments(segment, (*segments)[index], crossing, false))
        return kNone;
    (*tested)[index] = true;
    return segment.ParameterOf(crossing.x, crossing.y);
}

}  // namespace Game

QUARN_DEFINE(Game::BarrierNode);
QUARN_DEFINE(Game::BarrierIndex);
