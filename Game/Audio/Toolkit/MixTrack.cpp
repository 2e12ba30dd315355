/*
 * Gathers voices into one mono buffer per track and turns it into panned output once per output
 * buffer. On the audio thread the cycle is ResetForBuffer, then AddVoice for the voices, then
 * MixInto, which runs contributor, filters, mute ramp, stream and pan gains in that order. hasData
 * says whether a voice wrote in this cycle, needsClear whether the buffer still holds samples from
 * an earlier one; with them the first writer overwrites and later ones add. Mute, activity and
 * ownership reach the audio thread through atomic access to plain fields.
 */
#include "Game/Audio/Toolkit/MixTrack.h"

#include <atomic>
#include <string>

#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioStream.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"

namespace Game
{

using quarn::Ref;

namespace
{
bool LoadFlag(bool& flag)
{
    return std::atomic_ref<bool>(flag).load(std::memory_order_acquire);
}

void StoreFlag(bool& flag, bool value)
{
    std::atomic_ref<bool>(flag).store(value, std::memory_order_release);
}

Ref<quarn::String> TrackName(const char* prefix, std::int32_t number, const char* suffix)
{
    return quarn::Str(std::string(prefix) + std::to_string(number) + suffix);
}
}  // namespace

void MixTrack::Init(Ref<VoicePlayer> owner, std::int32_t trackNumber)
{
    player = owner;
    number = trackNumber;
    filterStack = OmbraEngine::ScriptableObject::CreateInstance<FilterStack>();
    filterStack->Initialise(1);
    const std::int32_t channels = AudioOutputInfo::ChannelCount;
    channelGains = quarn::Array<float>::New(channels);
    // 0.5 is what ApplyGains gives for the default gain 1 and pan 0.5. The array must be filled
    // before Enable, which hands it to the pan gains.
    for (float& value : *channelGains)
        value = 0.5f;
    Enable();
}

void MixTrack::Enable()
{
    // The active test also keeps a second Enable from subscribing the reset handler twice.
    if (AudioOutputInfo::ChannelCount == 0 || !player || LoadFlag(active))
        return;
    if (!panGains)
    {
        panGains = quarn::New<DynamicPanGains>(Ref<quarn::Object>(player), true);
        panGains->SetGains(channelGains);
    }
    else if (!panGains->get_Hooked())
    {
        panGains->set_Hooked(true);
    }
    if (!buffer)
    {
        const std::int32_t frames = AudioOutputInfo::DspBufferSize;
        buffer = AudioToolkitManager::AllocateFixedWindow(
            frames, TrackName(ToolkitTexts::kTrackBufferPrefix, number, ToolkitTexts::kTrackBufferSuffix));
        outputStream = quarn::New<SplitChannelStream>(
            frames, 1, buffer->get_Pointer(), buffer->get_Offset(),
            TrackName(ToolkitTexts::kTrackStreamPrefix, number, ToolkitTexts::kTrackStreamSuffix));
    }
    if (!resetHandler)
    {
        // The delegate is kept in a field so that Disable can remove the same one that was added.
        Ref<MixTrack> self = this;
        resetHandler = PlayerHook::FromCallable([self] { self->ResetForBuffer(); });
    }
    player->add_BeforeMix(resetHandler);
    // A track enabled while muted starts out silent, with no ramp.
    muted = LoadFlag(mute);
    // Set last: AddVoice and MixInto turn back until they see it, and by then the buffer, stream
    // and pan gains exist.
    std::atomic_ref<bool>(active).store(true, std::memory_order_seq_cst);
}

// Buffer, stream and pan gains are kept, so a later Enable reuses them.
void MixTrack::Disable()
{
    std::atomic_ref<bool>(active).store(false, std::memory_order_seq_cst);
    if (player && resetHandler)
        player->remove_BeforeMix(resetHandler);
}

bool MixTrack::get_Active()
{
    return std::atomic_ref<bool>(active).load(std::memory_order_seq_cst);
}

void MixTrack::Dispose()
{
    if (destroyed)
        return;
    destroyed = true;
    Disable();
    if (panGains)
        panGains->Dispose();
    if (filterStack)
        AudioFilter::DestroyEngineObject(filterStack);
}

// Gain 0.8 and pan 0.25 give 0.6 on channel 0 and 0.2 on channel 1. Values set there through
// SetChannelGain are overwritten; channels from the third on keep theirs.
void MixTrack::ApplyGains()
{
    (*channelGains)[0] = (1.0f - pan) * gain;
    if (channelGains->Length() > 1)
        (*channelGains)[1] = pan * gain;
    if (panGains)
        panGains->SetGains(channelGains);
}

void MixTrack::set_Gain(float value)
{
    if (value == gain)
        return;
    gain = value;
    ApplyGains();
}

void MixTrack::set_Pan(float value)
{
    if (value == pan)
        return;
    pan = value;
    ApplyGains();
}

float MixTrack::GetChannelGain(std::int32_t channel)
{
    if (channel < 0 || channel >= AudioOutputInfo::ChannelCount || channel >= channelGains->Length())
        return -1.0f;
    return (*channelGains)[channel];
}

void MixTrack::SetChannelGain(std::int32_t channel, float value)
{
    if (channel < 0 || channel >= AudioOutputInfo::ChannelCount || channel >= channelGains->Length() ||
        (*channelGains)[channel] == value)
        return;
    (*channelGains)[channel] = value;
    if (panGains)
        panGains->SetGain(channel, value);
}

bool MixTrack::get_Mute()
{
    return LoadFlag(mute);
}

void MixTrack::set_Mute(bool value)
{
    if (value == LoadFlag(mute))
        return;
    // The value goes before the change flag, so MixInto, once it sees the flag, reads the new
    // value.
    StoreFlag(mute, value);
    StoreFlag(muteChanged, true);
}

// The test and the store are separate steps, so claims and releases must come from one thread. On
// a track held by another object the answer is false before the claimant's type is looked at.
bool MixTrack::ClaimExclusive(Ref<quarn::Object> claimant)
{
    std::atomic_ref<Ref<quarn::Object>> owner(contributor);
    Ref<quarn::Object> current = owner.load(std::memory_order_acquire);
    if (current == claimant)
        return true;
    if (current)
        return false;
    // Checked at the claim because MixInto calls Fill through the interface with no test of its
    // own.
    if (claimant && !quarn::AsInterface<TrackContributor>(claimant))
        quarn::Throw<quarn::InvalidCastException>();
    owner.store(claimant, std::memory_order_release);
    return true;
}

bool MixTrack::ReleaseExclusive(Ref<quarn::Object> claimant)
{
    std::atomic_ref<Ref<quarn::Object>> owner(contributor);
    Ref<quarn::Object> current = owner.load(std::memory_order_acquire);
    if (!current)
        return true;
    if (current != claimant)
        return false;
    owner.store(nullptr, std::memory_order_release);
    return true;
}

// ---- audio thread -----------------------------------------------------------------------

void MixTrack::ResetForBuffer()
{
    // needsClear is left alone: the old samples are still in the buffer, and the first AddVoice or
    // MixInto deals with them.
    hasData = false;
    WriteCount = 0;
}

void MixTrack::AddVoice(Ref<SampleBuffer> source, std::int32_t s, std::int32_t o, std::int32_t n, float g)
{
    if (!std::atomic_ref<bool>(active).load(std::memory_order_seq_cst))
        return;
    Ref<SampleBuffer> target = buffer;
    if (needsClear)
    {
        // A voice starting at frame 256 with 100 samples leaves the rest of the buffer unwritten,
        // where the previous samples would be heard again. A voice that covers the whole buffer
        // skips the clear.
        if (o > 0 || o + n < AudioOutputInfo::DspBufferSize)
            target->ClearAll();
        if (g == 1.0f)
            source->CopyToBuffer(target, o, s, n);
        else
            source->CopyToBufferWithGain(target, s, o, n, g);
        needsClear = false;
    }
    else if (g == 1.0f)
    {
        source->MixToBuffer(target, o, s, n);
    }
    else
    {
        source->MixToBufferWithGain(target, o, s, n, g);
    }
    ++WriteCount;
    hasData = true;
}

bool MixTrack::MixInto(Ref<quarn::Array<float>> output, std::int32_t frames)
{
    if (!std::atomic_ref<bool>(active).load(std::memory_order_seq_cst))
        return false;
    const std::int32_t size = AudioOutputInfo::DspBufferSize;
    Ref<SampleBuffer> target = buffer;
    bool empty = false;
    if (!hasData)
    {
        // Still the previous buffer's samples: silence them once.
        if (needsClear)
        {
            target->ClearAll();
            needsClear = false;
        }
        empty = true;
    }
    Ref<quarn::Object> owner = std::atomic_ref<Ref<quarn::Object>>(contributor).load(std::memory_order_acquire);
    if (owner)
        empty = !quarn::AsInterface<TrackContributor>(owner)->Fill(target, number);
    // Filters run on an empty buffer too and are told so, which lets one sound on after its input
    // has ended. The buffer stays empty only if it was empty before and Process returns false.
    if (filterStack->HasFilters())
        empty = !filterStack->Process(target->get_Samples(), target->get_Offset(), size, empty) && empty;
    if (empty)
    {
        // This return comes before the mute step, so a pending mute change waits for the next
        // buffer with sound.
        outputStream->Publish(target->get_Samples(), target->get_Offset(), true);
        return false;
    }
    if (LoadFlag(muteChanged))
    {
        // Cleared before mute is read: a set_Mute arriving in between raises the flag again for
        // the next buffer. Clearing it afterwards could lose that change.
        StoreFlag(muteChanged, false);
        if (LoadFlag(mute))
        {
            target->ApplyGainRamp(0, size, 1.0f, 0.0f);
        }
        else
        {
            target->ApplyGainRamp(0, size, 0.0f, 1.0f);
            // Dropped before the muted test below, so the buffer that ramps up is heard.
            muted = false;
        }
    }
    needsClear = true;
    outputStream->Publish(target->get_Samples(), target->get_Offset(), false);
    if (muted)
        return false;
    const std::int32_t count = frames < size ? frames : size;
    Ref<quarn::Array<Ref<ChannelGain>>> entries = panGains->entries;
    for (std::int32_t channel = 0; channel < entries->Length(); ++channel)
    {
        // Acquire pairs with the release in DynamicPanGains::SetGain, so the entry of a channel
        // seen as set is ready to use.
        if (!std::atomic_ref<bool>(panGains->channelSet->Data()[channel]).load(std::memory_order_acquire))
            continue;
        const Ref<ChannelGain>& entry = (*entries)[channel];
        if (entry->ramping)
            target->MixToInterleavedRamped(output, 0, 0, count, entry);
        else if (entry->get_Gain() != 0.0f)
            target->MixToInterleaved(output, 0, 0, count, entry);
    }
    // Set after the mixing, so the buffer that ramps down to silence still reaches the output.
    if (LoadFlag(mute))
        muted = true;
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::TrackContributor);
QUARN_DEFINE(Game::MixTrack);
