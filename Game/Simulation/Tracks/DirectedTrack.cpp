/*
 * Turns each question about travel into one about the undirected piece: direction 1 swaps next and
 * previous and measures from the far end. Results that name another piece pass through AlongPiece,
 * so a missing neighbour comes back as the empty value, which callers can test for. The direction
 * must be exactly 0 or 1, because some methods test for 0 and others for 1.
 */
#include "Game/Simulation/Tracks/DirectedTrack.h"

#include <string>

#include "Game/Network/Links/Link.h"
#include "Game/Simulation/Tracks/Track.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Drops the direction when there is no piece, so an empty result is (null, 0) whichever way the
// travel went.
DirectedTrack AlongPiece(const Ref<Track>& piece, std::int32_t direction)
{
    return piece ? DirectedTrack(piece, direction) : DirectedTrack::Empty();
}

}  // namespace

DirectedTrack DirectedTrack::GetNext() const
{
    return AlongPiece(direction == 0 ? track->GetNext() : track->GetPrevious(), direction);
}

DirectedTrack DirectedTrack::GetPrevious() const
{
    return AlongPiece(direction == 0 ? track->GetPrevious() : track->GetNext(), direction);
}

float DirectedTrack::GetLength() const
{
    return track ? track->GetLength() : 0.0f;
}

Ref<Link> DirectedTrack::GetLink() const
{
    return track ? track->GetLink() : nullptr;
}

TrackPosition DirectedTrack::GetPositionAt(float distance) const
{
    // On a piece of length 10, distance 3 in direction 1 lies 7 from the start; distance 12 gives
    // -2, which Advance carries onto the piece before.
    const float along = direction == 1 ? track->GetSegment().GetLength() - distance : distance;
    return TrackPosition::Advance(track, along);
}

DirectedTrack DirectedTrack::WithTrack(Ref<Track> other) const
{
    return AlongPiece(other, direction);
}

bool DirectedTrack::Equals(const DirectedTrack& other) const
{
    if (!track || !other.track)
        return !track && !other.track;
    return track == other.track && direction == other.direction;
}

bool DirectedTrack::Equals(Ref<quarn::Object> other) const
{
    if (!other || other->GetClass() != quarn::ClassOf<DirectedTrack>())
        return false;
    return Equals(quarn::Unbox<DirectedTrack>(other));
}

std::int32_t DirectedTrack::GetHashCode() const
{
    const std::int32_t id = track->GetId();
    return direction == 1 ? -id : id;
}

Ref<quarn::String> DirectedTrack::ToString() const
{
    const std::string piece = track ? track->ToString()->ToUtf8() : std::string("none");
    return quarn::Str(piece + (direction == 1 ? " reverse" : " forward"));
}

void DirectedTrack::QuarnDescribe(quarn::ClassBuilder<DirectedTrack>& quarnBuilder)
{
    QUARN_FIELD(track);
    QUARN_FIELD(direction);
    QUARN_METHOD(Empty);
    QUARN_METHOD(GetTrack);
    QUARN_METHOD(SetTrack);
    QUARN_METHOD(GetDirection);
    QUARN_METHOD(SetDirection);
    QUARN_METHOD(GetNext);
    QUARN_METHOD(GetPrevious);
    QUARN_METHOD(GetLength);
    QUARN_METHOD(GetLink);
    QUARN_METHOD(GetPositionAt);
    QUARN_METHOD(WithTrack);
    // The cast picks the overload for boxed values; the name alone would be ambiguous.
    QUARN_METHOD_AS("Equals", static_cast<bool (DirectedTrack::*)(Ref<quarn::Object>) const>(&DirectedTrack::Equals));
    QUARN_METHOD(GetHashCode);
    QUARN_METHOD(ToString);
}

}  // namespace Game

QUARN_DEFINE(Game::DirectedTrack);
