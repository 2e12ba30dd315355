// Audio clips: how a clip's sound is opened, made, joined and let go of.
//
// Index: registration; construction and clean-up; the kit mode and flags;
// the sound's life (resource, load and unload, channels, release, reload);
// counts and data; AudioClip's loading steps.

#include "Runtime/Audio/AudioClip.h"

#include <utility>

#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(SampleClip, nullptr, nullptr, nullptr);
OMBRA_BIND_OBJECT_CLASS(AudioClip, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(SampleClip);
OMBRA_INSTANTIATE_TRANSFER(AudioClip);

using namespace AudioKit;

namespace
{
// Kit modes: software or hardware mixing, 3-D, looping.
constexpr Mode kSoftwareClipMode = SOFTWARE | MODE_3D | LOOP_NORMAL;
constexpr Mode kHardwareClipMode = HARDWARE | MODE_3D | LOOP_NORMAL;
// A stereo (or mono) clip this short is not worth a stream.
constexpr float kShortestStream = 0.5f;
// Clips below this channel count can only have a short stream changed; from it up, compressed data
// can be turned into a stream.
constexpr int kStreamedCompressedChannels = 3;

// A missing audio manager counts as enabled, so callers still test the managers they use for null.
bool AudioDisabled()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->IsAudioDisabled();
}

bool IsHardwareFormat(std::int32_t format)
{
    return format == 4 || format == 5 || format == 8;
}

// The kit takes a 64-bit clock as two 32-bit halves: 4294967298 (2^32 + 2) gives 1 here and 2 from
// Ombra_LoWord.
inline std::uint32_t Ombra_HiWord(std::uint64_t value)
{
    return std::uint32_t(value >> 32);
}

inline std::uint32_t Ombra_LoWord(std::uint64_t value)
{
    return std::uint32_t(value);
}
}  // namespace

// --- construction and clean-up ---------------------------------------------------------------------------

SampleClip::SampleClip(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_WeakShared(WeakPtr<SampleClip>::MakeSharedData(this, kMemAudio)), m_ModifiedNode(this)
{
}

SampleClip::~SampleClip()
{
    // Null once CleanupBeforeDestroy has run; otherwise the record is given up here, so it is
    // released only once.
    if (m_WeakShared != nullptr)
    {
        m_WeakShared->SetTarget(nullptr);
        m_WeakShared->Release();
        m_WeakShared = nullptr;
    }
}

void SampleClip::CleanupBeforeDestroy()
{
    m_ModifiedNode.RemoveFromList();
    if (m_WeakShared != nullptr)
    {
        // Other holders may keep the shared record after the clip is gone, so its target is
        // cleared before this reference is dropped.
        m_WeakShared->SetTarget(nullptr);
        m_WeakShared->Release();
        m_WeakShared = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

SoundHandle::LoadState SampleClip::GetLoadState() const
{
    if (AudioDisabled())
        return SoundHandle::None;
    return m_Sound.GetLoadState();
}

// --- the kit mode and flags ------------------------------------------------------------------------------

AudioKit::Mode SampleClip::GetMode() const
{
    Mode mode = IsHardwareFormat(m_CompressionFormat) ? kHardwareClipMode : kSoftwareClipMode;
    if (m_IsTrackerFormat)
    {
        // Tracker clips never get NONBLOCKING: a background-load setting is only reported, and the
        // sound opens without it.
        mode |= ACCURATETIME;
        if (m_LoadInBackground)
            ReportString(kModeError, GetInstanceID(), AudioMessages::kTrackerBackgroundLoad);
    }
    else if (m_LoadInBackground)
        mode |= NONBLOCKING;

    // The creation flag follows the effective type, not the stored one: a 0.3-second stereo clip
    // set to stream gets CREATECOMPRESSEDSAMPLE. A stored value outside the three known types adds
    // no flag.
    const std::int32_t loadType = GetEffectiveLoadType();
    switch (loadType)
    {
    case kStreamFromDisk: mode |= CREATESTREAM; break;
    case kKeepCompressed: mode |= CREATECOMPRESSEDSAMPLE; break;
    case kDecompressOnLoad: mode |= CREATESAMPLE; break;
    default: break;
    }
    return mode;
}

std::int32_t SampleClip::GetEffectiveLoadType() const
{
    // The length rule covers only clips under three channels, and exactly 0.5 seconds still
    // streams. With six channels, compressed Vorbis becomes a stream, while PCM keeps its stored
    // type.
    if (m_Channels < kStreamedCompressedChannels)
    {
        if (m_LoadType == kStreamFromDisk && m_Length < kShortestStream)
            return kKeepCompressed;
    }
    else if (m_LoadType == kKeepCompressed && m_CompressionFormat != kAudioCompressionPCM)
        return kStreamFromDisk;
    return m_LoadType;
}

std::uint32_t SampleClip::GetSoundFlags() const
{
    if (GetEffectiveLoadType() == kStreamFromDisk)
        return kSoundFlagOneChannelPerInstance;
    if (m_IsTrackerFormat && m_LoadType == kKeepCompressed)
        return kSoundFlagOneChannelPerInstance;
    return 0;
}

// --- the sound's life ------------------------------------------------------------------------------------

void SampleClip::CreateSoundFromResource()
{
    // On each early return m_Sound stays as it was, so callers that need a sound test the handle
    // afterwards.
    if (AudioDisabled() || m_Resource.m_Source.empty())
        return;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, GetMode(), GetSoundFlags(), this, false);
}

// True does not mean that a sound was opened; GetLoadState tells that.
bool SampleClip::LoadAudioData()
{
    if (AudioDisabled())
        return true;
    CreateSoundFromResource();
    // A clip is registered as modified when its load state is set against its m_PreloadAudioData:
    // here a clip without preload is loaded, in UnloadAudioData a preloaded one is unloaded.
    if (!m_PreloadAudioData)
        if (SoundManager* manager = GetSoundManager())
            manager->RegisterModifiedClip(*this);
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (AudioDisabled())
        return true;
    const SoundHandle::LoadState state = m_Sound.GetLoadState();
    // This only warns; the unload below goes ahead even while the sound is still opening.
    if (m_Sound.IsValid() && state != SoundHandle::Loaded && state != SoundHandle::Failed)
        ReportString(kModeWarning, GetInstanceID(), AudioMessages::kUnloadWhileLoading);
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return true;
    manager->UnloadClip(*this);
    if (m_PreloadAudioData)
        manager->RegisterModifiedClip(*this);
    return true;
}

SoundChannel SampleClip::CreateChannel(bool paused, std::uint64_t startTime)
{
    if (AudioDisabled())
        return SoundChannel();
    // Covers a clip that was never loaded and a stream whose sound was let go when its last
    // channel ended.
    if (!m_Sound.IsValid())
        CreateSoundFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (channel.IsValid() && startTime != 0)
    {
        const Result result =
            channel->setDelay(DELAYTYPE_DSPCLOCK_START, Ombra_HiWord(startTime), Ombra_LoWord(startTime));
        // A failed delay is reported, but the channel is still returned to the caller.
        if (result != OK)
            CheckAudioKitResult(result, __FILE__, __LINE__,
                                "channel->setDelay(DELAYTYPE_DSPCLOCK_START, Ombra_HiWord(startTime), "
                                "Ombra_LoWord(startTime))");
    }
    return channel;
}

void SampleClip::ReleaseSound()
{
    // The manager is fetched directly because its absence matters here: without one the handle is
    // still released, but the sound manager is not asked to unload the clip.
    const AudioManager* audio = GetAudioManagerPtr();
    if (audio != nullptr && audio->IsAudioDisabled())
        return;
    m_Sound.Release();
    if (!m_Resource.m_Source.empty() && audio != nullptr)
        if (SoundManager* manager = GetSoundManager())
            manager->UnloadClip(*this);
}

// --- counts and data -------------------------------------------------------------------------------------

std::uint32_t SampleClip::GetSampleCount() const
{
    // Stored values may be anything: the count stays inside 32 bits.
    const double samples = double(m_Length) * double(m_Frequency);
    // Written as a negated comparison so that NaN, which fails every comparison, gives 0 along
    // with zero and negative products.
    if (!(samples > 0.0))
        return 0;
    // Converting a double beyond the 32-bit range is undefined in C++, so large products are
    // capped first. In range the fraction is dropped: 2.5 s at 44100 Hz gives 110250.
    if (samples >= 4294967295.0)
        return 0xFFFFFFFFu;
    return std::uint32_t(samples);
}

bool SampleClip::GetData(float* out, std::uint32_t count, std::uint32_t offset) const
{
    if (AudioDisabled())
        return false;
    // The handle has no instance until a sound is made; this call does not make one and answers
    // false.
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr && instance->GetData(out, count, offset);
}

bool GetAudioClipDataForScripts(SampleClip& clip, float* data, std::size_t arrayLength, std::uint32_t offset)
{
    const int channels = clip.GetChannelCount();
    // This test also protects the division below from a zero channel count.
    if (channels <= 0)
    {
        ReportFormat(kModeError, clip.GetInstanceID(), AudioMessages::kGetDataNoData, clip.GetName());
        return false;
    }
    // Whole frames only: 1001 floats for a stereo clip ask for 500 frames, and the last float is
    // left out. The count is capped before it is narrowed to 32 bits.
    const std::size_t frames = arrayLength / std::size_t(channels);
    return clip.GetData(data, frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(frames), offset);
}

// --- AudioClip -------------------------------------------------------------------------------------------

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip()
{
    // A clip destroyed between its read and its awake still owns the kit
    // sound made for it.
    if (m_PreparedSound != nullptr)
        OMBRA_DELETE(m_PreparedSound, kMemAudio);
}

void AudioClip::CleanupBeforeDestroy()
{
    // Runs before the base clean-up because ReleaseSound hands this clip to the sound manager, and
    // the base gives up the clip's shared record.
    ReleaseSound();
    Super::CleanupBeforeDestroy();
}

void AudioClip::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // An already prepared sound is kept, since making another would overwrite the only pointer to
    // it.
    if (AudioDisabled() || GetSoundKitSystem() == nullptr || m_PreparedSound != nullptr)
        return;
    // The stored load type decides here, not the effective one: a 0.3-second stereo clip set to
    // stream is not prepared, and its sound is made on demand.
    if (!m_PreloadAudioData || m_LoadType == kStreamFromDisk || m_Resource.m_Source.empty())
        return;
    if (!SoundManager::CheckResourceRange(m_Resource, GetInstanceID()))
        return;
    // The clip owns the result until AwakeFromLoad takes it or the destructor deletes it.
    SoundManager::CreateSoundInstance(&m_PreparedSound, m_Resource.m_Source.c_str(), GetMode(), this,
                                      std::uint32_t(m_Resource.m_Size), std::uint32_t(m_Resource.m_Offset), nullptr);
}

void AudioClip::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if ((awakeMode & 2) != 0)
    {
        // The member is emptied as the pointer is taken, so the destructor cannot delete a sound
        // that has been handed to the manager.
        SoundHandle::Instance* prepared = std::exchange(m_PreparedSound, nullptr);
        if (prepared == nullptr)
            return;
        if (SoundManager* manager = GetSoundManager())
            m_Sound = manager->IntegrateKitSound(prepared, m_Resource, GetSoundFlags(), m_SubsoundIndex,
                                                 SoundHandle::Opening);
        else
            // The kit stopped since the clip was read.
            OMBRA_DELETE(prepared, kMemAudio);
        // This path never falls through to ReloadSound; a clip with nothing prepared waits for
        // LoadAudioData or its first channel.
        return;
    }
    if (m_PreloadAudioData && m_LoadType != kStreamFromDisk)
        ReloadSound();
}

bool AudioClip::ReloadSound()
{
    if (AudioDisabled())
        return false;
    // The old sound goes first, so a failed remake does not leave the clip playing from its former
    // resource.
    ReleaseSound();
    m_Sound = CreateSound();
    return m_Sound.IsValid();
}

// The sound is stored in m_Sound as well as returned, so calling this alone already changes the
// clip.
SoundHandle AudioClip::CreateSound()
{
    if (AudioDisabled())
        return SoundHandle();
    CreateSoundFromResource();
    return m_Sound;
}
