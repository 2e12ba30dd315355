#pragma once
// TrackWalker: the cursor a train lays its vehicles out with, moved from the
// lead vehicle towards the rear along the track pieces. It faces a direction
// (0 towards increasing offsets, 1 towards decreasing ones); "the rear" is
// the opposite side. The trail lists the directed pieces behind the cursor
// that following the chain would not find (the pieces of a turn-around at a
// line's end), oldest first, so the vehicles behind the lead follow it
// through the turn.
//
// Contract:
// - Reset puts the cursor at a piece and offset facing a direction and
//   rebuilds the trail from the tail (the directed piece under the train's
//   last vehicle) up to, not including, the cursor's piece. The trail stays
//   empty when the tail lies on the cursor's link facing the same way, or
//   when walking the line's directed links back from the cursor meets the
//   tail (following the chain then reproduces the path), or when the walk
//   from the tail meets a loop.
// - Step moves along the pieces by a signed distance towards the rear
//   (negative: towards the front). Moving to the rear consumes the trail
//   from its end; moving to the front records the pieces it leaves. Without
//   the bound it reflects at a line's ends; with the bound it crosses only
//   smooth joints and stops at the last piece it may use, its offset then
//   off that piece.
// - Advance moves to the nearest point towards the rear whose straight-line
//   distance from the cursor is the given one (vehicles keep a fixed chord
//   on curves). It never appends to the trail; where the pieces end it
//   extrapolates along the last one (an offset off the piece).
// - Every walk stops after as many pieces as the line holds, so a chain
//   broken into a loop ends it.
// - Nothing allocates after construction except the trail's growth past 32
//   entries. Main thread only.

#include <cstdint>

#include "Game/Simulation/Tracks/DirectedTrack.h"
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Track;

class TrackWalker final : public quarn::Object
{
public:
    using Trail = quarn::List<DirectedTrack>;
    static constexpr std::int32_t kTrailCapacity = 32;

    quarn::Ref<Track> track;
    float offset = 0.0f;
    std::int32_t direction = 0;
    quarn::Ref<Trail> trail;

    TrackWalker();
    // A copy with a trail of its own.
    explicit TrackWalker(quarn::Ref<TrackWalker> other);

    void Reset(quarn::Ref<Track> piece, float at, std::int32_t facing, quarn::Ref<Track> tailTrack,
               std::int32_t tailDirection);
    TrackPosition Step(bool bounded, float distance);
    TrackPosition Advance(float distance);

    TrackPosition GetPosition() const { return TrackPosition(track, offset); }
    std::int32_t GetDirection() const { return direction; }
    std::int32_t GetTrailCount() const { return trail->Count(); }
    DirectedTrack GetTrailAt(std::int32_t i) const { return (*trail)[i]; }

    // Described in TrackWalker.cpp.
    QUARN_CLASS("Game", TrackWalker, quarn::Object);

private:
    // Whether walking the directed links back from the cursor's meets the
    // tail's before a retired link or a full round.
    bool TailFollowsChain(const quarn::Ref<Track>& tailTrack, std::int32_t tailDirection);
    void BuildTrail(quarn::Ref<Track> tailTrack, std::int32_t tailDirection);
    bool StepBackOnce(bool bounded, float& a);
    bool StepForwardOnce(bool bounded, float& a);
    bool NextTowardsRear(const quarn::Ref<Track>& current, quarn::Ref<Track>& piece);
    TrackPosition Extrapolate(const quarn::Ref<Track>& piece, OmbraEngine::Vector2 centre, float distance);
};

}  // namespace Game
