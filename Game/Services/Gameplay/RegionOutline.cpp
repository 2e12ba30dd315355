/*
 * Finds where a path cuts a closed outline and pairs the cuts into spans. The constructor builds
 * the edges once; a query then tests the path's pieces against them, sorts the crossings along
 * each piece, turns them back into points and takes these two by two. The pairing relies on the
 * points following the direction of travel.
 */
#include "Game/Services/Gameplay/RegionOutline.h"

#include "Game/Network/Links/LinkPath.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Trains/TrackSpan.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Into a list kept in order (ascending, or descending): nothing when an
// equal value is there.
void InsertOrdered(const Ref<quarn::List<float>>& list, float value, bool descending)
{
    const std::int32_t size = list->Count();
    for (std::int32_t i = 0; i < size; ++i)
    {
        const float entry = (*list)[i];
        if (entry == value)
            return;
        // The list is in order, so an equal value would have been met before this entry and cannot
        // follow it.
        if (descending ? entry < value : entry > value)
        {
            list->Insert(i, value);
            return;
        }
    }
    list->Add(value);
}

}  // namespace

void RegionOutline::QuarnDescribe(quarn::ClassBuilder<RegionOutline>& quarnBuilder)
{
    QUARN_FIELD(count);
    QUARN_FIELD(edges);
    QUARN_METHOD(GetEdgeCount);
    QUARN_METHOD(GetEdge);
    QUARN_METHOD(GetCorner);
    QUARN_METHOD(ContainsPoint);
    QUARN_METHOD(CrossingParameters);
    QUARN_METHOD(FindCrossingSpans);
}

RegionOutline::RegionOutline(Ref<PointPath> path)
    : count(path->get_Count()), edges(quarn::Array<Segment2D>::New(path->get_Count()))
{
    const Ref<quarn::List<Vector2>>& corners = path->points;
    // With 4 corners, edge 3 runs from corner 3 to corner (3 + 1) % 4 = 0, which closes the
    // outline.
    for (std::int32_t i = 0; i < count; ++i)
        (*edges)[i] = Segment2D((*corners)[i], (*corners)[(i + 1) % count]);
}

bool RegionOutline::ContainsPoint(float /*x*/, float /*y*/)
{
    return false;
}

Ref<quarn::List<float>> RegionOutline::CrossingParameters(Segment2D segment, bool descending)
{
    Ref<quarn::List<float>> found;
    Vector2 crossing;
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (!Geometry2D::IntersectSegments((*edges)[i], segment, crossing, false))
            continue;
        if (!found)
            found = quarn::New<quarn::List<float>>();
        InsertOrdered(found, segment.ParameterOf(crossing.x, crossing.y), descending);
    }
    return found;
}

RegionOutline::SpanList RegionOutline::FindCrossingSpans(Ref<LinkPath> path, bool reverse)
{
    Ref<quarn::List<Vector2>> points;
    const std::int32_t pieces = path->GetCount();
    for (std::int32_t i = 0; i < pieces; ++i)
    {
        Segment2D piece = path->GetPiece(reverse ? pieces - 1 - i : i);
        Ref<quarn::List<float>> parameters = CrossingParameters(piece, reverse);
        if (!parameters)
            continue;
        for (float t : *parameters)
        {
            const Vector2 point = piece.PointAt(t * piece.GetLength());
            // The last kept point may come from the piece before, so a crossing at the joint of
            // two pieces, found on both, counts once.
            if (!points)
                points = quarn::New<quarn::List<Vector2>>();
            else if ((point - (*points)[points->Count() - 1]).get_sqrMagnitude() < kMergeDistanceSquared)
                continue;
            points->Add(point);
        }
    }
    if (!points)
        return nullptr;

    auto spans = quarn::New<quarn::List<Ref<TrackSpan>>>();
    // Five points give the pairs 0-1 and 2-3 and an open span from 4. A short pair is dropped with
    // both its points, so the later pairs keep their partners.
    for (std::int32_t i = 0; i < points->Count(); i += 2)
    {
        auto span = quarn::New<TrackSpan>();
        span->SetStartPoint((*points)[i]);
        if (i + 1 < points->Count())
        {
            span->SetEndPoint((*points)[i + 1].x, (*points)[i + 1].y);
            if (span->GetLength() < kShortestSpan)
                continue;
        }
        spans->Add(span);
    }
    // Empty, not null, when there were crossings but each pair was too short.
    return spans;
}

}  // namespace Game

QUARN_DEFINE(Game::RegionOutline);
