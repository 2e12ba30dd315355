#pragma once
// StoredSpawnerState: the station spawner's part of a saved world: the game
// time of the last station the schedule placed and the demand tick times,
// ascending. The spawner makes one (StationSpawner::GetStoredState) and
// takes one back (its stored-state constructor), which checks it.
//
// Binary form, little-endian, inside the stored world: float
// lastScheduledTime; int32 count, then that many float filler times. Read
// refuses a negative count, or one that needs more bytes than the stream
// holds, with IOException before anything is sized; data cut short raises
// the reader's EndOfStreamException. Main thread only.

#include <cstdint>

#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StoredSpawnerState final : public quarn::Object
{
public:
    using FloatList = quarn::List<float>;

    float lastScheduledTime = 0.0f;
    quarn::Ref<FloatList> fillerTimes;

    StoredSpawnerState() : fillerTimes(quarn::New<FloatList>()) {}

    float GetLastScheduledTime() { return lastScheduledTime; }
    void SetLastScheduledTime(float value) { lastScheduledTime = value; }
    quarn::Ref<FloatList> GetFillerTimes() { return fillerTimes; }

    // Why the state cannot be taken back (a negative, non-finite or
    // descending filler time, a negative or non-finite last time), or null
    // when it can.
    quarn::Ref<quarn::String> FindProblem();

    static quarn::Ref<StoredSpawnerState> Read(quarn::Ref<quarn::BinaryReader> reader);
    void Write(quarn::Ref<quarn::BinaryWriter> writer);

    // Described in StoredSpawnerState.cpp.
    QUARN_CLASS("Game", StoredSpawnerState, quarn::Object);
};

}  // namespace Game
