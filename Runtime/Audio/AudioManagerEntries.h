#pragma once
// What the audio manager's lists hold: the sources it updates every frame
// or starts on the DSP clock, and the listeners. AudioSource and
// AudioListener derive from these; the manager sees no more of them than the
// operations below, each of which it calls on the main thread.
//
// Contract:
// - An entry is in at most one position of each list; destroying an entry
//   unlinks it from every list it is in (its nodes do).
// - The manager links and unlinks the nodes (AudioManager's list
//   operations); nobody else touches them.

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"

class SoundChannel;

class AudioSourceEntry
{
public:
    AudioSourceEntry() : m_ActiveNode(this), m_ScheduledNode(this) {}
    virtual ~AudioSourceEntry() = default;
    AudioSourceEntry(const AudioSourceEntry&) = delete;
    AudioSourceEntry& operator=(const AudioSourceEntry&) = delete;

    // The per-frame and the fixed-step update of its channels' 3-D state.
    virtual void Update() = 0;
    virtual void FixedUpdate() = 0;
    // The 3-D state of every channel, when its pending play starts.
    virtual void UpdateSpatialAll() = 0;
    // Re-derives the pause of its channels from the manager's pause.
    virtual void UpdatePauseState() = 0;
    // Its pending play starts at the DSP clock frame `clock` instead of at
    // once (the main channel's start delay).
    virtual void SetScheduledStartClock(std::uint64_t clock) = 0;
    // The manager's virtualize-effects setting changed: re-decide whether
    // its spatializer effect runs.
    virtual void RefreshEffectActivity() = 0;
    // A channel this source owns ended, or was stopped while it waited for
    // its sound: the source lets go of it (called by the channel, on the
    // main thread, while the channel still lives).
    virtual void OnChannelEnded(const SoundChannel& channel) = 0;
    // The object reports about the source name (0: none).
    virtual int GetReportInstanceID() const { return 0; }
    // The gain (0-1) the kit's distance rolloff of its 3-D channels takes.
    virtual float GetAttenuation() const { return 1.0f; }

    // Whether the manager updates it every frame / starts it at its next update.
    bool IsInActiveList() const { return m_ActiveNode.IsInList(); }
    bool IsScheduled() const { return m_ScheduledNode.IsInList(); }

private:
    friend class AudioManager;

    ListNode<AudioSourceEntry> m_ActiveNode;
    ListNode<AudioSourceEntry> m_ScheduledNode;
    // Seconds: 0 at the next update, below 0 a delay after the update's DSP
    // clock reading, above 0 an absolute DSP time.
    double m_ScheduledStartTime = 0.0;
    // A start time whose clock frame did not fit was reported once.
    bool m_StartTimeRangeReported = false;
};

class AudioListenerEntry
{
public:
    AudioListenerEntry() : m_ListenerNode(this) {}
    virtual ~AudioListenerEntry() = default;
    AudioListenerEntry(const AudioListenerEntry&) = delete;
    AudioListenerEntry& operator=(const AudioListenerEntry&) = delete;

    virtual void Update() = 0;
    virtual void FixedUpdate() = 0;
    // Re-attaches the script filters of its game object (after a reset of
    // the sound system).
    virtual void ApplyFilters() = 0;
    // Where it hears from and how fast it moves (world space): what sources
    // measure their distance and Doppler shift against.
    virtual Vector3f GetListenerPosition() const { return Vector3f::zero; }
    virtual Vector3f GetListenerVelocity() const { return Vector3f::zero; }

private:
    friend class AudioManager;

    ListNode<AudioListenerEntry> m_ListenerNode;
};
