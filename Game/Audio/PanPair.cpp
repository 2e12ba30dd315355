/*
 * Mixes a voice into the interleaved output, either through the source object or through the
 * pair's two stages. Mix and MixProcessed differ in which samples they take and from what
 * position; without a source both end in MixFrom, which chooses the mixing routine by the output's
 * channel count.
 */
#include "Game/Audio/PanPair.h"

#include <atomic>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Game/Audio/Toolkit/VoiceView.h"

namespace Game
{

using quarn::Ref;

namespace
{
// Raises NullReferenceException for a null voice and InvalidCastException for an object without a
// VoiceView.
VoiceView& PairVoiceView(const Ref<quarn::Object>& voice)
{
    if (!voice)
        quarn::Throw<quarn::NullReferenceException>();
    VoiceView* view = quarn::AsInterface<VoiceView>(voice);
    if (view == nullptr)
        quarn::Throw<quarn::InvalidCastException>();
    return *view;
}
}  // namespace

PanPair::PanPair() : stages(quarn::Array<Ref<PanStage>>::New(kStageCount))
{
    // Stage index and output channel are the same number, which SetGains and MixFrom rely on.
    for (std::int32_t channel = 0; channel < kStageCount; ++channel)
        (*stages)[channel] = quarn::New<PanStage>(channel);
}

float PanPair::GetPan()
{
    return (*stages)[1]->get_Gain();
}

float PanPair::SetPan(float x)
{
    // A source left in place would keep the new gains unheard. The law is linear: 0.25 gives gains
    // 0.75 and 0.25.
    SetSource(nullptr);
    (*stages)[0]->set_Gain(1.0f - x);
    (*stages)[1]->set_Gain(x);
    return 1.0f - x;
}

Ref<quarn::Object> PanPair::GetSource()
{
    // Acquire pairs with the release in SetSource: a thread that sees the new source also sees
    // what was written to it before it was set.
    return std::atomic_ref<Ref<quarn::Object>>(source).load(std::memory_order_acquire);
}

void PanPair::SetSource(Ref<quarn::Object> value)
{
    std::atomic_ref<Ref<quarn::Object>>(source).store(value, std::memory_order_release);
}

void PanPair::SetGains(Ref<quarn::Array<float>> gains, float)
{
    if (!gains)
        quarn::Throw<quarn::NullReferenceException>();
    // A shorter array leaves the remaining stages as they were. Unlike SetPan, this keeps the
    // source.
    for (std::int32_t i = 0; i < gains->Length() && i < stages->Length(); ++i)
        (*stages)[i]->set_Gain((*gains)[i]);
}

void PanPair::MixFrom(Ref<SampleBuffer> from, std::int32_t position, std::int32_t destination, std::int32_t length,
                      Ref<quarn::Array<float>> output, float voiceGain)
{
    if (!from)
        quarn::Throw<quarn::NullReferenceException>();
    // On a stereo (or wider) output both stages go in one pass over the
    // samples; a mono output hears stage 0 alone, since stage 1's channel
    // would land on the next frame's.
    if (AudioOutputInfo::ChannelCount >= kStageCount)
    {
        const Ref<ChannelGain> left = Ref<PanStage>((*stages)[0]);
        const Ref<ChannelGain> right = Ref<PanStage>((*stages)[1]);
        from->MixToInterleavedPairWithGain(output, destination, position, length, left, right, voiceGain);
        return;
    }
    for (std::int32_t i = 0; i < stages->Length() && i < AudioOutputInfo::ChannelCount; ++i)
        from->MixToInterleavedWithGain(output, destination, position, length, Ref<PanStage>((*stages)[i]), voiceGain);
}

void PanPair::Mix(Ref<quarn::Object> voice, std::int32_t length, Ref<quarn::Array<float>> output, float voiceGain)
{
    // The local reference keeps test and use on one object, even if SetSource(nullptr) runs in
    // between.
    if (Ref<quarn::Object> through = GetSource())
    {
        MixThroughPan(through, voice, length, output, voiceGain, false);
        return;
    }
    VoiceView& view = PairVoiceView(voice);
    // The start offset counts frames and the destination counts samples: offset 100 on stereo
    // output starts at sample 200.
    MixFrom(view.Buffer(), view.Position(), view.StartOffset() * AudioOutputInfo::ChannelCount, length, output,
            voiceGain);
}

void PanPair::MixProcessed(Ref<quarn::Object> voice, std::int32_t length, Ref<quarn::Array<float>> output,
                           float voiceGain)
{
    if (Ref<quarn::Object> through = GetSource())
    {
        MixThroughPan(through, voice, length, output, voiceGain, true);
        return;
    }
    VoiceView& view = PairVoiceView(voice);
    MixFrom(view.Scratch(), 0, view.StartOffset() * AudioOutputInfo::ChannelCount, length, output, voiceGain);
}

}  // namespace Game

QUARN_DEFINE(Game::PanPair);
