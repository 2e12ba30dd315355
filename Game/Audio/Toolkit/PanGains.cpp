/*
 * Spreads mono samples over the channels of the interleaved output, one gain per channel.
 * DynamicPanGains lets gains change while sound plays: SetGain stores a value and raises pending,
 * UpdateGains takes it up in the player's before-mix event, the mixing reads the entries, and
 * ResetRamps ends the ramps in the after-mix event. FixedPanGains is filled once and keeps entries
 * only for channels that are not zero. In both, Mix reads the voice's own buffer and MixProcessed
 * its scratch buffer, and each passes a source and two offsets to a shared MixFrom.
 */
#include "Game/Audio/Toolkit/PanGains.h"

#include <atomic>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/VoiceView.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

using quarn::Ref;

namespace
{

// A player counts as there when it is not null and, for an engine object,
// its native object still exists.
bool IsLive(const Ref<quarn::Object>& player)
{
    if (!player)
        return false;
    // A reference to an engine object can be non-null although its native object is gone, so the
    // engine's own test decides.
    if (auto engineObject = quarn::As<OmbraEngine::Object>(player))
        return OmbraEngine::Object::op_Implicit(engineObject);
    return true;
}

// The object as the interface: null raises NullReferenceException, an object
// without it InvalidCastException.
template <class I>
I& Interface(const Ref<quarn::Object>& object)
{
    if (!object)
        quarn::Throw<quarn::NullReferenceException>();
    I* view = quarn::AsInterface<I>(object);
    if (view == nullptr)
        quarn::Throw<quarn::InvalidCastException>();
    return *view;
}

VoiceView& ViewOf(const Ref<quarn::Object>& voice)
{
    return Interface<VoiceView>(voice);
}

}  // namespace

// ---- DynamicPanGains --------------------------------------------------------------

DynamicPanGains::DynamicPanGains(Ref<quarn::Object> mixPlayer, bool hook) : player(mixPlayer)
{
    // Entries are sized once, from the channel count at construction. SetGain therefore checks a
    // channel against both the current count and this length.
    std::int32_t channels = AudioOutputInfo::ChannelCount;
    entries = quarn::Array<Ref<ChannelGain>>::New(channels);
    for (std::int32_t channel = 0; channel < channels; ++channel)
        (*entries)[channel] = quarn::New<ChannelGain>(channel, 0.0f);
    channelSet = quarn::Array<bool>::New(channels);
    Ref<DynamicPanGains> self = this;
    beforeMixHandler = PlayerHook::FromCallable([self] { self->UpdateGains(); });
    afterMixHandler = PlayerHook::FromCallable([self] { self->ResetRamps(); });
    // Hooking comes last, because the audio thread may call the handlers as soon as they are
    // added, and they use entries and channelSet.
    set_Hooked(hook);
}

void DynamicPanGains::set_Hooked(bool flag)
{
    // Without a live player only the flag changes and no event is touched. Setting the current
    // value again does nothing, so the handlers are not added twice.
    if (flag != hooked && IsLive(player))
    {
        // A player that lacks the interface raises here, before hooked has changed.
        MixEventSource& events = Interface<MixEventSource>(player);
        if (flag)
        {
            events.add_BeforeMix(beforeMixHandler);
            events.add_AfterMix(afterMixHandler);
        }
        else
        {
            events.remove_BeforeMix(beforeMixHandler);
            events.remove_AfterMix(afterMixHandler);
        }
    }
    hooked = flag;
}

bool DynamicPanGains::IsSet(std::int32_t channel)
{
    return std::atomic_ref<bool>(channelSet->Data()[channel]).load(std::memory_order_acquire);
}

void DynamicPanGains::SetGain(std::int32_t channel, float value)
{
    if (channel >= AudioOutputInfo::ChannelCount || channel >= entries->Length())
        return;
    Ref<ChannelGain> entry = (*entries)[channel];
    if (IsSet(channel))
    {
        // A channel already in use gets a target instead of a new gain, so the change can be
        // ramped. With 0.5 in use, SetGain(0, 0.25) leaves the step to UpdateGains before the next
        // mix.
        entry->SetTarget(value);
    }
    else
    {
        // The first gain of a channel applies at once: the entry is made
        // ready while the audio thread still skips it, then published.
        entry->set_Gain(value);
        std::atomic_ref<bool>(channelSet->Data()[channel]).store(true, std::memory_order_release);
    }
    // Raised after the entry is written; the release pairs with the acquire in UpdateGains, which
    // then sees the new value.
    std::atomic_ref<bool>(pending).store(true, std::memory_order_release);
}

float DynamicPanGains::GetGain(std::int32_t channel)
{
    // -1 stands both for a channel out of range and for one that has had no gain yet.
    if (channel < 0 || channel >= entries->Length() || !IsSet(channel))
        return -1.0f;
    return (*entries)[channel]->get_Gain();
}

void DynamicPanGains::SetGains(Ref<quarn::Array<float>> gains)
{
    // A shorter array leaves the remaining channels as they were; values beyond the output's
    // channels are dropped by SetGain.
    for (std::int32_t i = 0; i < gains->Length(); ++i)
        SetGain(i, (*gains)[i]);
}

void DynamicPanGains::UpdateGains()
{
    // Test and clear are one step, done before the entries are read. A SetGain that comes during
    // the loop raises pending again, so its value is taken up at the next buffer at the latest.
    if (!std::atomic_ref<bool>(pending).exchange(false, std::memory_order_acquire))
        return;
    for (std::int32_t channel = 0; channel < entries->Length(); ++channel)
        if (IsSet(channel))
            (*entries)[channel]->Update();
}

void DynamicPanGains::ResetRamps()
{
    // A ramp covers a single output buffer. UpdateGains returns early when nothing is pending, so
    // without this reset the next buffer would take the ramped path again.
    for (std::int32_t channel = 0; channel < entries->Length(); ++channel)
        (*entries)[channel]->ClearRamping();
}

// from counts samples in the mono source, destination is an index into the interleaved output, and
// length counts samples of the source. Channels that were never set are skipped.
void DynamicPanGains::MixFrom(Ref<SampleBuffer> source, std::int32_t from, std::int32_t destination,
                              std::int32_t length, quarn::Array<float>& output, float voiceGain)
{
    Ref<quarn::Array<float>> out = &output;
    for (std::int32_t channel = 0; channel < entries->Length(); ++channel)
    {
        if (!IsSet(channel))
            continue;
        Ref<ChannelGain> entry = (*entries)[channel];
        // Ramping is tested before the zero gain, since a channel on its way to or from zero still
        // has sound to add.
        if (entry->ramping)
        {
            if (voiceGain == 1.0f)
                source->MixToInterleavedRamped(out, destination, from, length, entry);
            else
                source->MixToInterleavedRampedWithGain(out, destination, from, length, entry, voiceGain);
        }
        else if (entry->get_Gain() != 0.0f)
        {
            if (voiceGain == 1.0f)
                source->MixToInterleaved(out, destination, from, length, entry);
            else
                source->MixToInterleavedWithGain(out, destination, from, length, entry, voiceGain);
        }
    }
}

void DynamicPanGains::Mix(Ref<quarn::Object> voice, std::int32_t length, Ref<quarn::Array<float>> output,
                          float voiceGain)
{
    VoiceView& view = ViewOf(voice);
    Ref<SampleBuffer> buffer = view.Buffer();
    if (!buffer)
        quarn::Throw<quarn::NullReferenceException>();
    // StartOffset counts frames while the output index counts single floats: a voice starting at
    // frame 100 of a stereo output begins at index 200.
    MixFrom(buffer, view.Position(), view.StartOffset() * AudioOutputInfo::ChannelCount, length, *output, voiceGain);
}

void DynamicPanGains::MixProcessed(Ref<quarn::Object> voice, std::int32_t length, Ref<quarn::Array<float>> output,
                                   float voiceGain)
{
    VoiceView& view = ViewOf(voice);
    Ref<SampleBuffer> scratch = view.Scratch();
    if (!scratch)
        quarn::Throw<quarn::NullReferenceException>();
    // The scratch buffer is read from 0 rather than from the voice's position, because the
    // processed chunk lies at its start.
    MixFrom(scratch, 0, view.StartOffset() * AudioOutputInfo::ChannelCount, length, *output, voiceGain);
}

// ---- FixedPanGains ------------------------------------------------------------------

FixedPanGains::FixedPanGains() : entries(quarn::New<quarn::List<Ref<ChannelGain>>>()) {}

FixedPanGains::FixedPanGains(Ref<quarn::Array<float>> gains) : FixedPanGains()
{
    // Initialise makes the same check for an object made empty and filled later.
    if (gains->Length() != AudioOutputInfo::ChannelCount)
        quarn::Throw<ToolkitException>(ToolkitTexts::kPanGainsLength);
    Initialise(gains);
}

void FixedPanGains::Initialise(Ref<quarn::Array<float>> gains)
{
    // Entries already present mean an earlier call, and a second one would append to them, mixing
    // channels twice.
    if (entries->Count() > 0)
        quarn::Throw<ToolkitException>(ToolkitTexts::kPanGainsTwice);
    if (gains->Length() != AudioOutputInfo::ChannelCount)
        quarn::Throw<ToolkitException>(ToolkitTexts::kPanGainsLength);
    for (std::int32_t channel = 0; channel < gains->Length(); ++channel)
        if ((*gains)[channel] != 0.0f)
            entries->Add(quarn::New<ChannelGain>(channel, (*gains)[channel]));
}

void FixedPanGains::MixFrom(Ref<SampleBuffer> source, std::int32_t from, std::int32_t destination, std::int32_t length,
                            Ref<quarn::Array<float>> output, float voiceGain)
{
    // A voice heard on both channels of a stereo output (the common case):
    // one pass over its samples instead of one per channel.
    if (entries->Count() == 2)
    {
        // The test is on the number of entries, not of channels: gains 0.3, 0, 0, 0.3 on a
        // four-channel output also come here, with the entries of channels 0 and 3. The voice gain
        // is passed on even when it is 1.
        source->MixToInterleavedPairWithGain(output, destination, from, length, (*entries)[0], (*entries)[1],
                                             voiceGain);
        return;
    }
    // There is no ramp branch as in DynamicPanGains, since this class gives its entries no new
    // gain after Initialise.
    for (Ref<ChannelGain>& entry : *entries)
    {
        if (voiceGain == 1.0f)
            source->MixToInterleaved(output, destination, from, length, entry);
        else
            source->MixToInterleavedWithGain(output, destination, from, length, entry, voiceGain);
    }
}

void FixedPanGains::Mix(Ref<quarn::Object> voice, std::int32_t length, Ref<quarn::Array<float>> output, float voiceGain)
{
    VoiceView& view = ViewOf(voice);
    Ref<SampleBuffer> buffer = view.Buffer();
    if (!buffer)
        quarn::Throw<quarn::NullReferenceException>();
    // Reads on from the voice's position, with the start frame turned into a float index.
    MixFrom(buffer, view.Position(), view.StartOffset() * AudioOutputInfo::ChannelCount, length, output, voiceGain);
}

void FixedPanGains::MixProcessed(Ref<quarn::Object> voice, std::int32_t length, Ref<quarn::Array<float>> output,
                                 float voiceGain)
{
    VoiceView& view = ViewOf(voice);
    Ref<SampleBuffer> scratch = view.Scratch();
    if (!scratch)
        quarn::Throw<quarn::NullReferenceException>();
    // Source offset 0 again, as the scratch buffer holds just this chunk.
    MixFrom(scratch, 0, view.StartOffset() * AudioOutputInfo::ChannelCount, length, output, voiceGain);
}

}  // namespace Game

QUARN_DEFINE(Game::MixEventSource);
QUARN_DEFINE(Game::DynamicPanGains);
QUARN_DEFINE(Game::FixedPanGains);
