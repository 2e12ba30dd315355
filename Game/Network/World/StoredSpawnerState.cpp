/*
 * Checks the spawner's saved schedule and moves it to and from bytes. Write and Read must handle
 * the fields in the same order, since the stream carries nothing to tell them apart. Read tests
 * only the count of times; the values pass through as they are, and FindProblem is the separate
 * step that judges them.
 */
#include "Game/Network/World/StoredSpawnerState.h"

#include <cmath>
#include <string>

#include "Game/Scene2D/Geometry/StreamLimits.h"

namespace Game
{

using quarn::Ref;

namespace
{

constexpr std::int64_t kTimeBytes = 4;

}  // namespace

Ref<quarn::String> StoredSpawnerState::FindProblem()
{
    if (!std::isfinite(lastScheduledTime) || lastScheduledTime < 0.0f)
        return quarn::Str("its last scheduled time " + std::to_string(lastScheduledTime) + " is not a game time");
    const std::int32_t count = fillerTimes ? fillerTimes->Count() : 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float t = (*fillerTimes)[i];
        // The finite test is needed beside the sign test: every comparison with NaN is false, so
        // NaN would pass both t < 0 and the order test below.
        if (!std::isfinite(t) || t < 0.0f)
            return quarn::Str("its filler time " + std::to_string(i) + " (" + std::to_string(t) +
                              ") is not a game time");
        // Equal neighbours are allowed: 3, 3, 5 passes, while 3, 5, 4 is refused at entry 2.
        if (i > 0 && t < (*fillerTimes)[i - 1])
            return quarn::Str("its filler times are not in ascending order at entry " + std::to_string(i));
    }
    return nullptr;
}

Ref<StoredSpawnerState> StoredSpawnerState::Read(Ref<quarn::BinaryReader> reader)
{
    auto state = quarn::New<StoredSpawnerState>();
    state->lastScheduledTime = reader->ReadSingle();
    const std::int32_t count = reader->ReadInt32();
    if (CountExceedsStream(count, kTimeBytes, StreamBytesLeft(reader)))
        quarn::Throw<quarn::IOException>("The stored spawner state lists " + std::to_string(count) +
                                         " filler times, more than its data holds");
    state->fillerTimes = quarn::New<FloatList>(count);
    for (std::int32_t i = 0; i < count; ++i)
        state->fillerTimes->Add(reader->ReadSingle());
    return state;
}

void StoredSpawnerState::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(lastScheduledTime);
    // A null list is written as a count of zero, so it reads back as an empty list.
    writer->Write(fillerTimes ? fillerTimes->Count() : 0);
    if (fillerTimes)
        for (float t : *fillerTimes)
            writer->Write(t);
}

void StoredSpawnerState::QuarnDescribe(quarn::ClassBuilder<StoredSpawnerState>& quarnBuilder)
{
    QUARN_FIELD(lastScheduledTime);
    QUARN_FIELD(fillerTimes);
    QUARN_METHOD(GetLastScheduledTime);
    QUARN_METHOD(SetLastScheduledTime);
    QUARN_METHOD(GetFillerTimes);
    QUARN_METHOD(FindProblem);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
}

}  // namespace Game

QUARN_DEFINE(Game::StoredSpawnerState);
