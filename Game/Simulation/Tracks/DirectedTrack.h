#pragma once
// DirectedTrack: a track piece and a direction, 0 travelling from the
// piece's start towards its end, 1 the reverse. A plain value; the empty
// value (null, 0) is no piece. The train walker and the stop logic step
// these along a line as a train moves.
//
// Contract:
// - Two values are equal when both have no piece (whatever their
//   directions), or when they hold the same piece in the same direction.
// - GetHashCode is the piece's id, negated for direction 1, so one piece
//   taken both ways hashes to opposite numbers; the empty value raises
//   NullReferenceException.
// - GetNext follows the travel direction (the piece's next piece for
//   direction 0, its previous piece for 1), GetPrevious goes against it;
//   both cross into the neighbouring link of the line and keep the
//   direction, and give the empty value at the end of the line. On the
//   empty value they raise NullReferenceException.
// - GetLength is 0 and GetLink null for the empty value.
// - GetPositionAt (d) is the position d along the piece in the travel
//   direction: offset d for direction 0, (segment length - d) for 1, found
//   with TrackPosition::Advance, so a distance past either end continues
//   onto the neighbouring link. The empty value raises
//   NullReferenceException.
// Main thread only.

#include <cstdint>

#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Link;
class Track;

struct DirectedTrack
{
    quarn::Ref<Track> track;
    std::int32_t direction = 0;

    DirectedTrack() = default;
    DirectedTrack(quarn::Ref<Track> piece, std::int32_t travel) : track(piece), direction(travel) {}

    static DirectedTrack Empty() { return DirectedTrack(); }
    quarn::Ref<Track> GetTrack() const { return track; }
    void SetTrack(quarn::Ref<Track> piece) { track = piece; }
    std::int32_t GetDirection() const { return direction; }
    void SetDirection(std::int32_t travel) { direction = travel; }

    DirectedTrack GetNext() const;
    DirectedTrack GetPrevious() const;
    float GetLength() const;
    quarn::Ref<Link> GetLink() const;
    TrackPosition GetPositionAt(float distance) const;
    // The other piece in this direction; empty for no piece.
    DirectedTrack WithTrack(quarn::Ref<Track> other) const;

    bool Equals(const DirectedTrack& other) const;
    // False for anything that is not a boxed DirectedTrack.
    bool Equals(quarn::Ref<quarn::Object> other) const;
    friend bool operator==(const DirectedTrack& a, const DirectedTrack& b) { return a.Equals(b); }
    std::int32_t GetHashCode() const;
    // "<piece> forward" or "<piece> reverse" ("none" for no piece).
    quarn::Ref<quarn::String> ToString() const;

    // Described in DirectedTrack.cpp.
    QUARN_STRUCT("Game", DirectedTrack);
};

}  // namespace Game
