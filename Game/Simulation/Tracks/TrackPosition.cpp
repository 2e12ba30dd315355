/*
 * Converts between distances along a line, points on the map and offsets on a single piece.
 * Advance lets Track::Walk find the piece and, when the walk runs off the line, settles on the
 * outermost piece with an offset outside it. The link-end searches step through the same chain
 * themselves, keeping a running distance that may begin negative for such an offset. Apart from
 * hashing and comparing, the methods need a piece to be set.
 */
#include "Game/Simulation/Tracks/TrackPosition.h"

#include <bit>
#include <cmath>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Simulation/Tracks/Track.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;

TrackPosition::TrackPosition(Ref<Track> piece, OmbraEngine::Vector2 point) : track(piece)
{
    Segment2D segment = piece->GetSegment();
    const OmbraEngine::Vector2 direction = segment.GetDirection();
    const OmbraEngine::Vector2 start = segment.GetStart();
    // Dividing by the larger component keeps the error small: from start (2, 1) along (0.8, 0.6),
    // point (6, 4) gives 4 / 0.8 = 5. A direction near zero on both axes has nothing to divide by
    // and gives 0.
    if (std::fabs(direction.x) > std::fabs(direction.y) && !OmbraEngine::Mathf::Approximately(direction.x, 0.0f))
        Offset = (point.x - start.x) / direction.x;
    else if (OmbraEngine::Mathf::Approximately(direction.y, 0.0f))
        Offset = 0.0f;
    else
        Offset = (point.y - start.y) / direction.y;
}

TrackPosition TrackPosition::Advance(Ref<Track> piece, float distance)
{
    Ref<Track> reached = piece->Walk(distance);
    // The sign of the remainder tells which end was passed: above 0 the far end, otherwise the
    // near one.
    if (!reached && distance > 0.0f)
    {
        reached = piece->GetLink()->GetChainEnd()->GetLastTrack();
        // Walk has already taken off the last piece's length, so it is put back: 18 along pieces
        // of 10 and 5 leaves 3, which becomes offset 8 on the last.
        if (reached)
            distance += reached->GetLength();
    }
    else if (!reached)
    {
        reached = piece->GetLink()->GetChainStart()->GetFirstTrack();
    }
    return TrackPosition(reached, distance);
}

Ref<Link> TrackPosition::GetLink() const
{
    return track->GetLink();
}

Ref<TransitLine> TrackPosition::GetLine() const
{
    return track->GetLink()->GetLine();
}

OmbraEngine::Vector2 TrackPosition::GetPoint() const
{
    Segment2D segment = track->GetSegment();
    return segment.PointAt(Offset);
}

float TrackPosition::GetDistanceAlongLink() const
{
    Ref<Link> link = track->GetLink();
    float distance = Offset;
    // GetNext crosses joints, so the link test ends the sum at this link even if the position's
    // piece is not in its chain.
    for (Ref<Track> piece = link->GetFirstTrack(); piece && piece != track && piece->GetLink() == link;
         piece = piece->GetNext())
        distance += piece->GetLength();
    return distance;
}

Ref<LinkEnd> TrackPosition::FindPreviousLinkEnd(float& distance) const
{
    distance = Offset;
    Ref<Track> piece = track;
    const std::int32_t limit = track->GetWalkLimit();
    for (std::int32_t steps = 0; piece && steps <= limit; ++steps)
    {
        if (Ref<LinkEnd> end = piece->GetStartLinkEnd())
        {
            // A negative distance means the position lies before this link end, so the search
            // gives up rather than look further back.
            if (distance >= 0.0f)
                return end;
            break;
        }
        piece = piece->GetPrevious();
        // The next candidate is the start of the earlier piece, a whole length further: offset 4
        // with a piece of 10 behind gives 14.
        if (piece)
            distance += piece->GetLength();
    }
    distance = -1.0f;
    return nullptr;
}

Ref<LinkEnd> TrackPosition::FindNextLinkEnd(float& distance) const
{
    // Measured to the piece's end, so an offset of 12 on a piece of 10 starts at -2 and can turn
    // positive only on a later piece.
    distance = track->GetLength() - Offset;
    Ref<Track> piece = track;
    const std::int32_t limit = track->GetWalkLimit();
    for (std::int32_t steps = 0; piece && steps <= limit; ++steps)
    {
        if (Ref<LinkEnd> end = piece->GetEndLinkEnd())
        {
            if (distance >= 0.0f)
                return end;
            break;
        }
        piece = piece->GetNext();
        if (piece)
            distance += piece->GetLength();
    }
    distance = -1.0f;
    return nullptr;
}

bool TrackPosition::Equals(Ref<quarn::Object> other) const
{
    if (!other || other->GetClass() != quarn::ClassOf<TrackPosition>())
        return false;
    return Equals(quarn::Unbox<TrackPosition>(other));
}

std::int32_t TrackPosition::GetHashCode() const
{
    // A missing piece counts as 0, so a default position can be hashed without raising.
    const std::int32_t pieceHash = track ? track->GetHashCode() : 0;
    // A float's hash is its bits, with -0 hashing as 0 so equal offsets
    // hash alike.
    const float offset = Offset == 0.0f ? 0.0f : Offset;
    return pieceHash ^ std::bit_cast<std::int32_t>(offset);
}

void TrackPosition::QuarnDescribe(quarn::ClassBuilder<TrackPosition>& quarnBuilder)
{
    QUARN_FIELD(track, quarn::FieldFlags::Private);
    QUARN_FIELD(Offset);
    QUARN_METHOD(Advance);
    QUARN_METHOD(get_Track);
    QUARN_METHOD(set_Track);
    QUARN_METHOD(GetTrack);
    QUARN_METHOD(GetLink);
    QUARN_METHOD(GetLine);
    QUARN_METHOD(GetPoint);
    QUARN_METHOD(GetDistanceAlongLink);
    QUARN_METHOD_AS("Equals", static_cast<bool (TrackPosition::*)(Ref<quarn::Object>) const>(&TrackPosition::Equals));
    QUARN_METHOD(GetHashCode);
}

}  // namespace Game

QUARN_DEFINE(Game::TrackPosition);
