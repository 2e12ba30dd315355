#pragma once
// ChannelGain: the gain of one output channel in a set of pan gains, with the
// state that smooths a change across one output buffer.
//
// Contract:
// - The constructor stores the channel and then sets the gain through the
//   gain setter, so the previous gain starts at 0 and the first gain applies
//   at once.
// - SetTarget records a gain for the next buffer; Update (audio thread, at the
//   start of a buffer) applies it: a change larger than GainChangeThreshold
//   ramps across one buffer (step = change / DspBufferSize, from the previous
//   gain), a smaller one applies at once.
// - The gain is read and written as a relaxed atomic value, the target and
//   its pending flag with release and acquire, so a target set on the main
//   thread while the audio thread updates is picked up whole at the next
//   buffer. The ramp fields belong to the audio thread.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ChannelGain : public quarn::Object
{
public:
    ChannelGain(std::int32_t channelIndex, float initialGain);

    virtual float get_Gain();
    // previous gain = gain, gain = value.
    virtual void set_Gain(float value);

    std::int32_t get_Channel() const { return channel; }
    void set_Channel(std::int32_t value) { channel = value; }
    void SetTarget(float value);
    void Update();
    bool get_Ramping() const { return ramping; }
    void set_Ramping(bool value) { ramping = value; }
    float get_Step() const { return step; }
    void set_Step(float value) { step = value; }
    float get_PreviousGain() const { return previousGain; }
    void ClearRamping() { ramping = false; }
    bool IsPending();

    std::int32_t channel = 0;
    float gain = 0.0f;
    bool ramping = false;
    float step = 0.0f;
    bool pending = false;
    float previousGain = 0.0f;
    float targetGain = 0.0f;

    QUARN_CLASS("Game", ChannelGain, quarn::Object)
    {
        QUARN_FIELD(channel);
        QUARN_FIELD(gain);
        QUARN_FIELD(ramping);
        QUARN_FIELD(step);
        QUARN_FIELD(pending);
        QUARN_FIELD(previousGain);
        QUARN_FIELD(targetGain);
        QUARN_METHOD(get_Gain, quarn::MethodFlags::Virtual);
        QUARN_METHOD(set_Gain, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_Channel);
        QUARN_METHOD(set_Channel);
        QUARN_METHOD(SetTarget);
        QUARN_METHOD(Update);
        QUARN_METHOD(get_Ramping);
        QUARN_METHOD(set_Ramping);
        QUARN_METHOD(get_Step);
        QUARN_METHOD(set_Step);
        QUARN_METHOD(get_PreviousGain);
        QUARN_METHOD(ClearRamping);
    }
};

}  // namespace Game
