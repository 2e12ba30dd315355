// The audio source's playback: Play with its start on the DSP clock (a clip,
// or a script filter as the signal), one-shots, Stop with its stop list,
// IsPlaying, the pause that follows the audio manager's, the shift of a
// scheduled start across a pause, and channels that ended.

#include <algorithm>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"

using namespace AudioKit;

namespace
{
std::uint32_t HighWord(std::uint64_t value)
{
    return std::uint32_t(value >> 32);
}

std::uint32_t LowWord(std::uint64_t value)
{
    return std::uint32_t(value);
}

// The channels a Stop ends, each once, collected before any of them is
// stopped: stopping one removes its record from the one-shot list. Its
// destruction stops them.
class SoundChannelStopList
{
public:
    explicit SoundChannelStopList(std::size_t capacity) : m_Channels(kMemTempAlloc) { m_Channels.reserve(capacity); }
    ~SoundChannelStopList()
    {
        for (SoundChannelInstance::SharedData* shared : m_Channels)
        {
            if (SoundChannelInstance* instance = shared->GetTarget())
                instance->Stop();
            shared->Release();
        }
    }
    SoundChannelStopList(const SoundChannelStopList&) = delete;
    SoundChannelStopList& operator=(const SoundChannelStopList&) = delete;

    void Add(const SoundChannel& channel)
    {
        SoundChannelInstance::SharedData* shared = channel.GetSharedData();
        if (shared == nullptr || std::find(m_Channels.begin(), m_Channels.end(), shared) != m_Channels.end())
            return;
        shared->Retain();
        m_Channels.push_back(shared);
    }

private:
    dynamic_array<SoundChannelInstance::SharedData*> m_Channels;
};

// The clip's sound is loaded when it has none yet.
void LoadClipData(AudioClip* clip)
{
    if (clip != nullptr && clip->GetLoadState() == SoundHandle::None)
        clip->LoadAudioData();
}
}  // namespace

// --- Play ------------------------------------------------------------------------------------------

void AudioSource::Play(double time)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (!IsAddedToManager())
    {
        WarningStringObject(AudioMessages::kPlayDisabledSource, GetInstanceID());
        return;
    }
    InitializeGroups();
    AudioClip* clip = GetAudioClip();
    LoadClipData(clip);

    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->setChannelGroup(m_dryGroup);
        if (instance->m_Paused)
        {
            // A paused main channel resumes where it stood.
            ApplyParameters();
            m_Paused = false;
            UpdatePauseState();
            return;
        }
        Stop(false);
    }

    if (!m_Channel.IsValid())
    {
        if (clip != nullptr)
        {
            m_Channel = clip->CreateChannel(true, 0);
            if (!m_Channel.IsValid())
                return;
            m_Channel->m_Owner = this;
        }
        else if (!PlayFilterDSP())
            return;
    }

    SoundChannelInstance* instance = m_Channel.GetInstance();
    instance->setChannelGroup(m_dryGroup);
    RebuildFilterChain();
    ApplyParameters();
    m_Paused = false;
    // ApplyParameters may have ended it (a kit that refused it).
    if (SoundChannelInstance* live = m_Channel.GetInstance())
        live->SetPositionPCM(m_StartPosition);
    manager->ScheduleSource(*this, time);
}

bool AudioSource::PlayFilterDSP()
{
    dynamic_array<DSP*> dsps(kMemTempAlloc);
    if (!CollectFilterDSPs(dsps, true))
        return false;
    DSP* dsp = dsps[0];
    void* userData = nullptr;
    AUDIOKIT_CHECK(dsp->getUserData(&userData));
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    if (filter == nullptr)
        return false;
    if (filter->GetListener() != nullptr)
    {
        WarningStringObject(AudioMessages::kFilterTakenByListener, GetInstanceID());
        return false;
    }
    System* system = GetAudioManager().GetAudioKitSystem();
    if (system == nullptr)
        return false;
    filter->SetSource(this);
    m_PlayingDSP = dsp;
    AUDIOKIT_CHECK(m_PlayingDSP->remove());
    Channel* kitChannel = nullptr;
    const Result result = system->playDSP(CHANNEL_FREE, m_PlayingDSP, true, &kitChannel);
    if (result != OK)
    {
        if (result == ERR_CHANNEL_ALLOC)
            WarningStringObject(AudioMessages::kOutOfVirtualChannels, GetInstanceID());
        else
            ReportFormat(kModeError, GetInstanceID(), AudioMessages::kSoundNotPlayed, AudioKitErrorText(int(result)));
        // Nothing plays the filter: it goes back into the chain.
        m_PlayingDSP = nullptr;
        RebuildFilterChain();
        return false;
    }
    const Mode mode = kPlayDSPMode;
    AUDIOKIT_CHECK(kitChannel->setMode(mode));
    int outputRate = 0;
    AUDIOKIT_CHECK(system->getSoftwareFormat(&outputRate, nullptr, nullptr, nullptr, nullptr, nullptr));
    // A filter's unit runs at the output rate.
    const float samplerate = float(outputRate);
    AUDIOKIT_CHECK(kitChannel->setFrequency(samplerate));
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    m_Channel->SetKitChannel(kitChannel);
    m_Channel->m_Owner = this;
    return true;
}

// --- one-shots -------------------------------------------------------------------------------------

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (!IsAddedToManager())
    {
        WarningStringObject(AudioMessages::kPlayDisabledSource, GetInstanceID());
        return;
    }
    InitializeGroups();
    LoadClipData(&clip);
    OneShot* oneShot = OMBRA_NEW(OneShot, kMemAudio)();
    oneShot->channel = clip.CreateChannel(true, 0);
    SoundChannelInstance* instance = oneShot->channel.GetInstance();
    if (instance == nullptr)
    {
        OMBRA_DELETE(oneShot, kMemAudio);
        return;
    }
    instance->m_Flags |= kSoundChannelOneShot;
    instance->m_OneShotVolumeScale = volumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    instance->m_Owner = this;
    RebuildFilterChain();
    if (m_dryGroup != nullptr)
        instance->setChannelGroup(m_dryGroup);
    const Vector3f position = GetWorldPosition();
    const Vector kitPosition{position.x, position.y, position.z};
    instance->set3DAttributes(&kitPosition, nullptr);
    m_OneShots.push_back(oneShot->node);
    ApplyParameters();
    UpdateSpatial(oneShot->channel);
    // Joins the head of the active list (leaving its place there first); a
    // pending play stays queued.
    manager->AddActiveSource(*this);
    m_Paused = false;
    UpdatePauseState();
}

// --- Stop ------------------------------------------------------------------------------------------

void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStart = false;
    // A copy keeps the shared record while the stop may drop m_Channel
    // (a channel that ends tells this source at once).
    const SoundChannel main = m_Channel;
    if (SoundChannelInstance* instance = main.GetInstance())
    {
        instance->Stop();
        // A channel that still lives (waiting for its sound, or one the kit
        // could not end) no longer names this source.
        if (SoundChannelInstance* still = main.GetInstance())
            still->m_Owner = nullptr;
    }
    // Every handle that shares the record sees the channel as gone.
    if (SoundChannelInstance::SharedData* shared = main.GetSharedData())
        shared->SetTarget(nullptr);
    m_Channel.Release();

    if (stopOneShots)
    {
        SoundChannelStopList stopList(m_OneShots.size());
        for (ListNode<OneShot>* node = m_OneShots.first(); node != nullptr; node = m_OneShots.next(node))
            stopList.Add(node->GetData()->channel);
    }

    if (m_PlayingDSP != nullptr)
    {
        AUDIOKIT_CHECK(m_PlayingDSP->remove());
        AudioCustomFilter* filter = nullptr;
        if (AUDIOKIT_CHECK(m_PlayingDSP->getUserData((void**)&filter)) && filter != nullptr &&
            filter->GetSource() == this)
            filter->SetSource(nullptr);
        m_PlayingDSP = nullptr;
    }

    if (IsIdle())
    {
        DisconnectFilters();
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(*this);
    }
}

// --- IsPlaying -------------------------------------------------------------------------------------

bool AudioSource::IsPlaying() const
{
    if (IsScheduled() && !m_Paused)
        return true;
    if (!m_OneShots.empty() && !m_Paused)
        return true;
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return false;
    if (instance->m_Paused)
        return false;
    bool playing = false;
    if (instance->m_KitChannel != nullptr && instance->isPlaying(&playing) == OK && playing)
        return true;
    // Still waiting for its sound or for a deferred start.
    return instance->m_PendingNode.IsInList();
}

// --- pauses and scheduling -------------------------------------------------------------------------

void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    const bool paused = manager != nullptr && manager->IsPaused(false);
    if (manager != nullptr)
    {
        if (paused && m_PauseStart == 0)
            m_PauseStart = manager->GetDSPClock();
        else if (!paused && m_PauseStart != 0)
        {
            if (m_HasScheduledStart)
                ShiftScheduledStart(manager->GetDSPClock() - m_PauseStart);
            m_PauseStart = 0;
        }
    }
    ForEachChannel([&](SoundChannelInstance& instance) {
        instance.m_Paused = paused || m_Paused;
        instance.UpdatePauseState();
    });
}

void AudioSource::SetScheduledStartClock(std::uint64_t clock)
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->setDelay(DELAYTYPE_DSPCLOCK_START, HighWord(clock), LowWord(clock));
    m_HasScheduledStart = true;
}

void AudioSource::ShiftScheduledStart(std::uint64_t ticks)
{
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr || !m_HasScheduledStart)
        return;
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    instance->getDelay(DELAYTYPE_DSPCLOCK_START, &high, &low);
    const std::uint64_t sum = std::uint64_t(low) + ticks;
    instance->setDelay(DELAYTYPE_DSPCLOCK_START, std::uint32_t(high + (sum >> 32)), std::uint32_t(sum));
}

// --- channels that ended ---------------------------------------------------------------------------

void AudioSource::OnChannelEnded(const SoundChannel& channel)
{
    if (channel == m_Channel)
    {
        m_Channel.Release();
        m_HasScheduledStart = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveScheduledSource(*this);
        return;
    }
    for (ListNode<OneShot>* node = m_OneShots.first(); node != nullptr;)
    {
        ListNode<OneShot>* following = m_OneShots.next(node);
        OneShot* oneShot = node->GetData();
        if (oneShot->channel == channel)
        {
            node->RemoveFromList();
            oneShot->channel.Release();
            OMBRA_DELETE(oneShot, kMemAudio);
        }
        node = following;
    }
}
