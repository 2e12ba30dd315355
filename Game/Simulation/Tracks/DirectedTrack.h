#pragma once
// DirectedTrack: a track piece and a direction, 0 travelling from the
// piece's start towards its end, 1 the reverse. A plain value; (null, 0) is
// no piece.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Track;

struct DirectedTrack
{
    quarn::Ref<Track> track;
    std::int32_t direction = 0;

    DirectedTrack() = default;
    DirectedTrack(quarn::Ref<Track> piece, std::int32_t travel) : track(piece), direction(travel) {}

    quarn::Ref<Track> GetTrack() const { return track; }
    std::int32_t GetDirection() const { return direction; }
    // 0 without a piece.
    float GetLength() const;

    bool operator==(const DirectedTrack&) const = default;

    // Described in DirectedTrack.cpp.
    QUARN_STRUCT("Game", DirectedTrack);
};

}  // namespace Game
