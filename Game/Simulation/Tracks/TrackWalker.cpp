#include "Game/Simulation/Tracks/TrackWalker.h"

#include "Game/Foundation/Circle.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Network/Links/DirectedLink.h"
#include "Game/Network/Links/Link.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Tracks/Track.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{

// How much shorter than the chord the stretch behind the cursor must be for
// Advance to skip the cursor's piece without cutting it: well above the
// rounding of the cut, so the skip never changes which piece is hit.
constexpr float kSurelyShort = 0.01f;

std::int32_t Opposite(std::int32_t direction)
{
    return direction == 0 ? 1 : 0;
}

// The directed link behind `current`, or the same link turned round where
// the line ends (no link, or only the line's end cap, behind it).
DirectedLink BehindOrTurned(const DirectedLink& current)
{
    DirectedLink behind = current.GetPrevious();
    if (behind.IsEmpty() || quarn::Is<LineEndLink>(behind.link))
        return DirectedLink(current.link, Opposite(current.direction));
    return behind;
}

// The directed piece that follows `piece` in its direction, or the same
// piece turned round where the chain ends.
DirectedTrack ForwardOrTurned(const DirectedTrack& piece)
{
    Ref<Track> next = piece.direction == 0 ? piece.track->GetNext() : piece.track->GetPrevious();
    if (!next)
        return DirectedTrack(piece.track, Opposite(piece.direction));
    return DirectedTrack(next, piece.direction);
}

bool TrailContains(const TrackWalker::Trail& trail, const DirectedTrack& piece)
{
    for (std::int32_t i = 0; i < trail.Count(); ++i)
        if (trail[i] == piece)
            return true;
    return false;
}

}  // namespace

TrackWalker::TrackWalker() : trail(quarn::New<Trail>(kTrailCapacity)) {}

TrackWalker::TrackWalker(Ref<TrackWalker> other)
    : track(other->track), offset(other->offset), direction(other->direction),
      trail(quarn::New<Trail>(std::max(kTrailCapacity, other->trail->Count())))
{
    for (std::int32_t i = 0; i < other->trail->Count(); ++i)
        trail->Add((*other->trail)[i]);
}

// ---- Reset ----

void TrackWalker::Reset(Ref<Track> piece, float at, std::int32_t facing, Ref<Track> tailTrack,
                        std::int32_t tailDirection)
{
    track = piece;
    offset = at;
    direction = facing;
    trail->Clear();
    if (!tailTrack || !track)
        return;
    if (tailTrack->GetLink() == track->GetLink() && tailDirection == direction)
        return;
    if (tailTrack->GetLink()->GetKind() != LinkKind::Retired && TailFollowsChain(tailTrack, tailDirection))
        return;
    BuildTrail(tailTrack, tailDirection);
}

bool TrackWalker::TailFollowsChain(const Ref<Track>& tailTrack, std::int32_t tailDirection)
{
    const DirectedLink start(track->GetLink(), direction);
    const DirectedLink tail(tailTrack->GetLink(), tailDirection);
    // Each link of the line is met at most twice, once each way.
    const std::int32_t limit = 2 * track->GetWalkLimit();
    DirectedLink current = start;
    for (std::int32_t steps = 0; steps < limit; ++steps)
    {
        current = BehindOrTurned(current);
        if (current.GetKind() == LinkKind::Retired || current == start)
            return false;
        if (current == tail)
            return true;
    }
    return false;
}

void TrackWalker::BuildTrail(Ref<Track> tailTrack, std::int32_t tailDirection)
{
    DirectedTrack piece(tailTrack, tailDirection);
    const std::int32_t limit = 2 * track->GetWalkLimit() + 2;
    for (std::int32_t steps = 0; steps < limit; ++steps)
    {
        if (piece.track == track && piece.direction == direction)
            return;
        if (TrailContains(*trail, piece))
            break;
        trail->Add(piece);
        piece = ForwardOrTurned(piece);
    }
    // A loop (or a chain that never reaches the head): the chain is the
    // best guide there is.
    trail->Clear();
}

// ---- Step ----

// One move across the start of the current piece (a below 0). False when a
// bound stops the walker.
bool TrackWalker::StepBackOnce(bool bounded, float& a)
{
    Ref<Track> next;
    std::int32_t nextDirection = direction;
    if (direction == 0 && trail->Count() > 0)
    {
        const DirectedTrack last = (*trail)[trail->Count() - 1];
        if (bounded && (last.direction != direction || last.track->GetNextBounded() != track))
            return false;
        trail->RemoveAt(trail->Count() - 1);
        next = last.track;
        nextDirection = last.direction;
    }
    else
    {
        next = bounded ? track->GetPreviousBounded() : track->GetPrevious();
        if (!next)
        {
            if (bounded)
                return false;
            next = track;
            nextDirection = Opposite(direction);
        }
        if (direction == 1)
            trail->Add(DirectedTrack(track, 1));
    }
    track = next;
    if (nextDirection != direction)
    {
        a = -a;
        direction = nextDirection;
    }
    else
    {
        a += track->GetLength();
    }
    return true;
}

// One move across the end of the current piece (a above its length).
bool TrackWalker::StepForwardOnce(bool bounded, float& a)
{
    Ref<Track> next;
    std::int32_t nextDirection = direction;
    if (direction == 1 && trail->Count() > 0)
    {
        const DirectedTrack last = (*trail)[trail->Count() - 1];
        if (bounded && (last.direction != direction || last.track->GetPreviousBounded() != track))
            return false;
        trail->RemoveAt(trail->Count() - 1);
        next = last.track;
        nextDirection = last.direction;
    }
    else
    {
        next = bounded ? track->GetNextBounded() : track->GetNext();
        if (!next)
        {
            if (bounded)
                return false;
            next = track;
            nextDirection = Opposite(direction);
        }
        if (direction == 0)
            trail->Add(DirectedTrack(track, 0));
    }
    a -= track->GetLength();
    track = next;
    if (nextDirection != direction)
    {
        a = track->GetLength() - a;
        direction = nextDirection;
    }
    return true;
}

TrackPosition TrackWalker::Step(bool bounded, float distance)
{
    float a = direction == 0 ? offset - distance : offset + distance;
    Track::WalkBound bound(track.Get(), 2, 2);
    for (std::int32_t steps = 0; bound.Allows(steps); ++steps)
    {
        bool moved = false;
        if (a < 0.0f)
            moved = StepBackOnce(bounded, a);
        else if (a > track->GetLength())
            moved = StepForwardOnce(bounded, a);
        if (!moved)
            break;
    }
    offset = a;
    return GetPosition();
}

// ---- Advance ----

// The piece one further towards the rear for the chord search, consuming a
// matching trail entry; false where the search must extrapolate instead.
bool TrackWalker::NextTowardsRear(const Ref<Track>& current, Ref<Track>& piece)
{
    if (trail->Count() == 0)
    {
        piece = direction == 1 ? current->GetNextBounded() : current->GetPreviousBounded();
        return bool(piece);
    }
    const DirectedTrack last = (*trail)[trail->Count() - 1];
    if (last.direction != direction)
        return false;
    Ref<Track> front = direction == 1 ? last.track->GetPreviousBounded() : last.track->GetNextBounded();
    if (front != current)
        return false;
    trail->RemoveAt(trail->Count() - 1);
    piece = last.track;
    return true;
}

TrackPosition TrackWalker::Extrapolate(const Ref<Track>& piece, Vector2 centre, float distance)
{
    Segment2D segment = piece->GetSegment();
    const Vector2 unit = segment.GetDirection();
    const Vector2 reach = unit * (2.0f * distance);
    const Segment2D extension = direction == 1 ? Segment2D(segment.GetEnd(), segment.GetEnd() + reach)
                                               : Segment2D(segment.GetStart() - reach, segment.GetStart());
    const SegmentCircleHits hits = Geometry2D::IntersectSegmentCircle(extension, Circle(centre, distance));
    if (hits.count >= 1)
        return TrackPosition(piece, hits.first);
    DebugLog::Assert(false, "TrackWalker.Advance: the chord leaves the last piece it may use");
    return TrackPosition(piece, direction == 0 ? 0.0f : piece->GetLength());
}

TrackPosition TrackWalker::Advance(float distance)
{
    const Vector2 centre = GetPosition().GetPoint();
    const Circle circle(centre, distance);
    Ref<Track> piece = track;
    Track::WalkBound bound(track.Get(), 1, 1);
    TrackPosition result;
    bool found = false;
    for (std::int32_t steps = 0; bound.Allows(steps) && !found; ++steps)
    {
        // The circle cuts the cursor's own (straight) piece behind it only
        // `distance` back along it: where the piece is plainly shorter than
        // that behind the cursor, go straight on to the piece before.
        if (steps == 0 && offset >= 0.0f && offset <= piece->GetLength())
        {
            const float behind = direction == 0 ? offset : piece->GetLength() - offset;
            Ref<Track> further;
            if (behind < distance - kSurelyShort && NextTowardsRear(piece, further))
            {
                piece = further;
                continue;
            }
        }
        Segment2D segment = piece->GetSegment();
        const SegmentCircleHits hits = Geometry2D::IntersectSegmentCircle(segment, circle);
        const Vector2 unit = segment.GetDirection();
        for (std::int32_t i = 0; i < hits.count; ++i)
        {
            const Vector2 point = hits.GetPoint(i);
            if (steps == 0)
            {
                // On the cursor's own piece a hit ahead of it is the wrong way.
                const float ahead = Vector2::Dot(unit, point - centre);
                if ((direction == 0 && ahead > 0.0f) || (direction == 1 && ahead < 0.0f))
                    continue;
            }
            result = TrackPosition(piece, point);
            found = true;
            break;
        }
        if (!found)
        {
            Ref<Track> further;
            if (!NextTowardsRear(piece, further))
                break;
            piece = further;
        }
    }
    if (!found)
        result = Extrapolate(piece, centre, distance);
    track = result.track;
    offset = result.Offset;
    return result;
}

void TrackWalker::QuarnDescribe(quarn::ClassBuilder<TrackWalker>& quarnBuilder)
{
    QUARN_FIELD(track);
    QUARN_FIELD(offset);
    QUARN_FIELD(direction);
    QUARN_FIELD(trail);
    QUARN_METHOD(Reset);
    QUARN_METHOD(Step);
    QUARN_METHOD(Advance);
    QUARN_METHOD(GetPosition);
    QUARN_METHOD(GetDirection);
    QUARN_METHOD(GetTrailCount);
    QUARN_METHOD(GetTrailAt);
}

}  // namespace Game

QUARN_DEFINE(Game::TrackWalker);
