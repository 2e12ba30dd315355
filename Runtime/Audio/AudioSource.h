#pragma once
// AudioSource (class 82): plays sound at the position of its game object. It
// keeps the stored playback settings (clip, volume, pitch, loop, priority,
// distances, rolloff and four distance curves, bypass flags), owns the kit
// channels that play for it (one main channel and any number of one-shots)
// and two kit channel groups of its own through which they reach the audio
// manager's output, and pushes every setting to all of its channels.
//
// Contract:
// - Main thread only, except GetAttenuation and the kit's rolloff callback,
//   which read fields and write nothing.
// - Stored form, version 4: the Behaviour part, then "OutputAudioMixerGroup"
//   (a reference that is always read and written as null: the system has no
//   mixers), "m_audioClip", "m_PlayOnAwake", "m_Volume", "m_Pitch", "Loop",
//   "Mute", "Spatialize", "SpatializePostEffects", "Priority",
//   "DopplerLevel", "MinDistance", "MaxDistance", "Pan2D", "rolloffMode",
//   "BypassEffects", "BypassListenerEffects", "BypassReverbZones" and the
//   curves "rolloffCustomCurve", "panLevelCustomCurve", "spreadCustomCurve",
//   "reverbZoneMixCustomCurve". A read of another version (the checked
//   reader) sets the upgrade flag: version 1 (its own layout) builds a custom
//   rolloff curve from its three legacy values; version 2 and 3 are read by
//   name, version 2's curves turned from distance units into fractions of
//   MaxDistance. An unknown version, or a curve with an infinite or NaN key,
//   is reported and leaves the stored settings at their Reset values.
// - Curves: key times are fractions of MaxDistance. After CheckConsistency
//   every curve has at least one key.
// - Playback: Play(time) makes the main channel paused and queues the source
//   in the audio manager, which starts it at its next update (at once for 0,
//   after -time seconds for a negative time, at DSP time `time` for a
//   positive one). Without a clip, the first script filter on the game
//   object plays as the signal. PlayOneShot starts at once. While the source
//   has a channel it is in the manager's active list, which updates its
//   channels' 3-D state every frame; it leaves the lists once idle and
//   stopped or removed.
// - Video outputs (VideoAudioOutput.h): CreateVideoOutput plays a "Video
//   Audio" DSP on a channel of the source at once, outside the manager's
//   pause; volume, priority, Doppler level, distances, mute and the spatial
//   update reach it, pitch, loop and the pauses do not. ReleaseVideoOutputs
//   (clean-up before destruction) lets go of every output; the records
//   stay with the video back end.
// - Routing: channels → "ASrcDryGroup" → "ASrcWetGroup" (the script filters
//   of the game object) → "FX_UseVol", or "NoFX_UseVol" with
//   BypassListenerEffects; with BypassEffects the dry group hangs directly
//   below the output group. A script filter that a listener took stays with
//   the listener.
// - Every channel it owns names it as owner; the channel tells it when it
//   ends (OnChannelEnded). A source that goes leaves no channel naming it.
//
// Index: the stored form and setters (AudioSource.cpp); playback, pauses and
// scheduling (AudioSourcePlayback.cpp); the spatial update, attenuation and
// the kit's rolloff callback (AudioSourceSpatial.cpp); channel groups and the
// filter chain (AudioSourceRouting.cpp).

#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManagerEntries.h"
#include "Runtime/Audio/VideoAudioOutput.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Curves/AnimationCurve.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class AudioClip;
class CheckedReadTransfer;

// The version of the stored data a transfer reads: only the checked reader
// sees data of another version than the current one.
template <class TransferFunction>
int StoredAudioSourceVersion(const TransferFunction&)
{
    return 4;
}
int StoredAudioSourceVersion(const CheckedReadTransfer& transfer);

// rolloffMode.
enum AudioRolloffMode : std::int32_t
{
    kRolloffLogarithmic = 0,
    kRolloffLinear = 1,
    kRolloffCustom = 2,
};

class AudioSource final : public AudioBehaviour, public AudioSourceEntry
{
public:
    OMBRA_OBJECT_CLASS(AudioSource, AudioBehaviour)

    static constexpr int kStoredVersion = 4;
    // Kit mode of a channel that plays a script filter: software mixing,
    // 3-D, normal loop.
    static constexpr AudioKit::Mode kPlayDSPMode = 0x52;

    // How often the velocity of the channels is taken.
    enum VelocityUpdateMode : std::int32_t
    {
        kVelocityUndetermined = 0,
        kVelocityFixedStep = 1,  // a rigid body moves it (no such class here)
        kVelocityEveryFrame = 2,
    };

    // One play of PlayOneShot (records allocated with the label "Audio").
    struct OneShot
    {
        OneShot() : node(this) {}
        ListNode<OneShot> node;
        SoundChannel channel;
    };

    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    OMBRA_DECLARE_TRANSFER_SLOTS(AudioSource)

    // --- Object and Behaviour slots --------------------------------------------------------
    // Lets go of every channel it still names and leaves the manager's lists
    // when idle.
    void CleanupBeforeDestroy() override;
    // ApplyParameters when registered; the first velocity is zero after a
    // load, creation or activation; then the Behaviour part.
    void AwakeFromLoad(int awakeMode) override;
    // Clamps the settings into their ranges (a NaN reads as the default) and
    // gives empty curves their defaults.
    void CheckConsistency() override;
    // The stored settings' defaults; the curves as CheckConsistency refills
    // them (a 2-D source).
    void Reset() override;
    // Play(0) when it plays on awake and the world plays (a source without a
    // clip whose script filter has not woken yet tries once more at the
    // manager's next update, unless it was started meanwhile); then its
    // video outputs rejoin its groups.
    void AddToManager() override;
    // Stops everything and releases its kit objects.
    void RemoveFromManager() override;

    // --- the audio manager's calls (AudioSourceEntry) --------------------------------------
    void Update() override;
    void FixedUpdate() override;
    void UpdateSpatialAll() override;
    void UpdatePauseState() override;
    void SetScheduledStartClock(std::uint64_t clock) override;
    // Switches only built-in filters and spatializers, which this system
    // does not have: nothing changes.
    void RefreshEffectActivity() override {}
    void OnChannelEnded(const SoundChannel& channel) override;
    int GetReportInstanceID() const override { return GetInstanceID(); }
    float GetAttenuation() const override;

    // --- playback ----------------------------------------------------------------------------
    void Play(double time);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    bool IsPlaying() const;
    // A main channel waiting for its start on the DSP clock starts `ticks`
    // later.
    void ShiftScheduledStart(std::uint64_t ticks);
    // Stops everything and releases its kit objects: the audio manager's
    // close of the kit.
    void ReleaseKitObjects();

    // --- video outputs ---------------------------------------------------------------------------
    // A new output for a track of `channels` at `sampleRate`, playing at
    // once; null when the kit refuses it or the track is out of range.
    VideoAudioOutput* CreateVideoOutput(std::int32_t channels, std::uint32_t sampleRate);
    // Stops and lets go of every output (detached, DSP released).
    void ReleaseVideoOutputs();
    const List<VideoAudioOutput>& GetVideoOutputs() const { return m_VideoOutputs; }

    // --- settings (each clamps, stores and pushes to the channels) ---------------------------
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetPriority(int priority);
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetSpatialize(bool spatialize);
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    // Pushes the whole stored state to every channel.
    void ApplyParameters();

    // --- spatial update and attenuation ------------------------------------------------------
    // The 3-D state of one channel, with the velocity taken from the last
    // position; the last position becomes the current one.
    void UpdateSpatial(const SoundChannel& channel);
    // The same with the velocity given; `pushVolumeToAll` ends it with
    // SetVolume (every channel of the source), otherwise only this channel's
    // volume is pushed.
    void UpdateSpatial(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity,
                       bool pushVolumeToAll);
    // The gain of rolloffMode at distance d, clamped to [0, 1].
    float Rolloff(float distance) const;
    // The room send level (millibels) of a reverb-zone mix value.
    static int RoomSendLevel(float mix);
    // The kit's 3-D rolloff callback: the owner source's attenuation, 1 for
    // a channel that belongs to no source.
    static float KitRolloffCallback(AudioKit::Channel* channel, float distance);

    // --- channel groups and the filter chain -------------------------------------------------
    void InitializeGroups();
    void ReparentGroups();
    void RebuildFilterChain();
    // The kit DSPs of the script filters on the game object, in component
    // order (with `create`, missing filters and DSPs are made); true when
    // there is any.
    bool CollectFilterDSPs(dynamic_array<AudioKit::DSP*>& dsps, bool create) const;
    void ReleaseRouting();

    // --- state ---------------------------------------------------------------------------------
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    const List<OneShot>& GetOneShots() const { return m_OneShots; }
    AudioKit::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    AudioKit::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    AudioKit::DSP* GetPlayingDSP() const { return m_PlayingDSP; }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    std::uint64_t GetPauseStart() const { return m_PauseStart; }
    bool IsPausedFlagSet() const { return m_Paused; }
    bool WasUpgraded() const { return m_Upgraded; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

    // Registers "OnDidAddComponent" (the filter chain is rebuilt).
    static void InitializeClass();

    // --- stored settings, in memory order ------------------------------------------------------
    AnimationCurve panLevelCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
    std::int32_t Priority;
    float DopplerLevel;
    float MinDistance;
    float MaxDistance;
    float Pan2D;
    float m_Pitch;
    float m_Volume;
    std::int32_t rolloffMode;
    bool Loop;
    bool Mute;
    bool Spatialize;
    bool SpatializePostEffects;
    bool BypassEffects;
    bool BypassListenerEffects;
    bool BypassReverbZones;
    PPtr<AudioClip> m_audioClip;
    bool m_PlayOnAwake;

private:
    template <class TransferFunction>
    void TransferVersion1(TransferFunction& transfer);
    // What a read leaves to be done: version 2's curve conversion and the
    // check of the curves' keys.
    void FinishReading(int storedVersion);
    // The scalar defaults, empty curves, then CheckConsistency.
    void ResetStoredSettings();
    // The curve of the first stored version: V / ((d - 1) r + 1), limited to
    // [vmin, vmax], keyed at 0, 0.1, 0.2, 0.4, ... and MaxDistance (times in
    // distance units).
    void BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume);

    // Idle: no live main channel, no one-shot, no video output.
    bool IsIdle() const;
    // Every live channel, the one-shots first, then the main channel.
    template <class Visit>
    void ForEachChannel(Visit visit) const;
    // Every live channel of a video output.
    template <class Visit>
    void ForEachVideoChannel(Visit visit) const;
    // Neither a live main channel nor a one-shot (video outputs aside).
    bool HasNoPlayback() const;
    // The transform's world position (zero without a transform).
    Vector3f GetWorldPosition() const;
    void FreeOneShots();
    // The listener-taken check, the play on a free kit channel and the
    // channel around it; false when nothing plays.
    bool PlayFilterDSP();
    // Takes the filters of the game object out of the chain without
    // releasing them; their source reference to this source is cleared.
    void DisconnectFilters();

    List<OneShot> m_OneShots;
    List<VideoAudioOutput> m_VideoOutputs;
    PPtr<Object> m_OutputAudioMixerGroup;
    SoundChannel m_Channel;
    AudioKit::ChannelGroup* m_dryGroup = nullptr;
    AudioKit::ChannelGroup* m_wetGroup = nullptr;
    bool m_HasScheduledStart = false;
    std::int32_t m_VelocityUpdateMode = kVelocityUndetermined;
    Vector3f m_LastPosition = Vector3f::zero;
    std::uint64_t m_PauseStart = 0;
    std::uint32_t m_StartPosition = 0;
    bool m_Paused = true;
    // A play on awake that found no signal yet, tried again at the next update.
    bool m_PlayOnAwakePending = false;
    AudioKit::DSP* m_PlayingDSP = nullptr;
    AudioKit::DSP* m_SpatializerDSP = nullptr;
    bool m_Upgraded = false;
};

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    Super::Transfer(transfer);
    const int storedVersion = StoredAudioSourceVersion(transfer);
    if (storedVersion != kStoredVersion)
    {
        if (storedVersion == 1)
        {
            TransferVersion1(transfer);
            return;
        }
        if (storedVersion < 1 || storedVersion > kStoredVersion)
        {
            // Not a layout this reader knows: nothing of it is read.
            FinishReading(storedVersion);
            return;
        }
    }
    // No mixers: whatever was stored reads as none, and none is written.
    m_OutputAudioMixerGroup = PPtr<Object>();
    transfer.TransferWithTypeString(m_OutputAudioMixerGroup, "OutputAudioMixerGroup", "PPtr<AudioMixerGroup>",
                                    kNoTransferFlags);
    m_OutputAudioMixerGroup = PPtr<Object>();
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(Loop, "Loop");
    transfer.Transfer(Mute, "Mute");
    transfer.Transfer(Spatialize, "Spatialize");
    transfer.Transfer(SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(Priority, "Priority");
    transfer.Transfer(DopplerLevel, "DopplerLevel");
    transfer.Transfer(MinDistance, "MinDistance");
    transfer.Transfer(MaxDistance, "MaxDistance");
    transfer.Transfer(Pan2D, "Pan2D");
    std::int32_t mode = rolloffMode;
    transfer.Transfer(mode, "rolloffMode");
    rolloffMode = mode;
    transfer.Transfer(BypassEffects, "BypassEffects");
    transfer.Transfer(BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if (transfer.IsReading())
        FinishReading(storedVersion);
}

template <class TransferFunction>
void AudioSource::TransferVersion1(TransferFunction& transfer)
{
    // The legacy values a stored form lacks: no rolloff limits, factor 1.
    float minVolume = 0.0f;
    float maxVolume = 1.0f;
    float rolloffFactor = 1.0f;
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(minVolume, "m_MinVolume");
    transfer.Transfer(maxVolume, "m_MaxVolume");
    transfer.Transfer(rolloffFactor, "m_RolloffFactor");
    transfer.Transfer(Loop, "Loop");
    BuildLegacyRolloffCurve(rolloffFactor, minVolume, maxVolume);
    rolloffMode = kRolloffCustom;
    FinishReading(1);
}
