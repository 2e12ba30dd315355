#pragma once
// TrackPosition: a place on a line as a track piece and a distance (Offset)
// from that piece's start along its segment. A plain value. The offset lies
// within the piece except for positions moved past the first or last piece
// of a line, whose point lies on the extension of the piece.
//
// Two positions are equal when they hold the same piece and equal offsets
// (0 and -0 equal, NaN equals nothing); the hash mixes the piece's and the
// offset's. A default position has no piece: GetPoint, GetLink and the
// distances then raise NullReferenceException.
//
// The link-end searches follow the chain (across joints) to the nearest
// piece that carries a link end at its start (behind) or at its end
// (ahead); the distance is measured along the pieces from the position.
// None found, or the position lies beyond that end already: null and -1.
// Every walk stops after as many pieces as the line holds.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Link;
class LinkEnd;
class Track;
class TransitLine;

struct TrackPosition
{
    quarn::Ref<Track> track;
    float Offset = 0.0f;

    TrackPosition() = default;
    TrackPosition(quarn::Ref<Track> piece, float offset) : track(piece), Offset(offset) {}
    // The position on `piece` of a point on the piece's line (not
    // projected): measured along the axis the piece runs along most.
    TrackPosition(quarn::Ref<Track> piece, OmbraEngine::Vector2 point);

    // The position `distance` along the line from the start of `piece`;
    // past the line's last (first) piece the overshoot stays in the offset
    // on that piece.
    static TrackPosition Advance(quarn::Ref<Track> piece, float distance);

    quarn::Ref<Track> get_Track() const { return track; }
    void set_Track(quarn::Ref<Track> value) { track = value; }
    quarn::Ref<Track> GetTrack() const { return track; }
    quarn::Ref<Link> GetLink() const;
    quarn::Ref<TransitLine> GetLine() const;
    OmbraEngine::Vector2 GetPoint() const;
    // The lengths of the link's pieces before this one, plus the offset.
    float GetDistanceAlongLink() const;
    quarn::Ref<LinkEnd> FindPreviousLinkEnd(float& distance) const;
    quarn::Ref<LinkEnd> FindNextLinkEnd(float& distance) const;

    bool Equals(const TrackPosition& other) const { return track.Get() == other.track.Get() && Offset == other.Offset; }
    // False for null and for anything that is not a boxed TrackPosition.
    bool Equals(quarn::Ref<quarn::Object> other) const;
    friend bool operator==(const TrackPosition& a, const TrackPosition& b) { return a.Equals(b); }
    friend bool operator!=(const TrackPosition& a, const TrackPosition& b) { return !a.Equals(b); }
    std::int32_t GetHashCode() const;

    // Described in TrackPosition.cpp.
    QUARN_STRUCT("Game", TrackPosition);
};

}  // namespace Game
