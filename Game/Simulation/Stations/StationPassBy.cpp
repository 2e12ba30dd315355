// Station: where a link's path runs close past a station it does not serve.
// A path passes the station when one of its points lies within 27 of the
// station's centre; the stretch drawn as the pass-by is the part of the path
// inside the circle of 72 around it, from where the path entered the circle
// before that close approach (or from its start, when it starts inside) to
// where it leaves, and every later visit of the circle.

#include <utility>

#include "Game/Foundation/Circle.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Game/Simulation/Trains/TrackSpan.h"

namespace Game
{

using quarn::Ref;

namespace
{

constexpr float kPassBySqrDistance = 729.0f;  // 27 squared
constexpr float kPassByRadius = 72.0f;

Ref<Track> PassByStep(const Ref<Track>& piece, bool reverse)
{
    return reverse ? piece->GetPrevious() : piece->GetNext();
}

Ref<TrackSpan> OpenPassBy(const TrackPosition& at)
{
    auto span = quarn::New<TrackSpan>();
    span->SetStartPosition(at);
    span->SetPassesStation(true);
    return span;
}

}  // namespace

Ref<quarn::List<Ref<TrackSpan>>> Station::FindPassBySpans(Ref<Station> station, Ref<Track> fromTrack,
                                                          Ref<Track> toTrack, bool reverse)
{
    const OmbraEngine::Vector2 centre = station->GetPosition();
    const Ref<Track> first = reverse ? toTrack : fromTrack;
    const Ref<Track> last = reverse ? fromTrack : toTrack;
    const std::int32_t limit = first->GetWalkLimit();

    // Does the path come within 27 at all?
    Ref<Track> near;
    Ref<Track> piece = first;
    for (std::int32_t steps = 0; piece && steps <= limit; ++steps)
    {
        if (Geometry2D::SqrDistancePointSegment(piece->GetSegment(), centre) < kPassBySqrDistance)
        {
            near = piece;
            break;
        }
        if (piece == last)
            break;
        piece = PassByStep(piece, reverse);
    }
    if (!near)
        return nullptr;

    auto spans = quarn::New<quarn::List<Ref<TrackSpan>>>();
    const Circle circle(centre, kPassByRadius);
    auto inside = [&](OmbraEngine::Vector2 point) {
        return (point - centre).get_sqrMagnitude() < circle.SquaredRadius;
    };
    // The circle walk starts on the piece where the path entered the circle
    // before its close approach: the nearest piece may lie well inside it.
    Ref<Track> entry = near;
    for (std::int32_t steps = 0; entry != first && steps <= limit; ++steps)
    {
        Segment2D segment = entry->GetSegment();
        if (!inside(reverse ? segment.GetEnd() : segment.GetStart()))
            break;
        entry = PassByStep(entry, !reverse);
    }
    const TrackPosition begin =
        reverse ? TrackPosition::Advance(toTrack, toTrack->GetLength()) : TrackPosition::Advance(fromTrack, 0.0f);
    Ref<TrackSpan> open;
    if (entry == first && inside(begin.GetPoint()))
        open = OpenPassBy(begin);

    piece = entry;
    for (std::int32_t steps = 0; piece && steps <= limit; ++steps)
    {
        const SegmentCircleHits hits = Geometry2D::IntersectSegmentCircle(piece->GetSegment(), circle);
        if (hits.count > 0)
        {
            TrackPosition a(piece, hits.first);
            TrackPosition b = hits.count == 2 ? TrackPosition(piece, hits.second) : a;
            if (reverse ? a.Offset < b.Offset : a.Offset > b.Offset)
                std::swap(a, b);
            if (hits.count == 2)
            {
                if (open)
                {
                    open->SetEndPosition(a);
                    spans->Add(open);
                    open = OpenPassBy(b);
                }
                else
                {
                    Ref<TrackSpan> span = OpenPassBy(a);
                    span->SetEndPosition(b);
                    spans->Add(span);
                }
            }
            else if (open)
            {
                open->SetEndPosition(a);
                spans->Add(open);
                open = nullptr;
            }
            else
            {
                open = OpenPassBy(a);
            }
        }
        if (piece == last)
            break;
        piece = PassByStep(piece, reverse);
    }
    if (open)
    {
        open->SetEndPosition(reverse ? TrackPosition(fromTrack, 0.0f) : TrackPosition(toTrack, toTrack->GetLength()));
        spans->Add(open);
    }
    return spans;
}

}  // namespace Game
