#pragma once
// PanPair: the two-channel panning chain a voice handle's playback is mixed
// through: stage 0 feeds output channel 0, stage 1 output channel 1, each
// with its own gain (0.5 and 0.5 to begin with). A source object, when set,
// replaces the pair's own mixing: the voice is mixed through the source's
// pan gains instead (a vehicle's moving gains, say), the stages unheard.
//
// Contract:
// - SetPan (x): source cleared, gains (1 - x, x); returns 1 - x. GetPan is
//   stage 1's gain. SetGains (gains, value): gains[i] to stage i for every
//   index both have; the value is not used; a null array raises
//   NullReferenceException.
// - Mix (the voice's own data from its play position) and MixProcessed (the
//   chunk the voice rendered into the player's scratch buffer, from 0) run on
//   the audio thread, once per buffer the voice sounds in. They read the
//   source once and each stage's gain once per call, each one atomic word, so
//   a change made meanwhile on the main thread is heard whole from the next
//   buffer on and no lock is taken. With a source they hand the call on to
//   it unchanged; a source the voice player cannot mix through (not pan
//   gains or a pan pair) leaves the voice unheard.
// - An object set as source must stay alive while the audio thread may still
//   mix through it (the pair holds it, so the collector keeps it).

#include <cstdint>

#include "Game/App/Audio/StereoPanner.h"
#include "Game/Audio/PanStage.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SampleBuffer;

class PanPair final : public StereoPanner
{
public:
    static constexpr std::int32_t kStageCount = 2;

    PanPair();

    float GetPan();
    float SetPan(float x);
    quarn::Ref<quarn::Object> GetSource();
    void SetSource(quarn::Ref<quarn::Object> value);
    quarn::Ref<PanStage> GetStage(std::int32_t index) { return (*stages)[index]; }

    void SetGains(quarn::Ref<quarn::Array<float>> gains, float value) override;

    void Mix(quarn::Ref<quarn::Object> voice, std::int32_t length, quarn::Ref<quarn::Array<float>> output,
             float voiceGain);
    void MixProcessed(quarn::Ref<quarn::Object> voice, std::int32_t length, quarn::Ref<quarn::Array<float>> output,
                      float voiceGain);

    quarn::Ref<quarn::Array<quarn::Ref<PanStage>>> stages;
    quarn::Ref<quarn::Object> source;

    QUARN_CLASS("Game", PanPair, StereoPanner)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(stages, FieldFlags::Private);
        QUARN_FIELD(source, FieldFlags::Private);
        QUARN_METHOD(GetPan);
        QUARN_METHOD_AS("SetPan", static_cast<float (PanPair::*)(float)>(&PanPair::SetPan));
        QUARN_METHOD(GetSource);
        QUARN_METHOD(SetSource);
        QUARN_METHOD(GetStage);
        QUARN_METHOD(Mix);
        QUARN_METHOD(MixProcessed);
    }

private:
    void MixFrom(quarn::Ref<SampleBuffer> from, std::int32_t position, std::int32_t destination, std::int32_t length,
                 quarn::Ref<quarn::Array<float>> output, float voiceGain);
};

}  // namespace Game
