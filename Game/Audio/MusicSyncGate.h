#pragma once
// MusicSyncGate: holds a game's clock back when the game (or its music)
// starts and lets it go in step with the music. Each frame Advance writes
// the frame's real delta and its game delta into the game's TimeStep.
//
// States (the owner may set any of them directly):
//   kWaitingForStart  holds (game delta 0) until the music's start time is
//                     reached on the director's clock, then goes to the
//                     state chosen at Reset (stateAfterStart), and in the
//                     same frame runs that state's rule
//   kCatchingUp       holds until the start time, then opens and gives the
//                     frame the time elapsed since the start
//   kAligningPhase    holds until the fraction of the game hour lies behind
//                     the music steps since the last start, then skips the
//                     game ahead by the difference (in steps times the step
//                     period) and matches the speed; a skip larger than two
//                     frame deltas waits, unless the gate already had to wait
//   kMatchingSpeed    converts the delta from the game's speed to the speed
//                     the music actually runs at, until the two are one
//   kOpen             the frame delta passes unchanged
//
// A start time of -1 (no music start) keeps the first two states holding
// for good; only the owner opens the gate then. Whenever a start time has
// been reached it becomes the step origin (with the director's step period
// of that moment); in kAligningPhase that also marks the gate as having
// waited, so the next alignment is released at once. Now is the audio time of
// the director the gate was made with (else of the director instance), read
// when needed. Main thread only.

#include <cstdint>

#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MusicSyncGate final : public quarn::Object
{
public:
    static constexpr std::int32_t kWaitingForStart = 0;
    static constexpr std::int32_t kCatchingUp = 1;
    static constexpr std::int32_t kAligningPhase = 2;
    static constexpr std::int32_t kMatchingSpeed = 3;
    static constexpr std::int32_t kOpen = 4;

    std::int32_t state = kWaitingForStart;
    std::int32_t stateAfterStart = kCatchingUp;
    bool waited = false;
    double stepOrigin = -1.0;
    double stepLength = -1.0;

    // The director whose clock, step period and speed the gate follows
    // (null: the director instance).
    quarn::Ref<SoundDirector> director;

    MusicSyncGate() = default;
    explicit MusicSyncGate(quarn::Ref<SoundDirector> followed) : director(followed) {}

    void Reset(std::int32_t nextState);
    std::int32_t GetState() { return state; }
    void SetState(std::int32_t value) { state = value; }
    bool IsOpen() { return state == kOpen; }
    // startTime: the audio time the music (re)started at most recently, or
    // -1 when it has not. A null clock (in the aligning state) or step raises
    // NullReferenceException.
    void Advance(quarn::Ref<GameClock> clock, quarn::Ref<TimeStep> step, float frameDelta, double startTime);

    QUARN_CLASS("Game", MusicSyncGate, quarn::Object)
    {
        QUARN_FIELD(state, quarn::FieldFlags::Private);
        QUARN_FIELD(stateAfterStart, quarn::FieldFlags::Private);
        QUARN_FIELD(waited, quarn::FieldFlags::Private);
        QUARN_FIELD(stepOrigin, quarn::FieldFlags::Private);
        QUARN_FIELD(stepLength, quarn::FieldFlags::Private);
        QUARN_FIELD(director, quarn::FieldFlags::Private);
        QUARN_METHOD(Reset);
        QUARN_METHOD(GetState);
        QUARN_METHOD(SetState);
        QUARN_METHOD(IsOpen);
        QUARN_METHOD(Advance);
    }

private:
    // The start-time rule of the first two states; false when the frame is
    // done (the catch-up opened the gate).
    bool AwaitStart(SoundDirector& director, double startTime, float& result);
    void AlignPhase(SoundDirector& director, const quarn::Ref<GameClock>& clock, const quarn::Ref<TimeStep>& step,
                    float& result);
};

}  // namespace Game
