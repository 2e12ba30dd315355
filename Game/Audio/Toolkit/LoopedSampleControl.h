#pragma once
// LoopedSampleControl: a voice chunk callback that makes an ordinary voice
// loop. When the voice reaches its buffer's end the control renders the
// chunk itself, wrapping round to the buffer's start, until its loop limit
// is used up; once its stop time has passed it renders one last chunk faded
// to silence and ends the voice.
//
// Contract:
// - Loop limit: 0 never loops, -1 loops for ever, k wraps k times (the
//   buffer is heard k + 1 times). The loop count goes back to 0 whenever the
//   voice ends through the control.
// - A wrap fills the rest of the chunk from the buffer's start, repeating a
//   buffer shorter than that rest; the voice then plays on from where the
//   fill stopped.
// - The stop time is set on the main thread (an atomic) and read by OnChunk
//   on the audio thread; OnChunk allocates nothing.

#include <atomic>
#include <cstdint>

#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LoopedSampleControl final : public quarn::Object
{
public:
    static constexpr std::int32_t kEndless = -1;

    LoopedSampleControl(quarn::Ref<quarn::Object> first, std::int32_t loopLimit, quarn::Ref<quarn::Object> second);

    bool get_Looping() const { return looping; }
    void set_Looping(bool value) { looping = value; }
    std::int32_t get_LoopLimit() const { return loopLimit; }
    void set_LoopLimit(std::int32_t value) { loopLimit = value; }
    std::int32_t get_LoopsDone() const { return loopsDone; }
    void set_LoopsDone(std::int32_t value) { loopsDone = value; }
    std::int32_t get_State() const { return state; }
    // The voice fades out in the first chunk at or after `time` (audio clock).
    void set_StopTime(double time);

    // The chunk callback: false when it wrote the chunk itself.
    bool OnChunk(quarn::Ref<Voice> voice, std::int32_t n, quarn::Ref<quarn::Array<float>> output);
    // A chunk callback bound to OnChunk, for VoicePlayer's starts.
    quarn::Ref<VoiceChunkCallback> MakeCallback();

    std::int32_t state = 0;
    quarn::Ref<quarn::Object> firstReference;
    quarn::Ref<quarn::Object> secondReference;
    std::atomic<bool> stopAtTime{false};
    bool stopRequested = false;
    std::atomic<double> stopTime{0.0};
    bool looping = false;
    std::int32_t loopLimit = 0;
    std::int32_t loopsDone = 0;

    QUARN_CLASS("Game", LoopedSampleControl, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(state, FieldFlags::Private);
        QUARN_FIELD(firstReference, FieldFlags::Private);
        QUARN_FIELD(secondReference, FieldFlags::Private);
        QUARN_FIELD(stopRequested, FieldFlags::Private);
        QUARN_FIELD(looping, FieldFlags::Private);
        QUARN_FIELD(loopLimit, FieldFlags::Private);
        QUARN_FIELD(loopsDone, FieldFlags::Private);
        QUARN_METHOD(get_Looping);
        QUARN_METHOD(set_Looping);
        QUARN_METHOD(get_LoopLimit);
        QUARN_METHOD(set_LoopLimit);
        QUARN_METHOD(get_LoopsDone);
        QUARN_METHOD(set_LoopsDone);
        QUARN_METHOD(get_State);
        QUARN_METHOD(set_StopTime);
        QUARN_METHOD(OnChunk);
        QUARN_METHOD(MakeCallback);
    }

private:
    void FadeOutChunk(Voice& voice, std::int32_t n, const quarn::Ref<quarn::Array<float>>& output);
    void Wrap(Voice& voice, std::int32_t n, const quarn::Ref<quarn::Array<float>>& output);
};

}  // namespace Game
