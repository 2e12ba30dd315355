#pragma once
// One play of a sound (SoundChannelInstance) and the weak reference through
// which its owner holds it (SoundChannel); the main-thread guard of the sound
// layer.
//
// Contract:
// - An instance exists before the kit has a channel for it: while its sound
//   opens, or while its start waits, every value set is kept in its
//   ParameterBuffer and marked dirty; SetKitChannel hands the kit channel
//   all of them in Apply's fixed order, then volume, pitch and pause. Kit
//   channels are always started paused, so a channel is heard only once
//   every buffered value has reached it.
// - With a kit channel, a setter sends its value at once (min/max distance,
//   pan level and spread clamped to the kit's ranges on the way; the buffer
//   keeps what was given) and answers the kit's result, reported when not 0.
// - An instance with a kit channel destroys itself in the kit's end callback
//   (KitChannelCallback), which the kit delivers inside its update or its
//   stop, on the main thread. A pending instance that is stopped is never
//   started and goes with its sound's instance. Destruction tells the owner
//   (OnChannelEnded) and empties every SoundChannel that refers to it.
// - Main thread: every operation checks it (AssertMainThread); a call from
//   another thread reports "Function %s may only be called from main
//   thread!" and stops the program.

#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/sound/SoundManager.h"

class AudioSourceEntry;

// Reports and stops the program unless the caller is the main thread.
void AssertMainThread(const char* signature);

// Bits of ParameterBuffer::m_Dirty3D.
enum SoundDirty3DBits : std::uint16_t
{
    kDirty3DPosition = 1u << 0,
    kDirty3DVelocity = 1u << 1,
    kDirty3DOrientation = 1u << 2,
    kDirty3DDopplerLevel = 1u << 6,
    kDirty3DMinDistance = 1u << 7,
    kDirty3DMaxDistance = 1u << 8,
    kDirty3DPanLevel = 1u << 9,
    kDirty3DSpread = 1u << 10,
    kDirty3DGroup = 1u << 12,
};

// Bits of ParameterBuffer::m_Dirty; the delays take bit t (high word) and
// t + 4 (low word) for delay type t.
enum SoundDirtyBits : std::uint16_t
{
    kDirtyDelayHigh = 1u << 0,
    kDirtyDelayLow = 1u << 4,
    kDirtyPan = 1u << 8,
    kDirtyPositionPCM = 1u << 9,
    kDirtyPriority = 1u << 11,
    kDirtyReverb = 1u << 12,
    kDirtyMute = 1u << 13,
    kDirtyLoop = 1u << 14,
    kDirtyAny = 1u << 15,
};

// Bit 0 of SoundChannelInstance::m_Flags: a one-shot (its volume scale applies).
inline constexpr std::uint32_t kSoundChannelOneShot = 1u << 0;

class SoundChannelSharedDefs
{
public:
    virtual ~SoundChannelSharedDefs() = default;
};

class SoundChannelInstance final : public SoundChannelSharedDefs
{
public:
    using SharedData = WeakPtr<SoundChannelInstance>::SharedData;

    // What the instance has been told and the kit channel not yet.
    struct ParameterBuffer
    {
        AudioKit::Vector pos;
        AudioKit::Vector vel;
        AudioKit::Vector orientation;
        float coneInsideAngle;
        float coneOutsideAngle;
        float coneOutsideVolume;
        float dopplerlevel;
        float minDist;
        float maxDist;
        float panlevel;
        float spread;
        AudioKit::ChannelCallback callback;
        AudioKit::ChannelGroup* group;
        std::uint32_t delayhi[AudioKit::kDelayTypeCount];
        std::uint32_t delaylo[AudioKit::kDelayTypeCount];
        float pan;
        std::uint32_t position_pcm;
        std::uint32_t position_ms;
        std::int32_t priority;
        AudioKit::ReverbChannelProperties reverbproperties;
        bool mute;
        bool loop;
        std::uint16_t m_Dirty3D;
        std::uint16_t m_Dirty;

        // Sends every dirty value, in this order: mute, loop, PCM position,
        // group, priority, reverb, the start, end and pause delays, pan,
        // position with velocity, cone orientation, Doppler level, min/max
        // distance, pan level, spread. Nothing unless something is buffered.
        void Apply(AudioKit::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& handle, bool paused);
    ~SoundChannelInstance() override;
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    // The kit channel, once started (null: none); it gets the user data, the
    // callback and every buffered value.
    void SetKitChannel(AudioKit::Channel* kitchannel);
    void ApplyBufferedParameters();

    AudioKit::Result set3DAttributes(const AudioKit::Vector* pos, const AudioKit::Vector* vel);
    AudioKit::Result set3DConeOrientation(const AudioKit::Vector* orientation);
    AudioKit::Result set3DDopplerLevel(float dopplerlevel);
    AudioKit::Result set3DMinMaxDistance(float min, float max);
    AudioKit::Result set3DPanLevel(float level);
    AudioKit::Result set3DSpread(float angle);
    AudioKit::Result setChannelGroup(AudioKit::ChannelGroup* group);
    AudioKit::Result setDelay(AudioKit::DelayType delaytype, std::uint32_t delayhi, std::uint32_t delaylo);
    AudioKit::Result setMute(bool mute);
    AudioKit::Result setPan(float pan);
    AudioKit::Result setPriority(int priority);
    AudioKit::Result setReverbProperties(const AudioKit::ReverbChannelProperties* reverbproperties);
    // A position the kit is not ready for is sent again each frame.
    AudioKit::Result SetPositionPCM(std::uint32_t position);
    AudioKit::Result SetLoop(bool loop);

    // From the buffer, never from the kit.
    AudioKit::Result getDelay(AudioKit::DelayType delaytype, std::uint32_t* delayhi, std::uint32_t* delaylo);
    // False without a kit channel.
    AudioKit::Result isPlaying(bool* playing);
    // True without a kit channel.
    AudioKit::Result isVirtual(bool* isVirtual);
    AudioKit::Result get3DConeOrientation(AudioKit::Vector* orientation);
    AudioKit::Result getReverbProperties(AudioKit::ReverbChannelProperties* reverbproperties);

    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    // A pending channel is marked stopped and forgotten by its owner; a
    // playing one is stopped in the kit (and destroys itself in the callback).
    void Stop();
    // Once a frame: a PCM position the kit was not ready for, again.
    void Update();

    static AudioKit::Result KitChannelCallback(AudioKit::Channel* kitchannel, AudioKit::ChannelCallbackType type,
                                               void* commanddata1, void* commanddata2);

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric<SoundChannelInstance> m_UserData;
    AudioKit::Channel* m_KitChannel = nullptr;
    SoundHandle m_SoundHandle;
    ListNode<SoundChannelInstance> m_SoundNode;
    ListNode<SoundChannelInstance> m_PendingNode;
    ListNode<SoundChannelInstance> m_ManagerNode;
    float m_VolumeFactor = 1.0f;
    float m_FadeVolumeFactor = 1.0f;
    float m_Volume = 1.0f;
    float m_OneShotVolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused;
    bool m_StoppedWhilePending = false;
    AudioSourceEntry* m_Owner = nullptr;
    std::uint32_t m_Flags = 0;
    SharedData* m_WeakShared;
    // Starts of a loaded sound the kit deferred (not ready) in a row.
    int m_DeferredStarts = 0;

private:
    // Buffers the dirty bits when there is no kit channel (true), else clears them.
    bool Buffer(std::uint16_t dirty3D, std::uint16_t dirty);
};

template <>
inline const char* SoundUserDataGeneric<SoundChannelInstance>::GetUserDataString()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}

// A weak reference to a channel instance: empty once the instance is gone.
class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance::SharedData* shared) : m_Weak(shared) {}

    // A new instance (label "Audio") with a copy of the handle.
    static SoundChannel Create(const SoundHandle& handle, bool paused);

    // The live instance or null (main thread).
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const { return m_Weak.Get(); }
    bool IsValid() const { return m_Weak.IsAlive(); }
    SoundChannelInstance::SharedData* GetSharedData() const { return m_Weak.GetSharedData(); }
    void Release() { m_Weak.Reset(); }

    friend bool operator==(const SoundChannel& a, const SoundChannel& b) { return a.m_Weak == b.m_Weak; }

private:
    WeakPtr<SoundChannelInstance> m_Weak;
};
