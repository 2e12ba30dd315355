// The audio source's stored form and its settings: construction, Reset and
// CheckConsistency, the reading of older versions, the setters with their
// pushes to the channels, ApplyParameters, and the life cycle (awake,
// manager membership, clean-up).
//
// Index: registration; helpers; construction and destruction; stored
// settings (Reset, CheckConsistency, reading); setters; life cycle.

#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"

OMBRA_BIND_OBJECT_CLASS(AudioSource, &AudioSource::InitializeClass, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(AudioSource);

using namespace AudioKit;

namespace
{
// The settings' defaults and ranges.
constexpr float kSourceDefaultVolume = 1.0f;
constexpr float kSourceDefaultPitch = 1.0f;
constexpr float kSourceMaximumPitch = 3.0f;
constexpr std::int32_t kSourceDefaultPriority = 128;
constexpr std::int32_t kSourceMaximumPriority = 256;
constexpr float kSourceDefaultDopplerLevel = 1.0f;
constexpr float kSourceMaximumDopplerLevel = 5.0f;
constexpr float kSourceDefaultMinDistance = 1.0f;
constexpr float kSourceDefaultMaxDistance = 500.0f;
// MaxDistance stays this far above MinDistance.
constexpr float kSourceDistanceGap = 1e-6f;
constexpr float kSourceMaximumReverbZoneMix = 1.1f;
// Awake modes after which the source starts at rest (its first velocity
// zero): bits 0x1 (loaded), 0x4 (made from code) and 0x8 (activated).
constexpr int kSourceAwakeModesAtRest = 0x1 | 0x4 | 0x8;
// The legacy curve's first key after 0, doubled up to MaxDistance.
constexpr float kSourceLegacyFirstKeyTime = 0.1f;

// A NaN reads as the default.
float ClampSourceSetting(float value, float minimum, float maximum, float fallback)
{
    // The NaN test has to come before the clamp: every comparison with NaN is false, so std::clamp
    // would hand the NaN back. Infinities need no test, they end at the nearer bound.
    return std::isnan(value) ? fallback : std::clamp(value, minimum, maximum);
}

void OnSourceDidAddComponent(Object* receiver, int, MessageData*)
{
    // The cast holds because InitializeClass registers this callback for the AudioSource type.
    static_cast<AudioSource*>(receiver)->RebuildFilterChain();
}

// An empty curve gets one key (0, value); a curve of one key has its value
// kept within [0, maximum].
void SettleSingleKeyCurve(AnimationCurve& curve, float emptyValue, float maximum)
{
    // Curves with two or more keys pass through unchanged.
    if (curve.GetKeyCount() == 0)
        curve.AddKey(Keyframe(0.0f, emptyValue));
    else if (curve.GetKeyCount() == 1)
    {
        Keyframe& key = curve.GetKey(0);
        key.value = ClampSourceSetting(key.value, 0.0f, maximum, emptyValue);
        // The key was edited in place through a reference, so the curve has to be told that what
        // it cached is out of date.
        curve.InvalidateCache();
    }
}

bool HasNonFiniteKey(const AnimationCurve& curve)
{
    for (const Keyframe& key : curve.GetKeys())
        if (!IsFinite(key.time) || !IsFinite(key.value))
            return true;
    return false;
}

}  // namespace

int StoredAudioSourceVersion(const CheckedReadTransfer& transfer)
{
    const TypeTreeIterator stored = transfer.GetCurrentStoredNode();
    // Data without a stored node counts as the current version, which makes FinishReading skip the
    // conversions.
    return stored.IsNull() ? AudioSource::kStoredVersion : stored.GetNode().m_Version;
}

void AudioSource::InitializeClass()
{
    if (kOnDidAddComponent.messageId >= 0)
        GetMessageHandler().RegisterMessageCallback(*TypeOf<AudioSource>(), kOnDidAddComponent,
                                                    &OnSourceDidAddComponent, GetBuiltinType(BuiltinType::Component));
}

// --- construction and destruction ----------------------------------------------------------------

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), Priority(kSourceDefaultPriority), DopplerLevel(kSourceDefaultDopplerLevel),
      MinDistance(kSourceDefaultMinDistance), MaxDistance(kSourceDefaultMaxDistance), Pan2D(0.0f),
      m_Pitch(kSourceDefaultPitch), m_Volume(kSourceDefaultVolume), rolloffMode(kRolloffLogarithmic), Loop(false),
      Mute(false), Spatialize(false), SpatializePostEffects(false), BypassEffects(false), BypassListenerEffects(false),
      BypassReverbZones(false), m_PlayOnAwake(true)
{
    // A new source is fully 3-D; Reset makes it 2-D. The rolloff curve gets
    // its keys from CheckConsistency.
    panLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    spreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
    reverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
}

AudioSource::~AudioSource()
{
    // The manager's schedule holds a reference to this source, so it is dropped before anything
    // here is torn down.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveScheduledSource(*this);
    // A channel that outlives its source must not call it back.
    ForEachChannel([](SoundChannelInstance& instance) { instance.m_Owner = nullptr; });
    ForEachVideoChannel([](SoundChannelInstance& instance) { instance.m_Owner = nullptr; });
    // Only now may the handles go: the loops above needed them, and the one-shot list, to reach
    // the instances whose owner they cleared.
    m_Channel.Release();
    FreeOneShots();
    // Records still listed (a source destroyed without its clean-up) are
    // let go: the video back end keeps them.
    while (ListNode<VideoAudioOutput>* node = m_VideoOutputs.first())
    {
        // Unlinking comes before the flag. The release store makes it visible to a thread that
        // reads the flag as true with acquire order, and this source does not touch the record
        // after that.
        node->RemoveFromList();
        node->GetData()->detached.store(true, std::memory_order_release);
    }
}

void AudioSource::FreeOneShots()
{
    // Each round asks for the first node again instead of stepping on from one that was just
    // unlinked and whose data is freed.
    while (ListNode<OneShot>* node = m_OneShots.first())
    {
        OneShot* oneShot = node->GetData();
        node->RemoveFromList();
        OMBRA_DELETE(oneShot, kMemAudio);
    }
}

// --- stored settings -----------------------------------------------------------------------------

void AudioSource::Reset()
{
    Super::Reset();
    ResetStoredSettings();
}

// Kept apart from Reset because FinishReading also falls back to it for unusable data, where the
// base class's part must stay as it was read.
void AudioSource::ResetStoredSettings()
{
    m_Volume = kSourceDefaultVolume;
    m_Pitch = kSourceDefaultPitch;
    Priority = kSourceDefaultPriority;
    DopplerLevel = kSourceDefaultDopplerLevel;
    MinDistance = kSourceDefaultMinDistance;
    MaxDistance = kSourceDefaultMaxDistance;
    Pan2D = 0.0f;
    rolloffMode = kRolloffLogarithmic;
    Loop = Mute = Spatialize = SpatializePostEffects = false;
    BypassEffects = BypassListenerEffects = BypassReverbZones = false;
    m_PlayOnAwake = true;
    // The curves are only emptied here; CheckConsistency at the end gives them their default keys.
    // The pan level curve gets the value 0 there, which is how a reset source becomes 2-D although
    // the constructor starts with 1.
    for (AnimationCurve* curve :
         {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve, &reverbZoneMixCustomCurve})
        curve->RemoveKeys(0, curve->GetKeyCount());
    CheckConsistency();
}

// Brings the stored fields into range without pushing anything to the channels; ApplyParameters
// does that. The order counts in two places: MinDistance is settled before MaxDistance is measured
// against it, and each curve has at least one key before the upgrade step at the end edits key 0.
void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = ClampSourceSetting(m_Volume, 0.0f, 1.0f, kSourceDefaultVolume);
    Priority = std::clamp(Priority, 0, kSourceMaximumPriority);
    m_Pitch = ClampSourceSetting(m_Pitch, -kSourceMaximumPitch, kSourceMaximumPitch, kSourceDefaultPitch);
    DopplerLevel = ClampSourceSetting(DopplerLevel, 0.0f, kSourceMaximumDopplerLevel, kSourceDefaultDopplerLevel);
    MinDistance = std::isnan(MinDistance) ? kSourceDefaultMinDistance : std::max(MinDistance, 0.0f);
    if (std::isnan(MaxDistance))
        MaxDistance = kSourceDefaultMaxDistance;
    // With MinDistance 0 and a stored MaxDistance of -3 the result is 0.000001, so the maximum
    // stays above zero.
    MaxDistance = std::max(MaxDistance, MinDistance + kSourceDistanceGap);
    if (std::isnan(Pan2D))
        Pan2D = 0.0f;

    // An empty rolloff curve needs two keys, a fall from 1 to 0, where SettleSingleKeyCurve would
    // add one and give a constant. Key times are fractions of MaxDistance, so time 1 is the
    // maximum distance.
    if (rolloffCustomCurve.GetKeyCount() == 0)
    {
        rolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        rolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    else if (rolloffCustomCurve.GetKeyCount() == 1)
        SettleSingleKeyCurve(rolloffCustomCurve, 1.0f, 1.0f);
    SettleSingleKeyCurve(panLevelCustomCurve, 0.0f, 1.0f);
    SettleSingleKeyCurve(spreadCustomCurve, 0.0f, 1.0f);
    SettleSingleKeyCurve(reverbZoneMixCustomCurve, 1.0f, kSourceMaximumReverbZoneMix);

    // Old data with a 2-D clip becomes a 2-D source without reverb send.
    const AudioClip* clip = m_Upgraded ? GetAudioClip() : nullptr;
    // Only data converted from an older version gets here, and only with a single pan level key: a
    // curve with more keys was shaped on purpose and is kept.
    if (clip != nullptr && panLevelCustomCurve.GetKeyCount() == 1 && !clip->m_Legacy3D)
    {
        panLevelCustomCurve.GetKey(0).value = 0.0f;
        panLevelCustomCurve.InvalidateCache();
        // Key 0 is sure to exist, since the settling above adds one to an empty curve.
        reverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
        reverbZoneMixCustomCurve.InvalidateCache();
    }
}

// Completes a read once the fields are filled: it rejects unknown versions, converts old key times
// and throws out curves with unusable numbers. Both kinds of rejection report an error and put the
// source's own settings back to their defaults.
void AudioSource::FinishReading(int storedVersion)
{
    if (storedVersion < 1 || storedVersion > kStoredVersion)
    {
        ReportFormat(kModeError, GetInstanceID(), AudioMessages::kSourceUnknownVersion, storedVersion);
        ResetStoredSettings();
        return;
    }
    // Remembered for CheckConsistency, which turns upgraded sources with a 2-D clip into 2-D
    // sources.
    m_Upgraded = storedVersion != kStoredVersion;
    // With MaxDistance 500 a key at 250 moves to 0.5. The distance is the divisor, so it must be
    // positive and finite; otherwise the curves keep their times and a warning is given. The
    // reverb zone mix curve is not scaled.
    if (storedVersion == 2)
    {
        // Version 2 kept its key times in distance units.
        if (MaxDistance > 0.0f && IsFinite(MaxDistance))
            for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve})
                curve->ScaleTime(1.0f / MaxDistance);
        else
            ReportFormat(kModeWarning, GetInstanceID(), AudioMessages::kSourceCurvesNotConverted, double(MaxDistance));
    }
    // Runs after the scaling, so that times which became infinite there are caught too. One bad
    // key discards all stored settings, not just its curve.
    for (const AnimationCurve* curve :
         {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve, &reverbZoneMixCustomCurve})
        if (HasNonFiniteKey(*curve))
        {
            ReportString(kModeError, GetInstanceID(), AudioMessages::kSourceNonFiniteCurve);
            ResetStoredSettings();
            return;
        }
}

// Replaces the rolloff curve with samples of the older factor-based formula. The keys lie at
// distances up to MaxDistance, not at fractions of it, and the present volume is worked into their
// values.
void AudioSource::BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume)
{
    const float volume = m_Volume;
    auto gain = [&](float distance) {
        // At distance 1 the denominator is 1 and the gain is the plain volume. With factor 1 and
        // volume 1, distance 4 gives 1 / 4 = 0.25. Close to the source a large factor makes it
        // zero or negative (factor 2 at 0.25 gives -0.5); the volume is then used undivided. The
        // minimum is applied last, so it wins if the two limits conflict.
        const float denominator = (distance - 1.0f) * rolloffFactor + 1.0f;
        float value = denominator <= 0.0f ? volume : volume / denominator;
        value = std::min(value, maxVolume);
        return std::max(value, minVolume);
    };
    rolloffCustomCurve.RemoveKeys(0, rolloffCustomCurve.GetKeyCount());
    rolloffCustomCurve.AddKey(Keyframe(0.0f, gain(0.0f)));
    // Doubling reaches any finite MaxDistance (and infinity) in a bounded
    // number of keys.
    for (float t = kSourceLegacyFirstKeyTime; t < MaxDistance; t *= 2.0f)
    {
        // The slopes are differences over a tenth of the key's time on either side: the key at 0.4
        // samples 0.36 and 0.44. Taking the sides separately keeps the bend where a limit sets in.
        // For a MaxDistance of 500 the loop adds 13 keys, from 0.1 to 409.6.
        const float step = t / 10.0f;
        const float value = gain(t);
        rolloffCustomCurve.AddKey(Keyframe(t, value, (value - gain(t - step)) / step, (gain(t + step) - value) / step));
    }
    // The loop stops strictly below MaxDistance, so this end key does not repeat a time already
    // added.
    rolloffCustomCurve.AddKey(Keyframe(MaxDistance, gain(MaxDistance)));
}

// --- setters -------------------------------------------------------------------------------------

AudioClip* AudioSource::GetAudioClip() const
{
    return m_audioClip.Resolve();
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    const std::int32_t id = clip != nullptr ? clip->GetInstanceID() : 0;
    // Only the identifiers are compared. Setting the same clip again returns here and leaves its
    // playback running; null is stored as identifier 0.
    if (id == m_audioClip.GetInstanceID())
        return;
    // Playback is stopped while the old clip is still the stored one.
    Stop(true);
    m_audioClip.SetInstanceID(id);
}

// Visits the one-shots and then the main channel, skipping handles that have no instance. The next
// node is read after the visit, so a visitor must not unlink or free one-shots.
template <class Visit>
void AudioSource::ForEachChannel(Visit visit) const
{
    for (ListNode<OneShot>* node = m_OneShots.first(); node != nullptr; node = m_OneShots.next(node))
        if (SoundChannelInstance* instance = node->GetData()->channel.GetInstance())
            visit(*instance);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        visit(*instance);
}

// The channels of video outputs are walked separately because not every setting reaches them:
// volume, priority, Doppler level, distances and mute do, while pitch, looping and the spatialize
// flag are left out.
template <class Visit>
void AudioSource::ForEachVideoChannel(Visit visit) const
{
    for (ListNode<VideoAudioOutput>* node = m_VideoOutputs.first(); node != nullptr; node = m_VideoOutputs.next(node))
        if (SoundChannelInstance* instance = node->GetData()->channel.GetInstance())
            visit(*instance);
}

void AudioSource::SetVolume(float volume)
{
    // The fallback is the present volume, so a NaN changes nothing, though the value is still
    // pushed again.
    m_Volume = ClampSourceSetting(volume, 0.0f, 1.0f, m_Volume);
    const auto push = [this](SoundChannelInstance& instance) {
        // The instance keeps its own copy, which has to be set before UpdateVolume is called.
        instance.m_Volume = m_Volume;
        instance.UpdateVolume();
    };
    ForEachChannel(push);
    ForEachVideoChannel(push);
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        WarningStringObject(AudioMessages::kPitchInfinite, GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject(AudioMessages::kPitchNaN, GetInstanceID());
        return;
    }
    // Backward playback is refused for a compressed clip that is not decompressed on load. Without
    // a clip there is nothing to check and the negative pitch is stored.
    if (pitch < 0.0f)
        if (const AudioClip* clip = GetAudioClip())
            if (clip->m_CompressionFormat != kAudioCompressionPCM && clip->m_LoadType != kDecompressOnLoad)
            {
                WarningStringObject(AudioMessages::kPitchNegative, GetInstanceID());
                return;
            }
    // Not limited here: a pitch of 4 is stored and pushed as 4, and the range of -3 to 3 is
    // applied by CheckConsistency.
    m_Pitch = pitch;
    ForEachChannel([this](SoundChannelInstance& instance) {
        instance.m_Pitch = m_Pitch;
        instance.UpdatePitch();
    });
}

void AudioSource::SetPriority(int priority)
{
    // Out-of-range priorities move to the nearest end: 300 becomes 256 and -1 becomes 0.
    Priority = std::clamp(priority, 0, kSourceMaximumPriority);
    const auto push = [this](SoundChannelInstance& instance) { instance.setPriority(Priority); };
    ForEachChannel(push);
    ForEachVideoChannel(push);
}

void AudioSource::SetDopplerLevel(float level)
{
    DopplerLevel = ClampSourceSetting(level, 0.0f, kSourceMaximumDopplerLevel, DopplerLevel);
    const auto push = [this](SoundChannelInstance& instance) { instance.set3DDopplerLevel(DopplerLevel); };
    ForEachChannel(push);
    ForEachVideoChannel(push);
}

void AudioSource::SetMinDistance(float distance)
{
    if (!std::isnan(distance))
        MinDistance = std::max(distance, 0.0f);
    // The kit takes both distances in one call, so either setter pushes the pair.
    const auto push = [this](SoundChannelInstance& instance) {
        instance.set3DMinMaxDistance(MinDistance, MaxDistance);
    };
    ForEachChannel(push);
    ForEachVideoChannel(push);
}

void AudioSource::SetMaxDistance(float distance)
{
    // A maximum below the minimum is raised to it: with MinDistance 5, a request for 2 stores 5.
    if (!std::isnan(distance))
        MaxDistance = std::max(distance, MinDistance);
    const auto push = [this](SoundChannelInstance& instance) {
        instance.set3DMinMaxDistance(MinDistance, MaxDistance);
    };
    ForEachChannel(push);
    ForEachVideoChannel(push);
}

void AudioSource::SetLoop(bool loop)
{
    Loop = loop;
    // One-shots never loop.
    for (ListNode<OneShot>* node = m_OneShots.first(); node != nullptr; node = m_OneShots.next(node))
        if (SoundChannelInstance* instance = node->GetData()->channel.GetInstance())
            instance->SetLoop(false);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetLoop(Loop);
}

void AudioSource::SetMute(bool mute)
{
    Mute = mute;
    const auto push = [this](SoundChannelInstance& instance) { instance.setMute(Mute); };
    ForEachChannel(push);
    ForEachVideoChannel(push);
}

void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = Spatialize != spatialize;
    Spatialize = spatialize;
    // The groups are built again whenever the flag and the existence of the spatializer DSP
    // disagree, even if the flag itself did not change. This lets ApplyParameters pass in the
    // stored value to catch up. Only when both agree and nothing changed is the rest skipped.
    if (Spatialize != (m_SpatializerDSP != nullptr))
        InitializeGroups();
    else if (!changed)
        return;
    // Written back unchanged: the kit recomputes the channels' 3-D state.
    ForEachChannel([](SoundChannelInstance& instance) {
        Vector orientation{};
        instance.get3DConeOrientation(&orientation);
        instance.set3DConeOrientation(&orientation);
    });
}

// Sends each stored setting through its own setter, so that channels which know nothing of them
// yet receive them. The groups are put in place first. SetMinDistance runs before SetMaxDistance
// because the latter measures its value against MinDistance.
void AudioSource::ApplyParameters()
{
    ReparentGroups();
    SetDopplerLevel(DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(Priority);
    SetMinDistance(MinDistance);
    SetMaxDistance(MaxDistance);
    // CheckConsistency replaces only a NaN here, so a stored pan of 3 is brought to 1 at this
    // point, before UpdateSpatialAll runs.
    Pan2D = std::clamp(Pan2D, -1.0f, 1.0f);
    UpdateSpatialAll();
    SetVolume(m_Volume);
    SetLoop(Loop);
    SetMute(Mute);
    SetSpatialize(Spatialize);
}

// --- life cycle ----------------------------------------------------------------------------------

Vector3f AudioSource::GetWorldPosition() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    // A source without a game object or transform is treated as standing at the origin.
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

void AudioSource::AwakeFromLoad(int awakeMode)
{
    // Outside the manager the settings are only stored.
    if (IsAddedToManager())
        ApplyParameters();
    // Taking the present position as the last one keeps the way from an older position out of the
    // first velocity. Modes without one of the three bits leave m_LastPosition alone, so a moving
    // source keeps its velocity.
    if ((awakeMode & kSourceAwakeModesAtRest) != 0)
        m_LastPosition = GetWorldPosition();
    Super::AwakeFromLoad(awakeMode);
}

// Starts the play-on-awake sound if the world is playing, then reconnects video outputs that were
// attached earlier. The second part runs whether or not the first did anything.
void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsWorldPlaying())
    {
        Play(0.0);
        // The script components of a loaded scene wake after every other
        // component: a filter that is to be the signal of a source without a
        // clip is not there yet. The play is tried once more at the
        // manager's next update.
        AudioManager* manager = GetAudioManagerPtr();
        // The retry is only for sources without a clip. If a clip is set and Play still left no
        // channel, waiting for the script components would not help.
        if (!m_Channel.IsValid() && GetAudioClip() == nullptr && manager != nullptr && !manager->IsAudioDisabled())
        {
            m_PlayOnAwakePending = true;
            manager->AddActiveSource(*this);
        }
    }
    if (m_VideoOutputs.empty())
        return;
    // The groups must exist before the loop hands m_dryGroup to the channels. The filter chain
    // follows, and ApplyParameters comes last to push the settings into the finished routing.
    InitializeGroups();
    for (ListNode<VideoAudioOutput>* node = m_VideoOutputs.first(); node != nullptr; node = m_VideoOutputs.next(node))
    {
        const SoundChannel& channel = node->GetData()->channel;
        if (SoundChannelInstance* instance = channel.GetInstance())
        {
            instance->setChannelGroup(m_dryGroup);
            UpdateSpatial(channel);
            // Undoes the forced mute from RemoveFromManager, unless the source itself is muted.
            instance->setMute(Mute);
        }
    }
    RebuildFilterChain();
    ApplyParameters();
}

void AudioSource::RemoveFromManager()
{
    // A retry still waiting is cancelled, so a later Update does not start a source that has left
    // the manager.
    m_PlayOnAwakePending = false;
    ReleaseKitObjects();
    // Video channels are muted and not stopped: their records stay in the list, and AddToManager
    // connects them again.
    ForEachVideoChannel([](SoundChannelInstance& instance) { instance.setMute(true); });
    // Tested after the stop above, so the source leaves the manager's list only if nothing of its
    // own is still playing.
    if (HasNoPlayback())
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(*this);
}

void AudioSource::ReleaseKitObjects()
{
    // Playback ends before the routing it runs through is released.
    Stop(true);
    ReleaseRouting();
}

// Cuts the links others hold to this source while its game object can still be reached; the base
// class's clean-up therefore comes last.
void AudioSource::CleanupBeforeDestroy()
{
    ReleaseVideoOutputs();
    if (HasNoPlayback())
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(*this);
    // Filters of the game object forget this source.
    if (const GameObject* gameObject = GetGameObjectPtr())
        for (int index = 0; index < gameObject->GetComponentCount(); ++index)
        {
            Ombra::Component& component = gameObject->GetComponentAtIndex(index);
            if (!component.Is<QuarnBehaviour>())
                continue;
            if (AudioCustomFilter* filter = static_cast<QuarnBehaviour&>(component).GetAudioCustomFilter())
                if (filter->GetSource() == this)
                    filter->SetSource(nullptr);
        }
    Super::CleanupBeforeDestroy();
}

// Looks at the main channel and the one-shots only. IsIdle also asks for an empty list of video
// outputs, which is why Update uses that one before it takes the source off the manager.
bool AudioSource::HasNoPlayback() const
{
    return !m_Channel.IsValid() && m_OneShots.empty();
}

bool AudioSource::IsIdle() const
{
    return HasNoPlayback() && m_VideoOutputs.empty();
}

void AudioSource::Update()
{
    if (m_PlayOnAwakePending)
    {
        // Cleared before the attempt, so there is exactly one retry whether or not it succeeds.
        m_PlayOnAwakePending = false;
        // A script that started the source meanwhile leaves nothing to
        // retry: playing again would restart it.
        if (!m_Channel.IsValid())
            Play(0.0);
        // The source was made active only for the retry. If that started nothing, it is taken off
        // again, unless a scheduled start or a video output still needs it.
        if (IsIdle() && !IsScheduled())
            if (AudioManager* manager = GetAudioManagerPtr())
                manager->RemoveSource(*this);
    }
    // A mode still open when the first update of either kind arrives settles on every frame. From
    // then on only one of Update and FixedUpdate refreshes the spatial state, so the movement is
    // not measured by both.
    if (m_VelocityUpdateMode == kVelocityUndetermined)
        m_VelocityUpdateMode = kVelocityEveryFrame;
    if (m_VelocityUpdateMode == kVelocityEveryFrame && IsAddedToManager())
        UpdateSpatialAll();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == kVelocityUndetermined)
        m_VelocityUpdateMode = kVelocityEveryFrame;
    // A mode settled just above is the every-frame one, so that call does nothing here and the
    // next Update does the work.
    if (m_VelocityUpdateMode == kVelocityFixedStep && IsAddedToManager())
        UpdateSpatialAll();
}
