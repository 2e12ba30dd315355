#pragma once
// AudioManager: the global game manager (entry 3, class 11) that owns the
// audio kit for the whole process: its stored settings, the kit's start with
// its fallbacks, the tree of channel groups every engine sound is mixed
// into, the per-frame update, the two pauses and the DSP clock that scripts
// time their music with, and the recovery from output-device changes.
//
// Contract:
// - Life: constructed, Reset, its settings read (and clamped as
//   CheckConsistency does), AwakeFromLoad starts the kit. Before that, and
//   whenever the kit is not running, every audio operation finds no System
//   and does nothing (GetDSPTime 0, GetDSPClock 0, SetVolume lost).
// - m_DisableAudio, stored or set because the output could not be started,
//   keeps the kit off for the rest of the process.
// - The group tree: the kit's master group carries the master DSP; under it
//   "FX_IgnoreVol" (listeners' script filters) with "FX_UseVol" below, and
//   "NoFX_IgnoreVol" with "NoFX_UseVol" below. The two use-volume groups
//   follow the active volume (SetVolume); the engine never changes the
//   others'.
// - Threads: main thread, except GetDSPTime and GetDSPClock, which any thread
//   may read (the game's toolkit reads the DSP time on the kit's mixer
//   thread): the pause bookkeeping is published whole under a sequence lock,
//   the kit's clock is read without waiting. The kit's system callback only
//   selects drivers and sets flags; what they ask for (the configuration
//   notification, a reset) runs at the end of the next Update.
// - Script filters: the kit's threads are attached to the managed runtime
//   when they start (the thread hooks installed with the System), so the
//   mixer may call "OnAudioFilterRead". CloseAudioKit saves every filter's
//   bypass and releases the listeners' filters; ResetSoundSystem has the
//   listeners attach them again and restores the bypass states. The script
//   sample buffer cache is made on the main thread (GetScriptBufferCache, and
//   the configuration callback the constructor registers, which also resizes
//   it) and lives until the manager's clean-up.
// - Kit calls whose result is tested go through AUDIOKIT_CHECK
//   (AudioKitResult.h); the start-up's own checks through CheckInitResult,
//   whose failure ends the start with the kit half started (the System
//   stays and the next start reuses it).
//
// Index: settings and active configuration; start-up and shutdown
// (AudioManager.cpp); update, lists, pauses, clock, volume, devices,
// configuration notification, spatializers (AudioManagerUpdate.cpp).

#include <atomic>
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManagerEntries.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Modules/IAudio.h"

class EffectDefinitionWrapper;
class ScriptSampleBuffers;
class SoundManager;

// The kit's debug level the engine asks for.
inline constexpr unsigned int kAudioKitDebugLevel = 0x09000000;
// Stream file reads: 64000 of the kit's time unit 8 (raw bytes).
inline constexpr unsigned int kAudioKitStreamBufferSize = 64000;
inline constexpr AudioKit::TimeUnit kAudioKitStreamBufferUnit = AudioKit::TIMEUNIT_RAWBYTES;
// The most input channels a kit unit is handed.
inline constexpr int kAudioKitMaxInputChannels = 8;

// What the kit's iOS output driver record holds: the audio category (1
// ambient, 2 solo ambient, 4 play and record), whether output is forced to
// the speaker, and whether other applications' audio mixes with ours. Built
// from the player settings and handed to the kit's init, which reads nothing
// of it on this platform.
struct AudioKitDriverRecord
{
    int audioCategory = 1;
    bool forceSpeakerOutput = false;
    bool mixWithOthers = true;
};

// (paused, paused ticks, pause start), written by the main thread and read
// whole by any thread, together with a reading of the DSP clock taken while
// those values held: a sequence lock whose words are all atomics (the
// sequence odd while a write is open), so that readers neither wait for the
// writer nor race with it.
//
// Contract:
// - One writer, the main thread: BeginWrite, then the writer's own clock
//   reading and the new values, then EndWrite(values). Publish is both at
//   once for values that need no clock.
// - Read(readClock) calls readClock inside the read and retries until no
//   write overlapped it. A write reads the clock after it opened, so a
//   reader's clock reading never comes after the clock a later write bases
//   its values on: the unpaused time derived from a read never goes back.
// - readClock must not wait for the writer (the kit's clock never does).
class AudioPauseClock
{
public:
    struct Values
    {
        bool paused = false;            // either pause flag
        std::uint64_t pausedTicks = 0;  // DSP clock frames spent paused
        std::uint64_t pauseStart = 0;   // the clock when the current pause began; 0 when none
    };

    void BeginWrite();
    void EndWrite(const Values& values);
    void Publish(const Values& values)
    {
        BeginWrite();
        EndWrite(values);
    }

    // The values, and in `clock` what readClock answered while they held.
    template <class ReadClock>
    Values Read(ReadClock&& readClock, std::uint64_t& clock) const
    {
        for (;;)
        {
            const std::uint32_t before = m_Sequence.load(std::memory_order_acquire);
            if ((before & 1u) != 0)
                continue;
            Values values;
            values.paused = m_Paused.load(std::memory_order_acquire) != 0;
            values.pausedTicks = m_PausedTicks.load(std::memory_order_acquire);
            values.pauseStart = m_PauseStart.load(std::memory_order_acquire);
            clock = readClock();
            // Sequentially consistent with the write's opening store: a
            // reader that still sees `before` here read its clock before
            // that write read its own.
            if (m_Sequence.load(std::memory_order_seq_cst) == before)
                return values;
        }
    }

private:
    std::atomic<std::uint32_t> m_Sequence{0};
    std::atomic<std::uint32_t> m_Paused{0};
    std::atomic<std::uint64_t> m_PausedTicks{0};
    std::atomic<std::uint64_t> m_PauseStart{0};
};

class AudioManager final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(AudioManager, GlobalGameManager)

    // What the running kit was started with.
    struct ActiveConfiguration
    {
        int speakerMode = AudioKit::SPEAKERMODE_STEREO;
        int sampleRate = 0;
        int dspBufferSize = 0;
        int virtualVoiceCount = 512;
        int realVoiceCount = 32;
        bool virtualizeEffects = false;
    };

    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    // Stored form: m_Volume, "Rolloff Scale", "Doppler Factor" (floats);
    // "Default Speaker Mode", m_SampleRate, m_DSPBufferSize,
    // m_VirtualVoiceCount, m_RealVoiceCount (ints); m_SpatializerPlugin
    // (string, aligned after); m_DisableAudio, m_VirtualizeEffects (bools,
    // aligned after). What is read is clamped as CheckConsistency does.
    OMBRA_DECLARE_TRANSFER_SLOTS(AudioManager)

    // Closes and releases the kit, frees the effect definitions, leaves the
    // manager table.
    void CleanupBeforeDestroy() override;
    // Starts the kit (or restarts it when the output configuration changed),
    // then applies the volume and the 3-D settings.
    void AwakeFromLoad(int awakeMode) override;
    // Volume [0, 1], rolloff scale and Doppler factor [0, 10], speaker mode
    // [1, 7], sample rate [0, 96000], DSP buffer size [0, 8192], virtual
    // voices [1, 4095], real voices [1, 255].
    void CheckConsistency() override;
    // 1.0, 1.0, 1.0, 2, 0, 0, 512, 32, "", false, true; no active device.
    void Reset() override;

    // --- start-up and shutdown ---------------------------------------------------------------------
    // The kit's start; false leaves it stopped (or half started).
    bool InitAudioKit();
    // Output driver, speaker mode, DSP buffers, software format and the
    // kit's init (with its null-output retry).
    bool InitOutput();
    // Moves the kit's global reverb unit inside the master group.
    void RerouteReverb();
    // Releases everything the engine made in the kit and closes it; the
    // System itself stays for a later start.
    void CloseAudioKit();
    // CloseAudioKit, InitAudioKit, then the configuration notification.
    void ResetSoundSystem();
    // True for OK; otherwise remembers the kit's text and code, reports
    // message + text as an error and answers false.
    bool CheckInitResult(AudioKit::Result result, const char* message);

    AudioKit::System* GetAudioKitSystem() const { return m_AudioKitSystem; }
    AudioKit::ChannelGroup* GetChannelGroup_AudioKitMaster() const { return m_ChannelGroup_AudioKitMaster; }
    AudioKit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    AudioKit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    AudioKit::DSP* GetMasterDSP() const { return m_MasterDSP; }
    // The registry of the engine's kit sounds: made by a completed start,
    // destroyed by CloseAudioKit once every clip let go of its sound; null
    // while the kit is not running.
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    const ActiveConfiguration& GetActiveConfiguration() const { return m_Active; }
    const AudioKitDriverRecord& GetDriverRecord() const { return m_DriverRecord; }
    const core::string& GetLastErrorString() const { return m_LastErrorString; }
    int GetLastAudioKitError() const { return m_LastAudioKitError; }
    bool IsAudioDisabled() const { return m_DisableAudio; }

    // --- per frame -----------------------------------------------------------------------------------
    // Scheduled starts, listeners, sources, the host record, the kit's own
    // update, a requested reset, the configuration notification.
    void Update();
    // The fixed step of every listener, then of every active source.
    void FixedUpdate();

    // --- the lists -------------------------------------------------------------------------------------
    void AddActiveSource(AudioSourceEntry& source);
    // Out of the scheduled and the active list.
    void RemoveSource(AudioSourceEntry& source);
    void RemoveScheduledSource(AudioSourceEntry& source);
    // Starts the source at the next update: at once for time 0, after a
    // delay of -time seconds for a negative time, at DSP time `time` for a
    // positive one. Scheduling it again replaces the time.
    void ScheduleSource(AudioSourceEntry& source, double time);
    // Listeners join at the head: the first listener is the latest added.
    void AddListener(AudioListenerEntry& listener);
    void RemoveListener(AudioListenerEntry& listener);
    AudioListenerEntry* GetFirstListener() const;
    const List<AudioSourceEntry>& GetActiveSources() const { return m_Sources; }

    // --- pauses, volume, clock -------------------------------------------------------------------------
    void SetPause(bool pause);
    bool GetPause() const { return m_IsPaused; }
    void SetApplicationPause(bool pause);
    bool GetApplicationPause() const { return m_IsApplicationPaused; }
    bool IsPaused(bool ignoreListenerPause) const
    {
        return m_IsApplicationPaused || (!ignoreListenerPause && m_IsPaused);
    }
    void SetVolume(float volume);
    float GetVolume() const { return m_ActiveVolume; }
    // The kit's DSP clock (0 when not running); any thread.
    std::uint64_t GetDSPClock() const;
    // Seconds of unpaused output: stands still during a pause; any thread.
    double GetDSPTime() const;
    // The DSP clock frame a scheduled start time gives (see ScheduleSource),
    // NaN read as 0 and capped at 2^63 - 1; `outOfRange` tells whether the
    // time had to be changed.
    static std::uint64_t ScheduledStartClock(double time, int sampleRate, std::uint64_t pausedTicks, std::uint64_t now,
                                             bool& outOfRange);

    // --- output devices --------------------------------------------------------------------------------
    int GetNumOutputDrivers();
    bool SetOutputDevice(const AudioDeviceID* id);
    void SetPreferredOutputDevice(const AudioDeviceID* id);
    const AudioDeviceID& GetActiveOutputDevice() const { return m_ActiveOutputDevice; }
    // Installed as the kit's system callback: device-list changes (type 0)
    // and the kit's type 7.
    static AudioKit::Result SystemCallback(AudioKit::System* system, AudioKit::SystemCallbackType type,
                                           void* commandData1, void* commandData2);

    // Runs when the configuration-changed flag is set: the global callbacks
    // and the scripts' AudioSettings.OnAudioConfigurationChanged, at most two
    // levels deep.
    void NotifyConfigurationChanged();

    // --- script filters --------------------------------------------------------------------------------
    // The script sample buffer cache, made (and sized) when missing; main thread.
    ScriptSampleBuffers* GetScriptBufferCache();
    // The cache when it was made, else null; any thread.
    ScriptSampleBuffers* GetScriptBufferCacheIfMade() const { return m_ScriptBuffers.load(std::memory_order_acquire); }

    // --- effect definitions ----------------------------------------------------------------------------
    bool HasSpatializer() const { return !m_SpatializerPlugin.empty(); }
    // The spatializer definition named by m_SpatializerPlugin, or null.
    EffectDefinitionWrapper* FindSpatializer();
    // Brings the definition list up to date with the native plug-ins.
    void RefreshEffectDefinitions();
    void GetSpatializerDefinitions(dynamic_array<EffectDefinitionWrapper*>& out);
    const dynamic_array<EffectDefinitionWrapper*>& GetEffectDefinitions() const { return m_EffectDefinitions; }

    // --- stored settings -------------------------------------------------------------------------------
    float m_Volume;
    float m_RolloffScale;
    float m_DopplerFactor;
    int m_SpeakerMode;
    int m_SampleRate;
    int m_DSPBufferSize;
    int m_VirtualVoiceCount;
    int m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;

private:
    // The configuration-changed callback: the cache made when missing, else resized.
    static void ResizeScriptBuffers(void* manager, bool deviceChanged);
    void DestroyScriptBuffers();
    void ProcessScheduledSources();
    void UpdatePauseState();
    void ReleaseEffectDefinitions();
    void ApplyVolume(float volume);

    float m_ActiveVolume = 1.0f;
    bool m_IsPaused = false;
    bool m_IsApplicationPaused = false;
    List<AudioSourceEntry> m_Sources;
    List<AudioListenerEntry> m_Listeners;
    List<AudioSourceEntry> m_ScheduledSources;

    AudioKit::System* m_AudioKitSystem = nullptr;
    // The System as the clock readers of other threads see it.
    std::atomic<AudioKit::System*> m_ClockSystem{nullptr};
    AudioKit::ChannelGroup* m_ChannelGroup_AudioKitMaster = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    AudioKit::Caps m_DriverCaps = AudioKit::CAPS_NONE;
    AudioKit::SpeakerMode m_DriverSpeakerMode = AudioKit::SPEAKERMODE_STEREO;
    AudioKitDriverRecord m_DriverRecord;

    ActiveConfiguration m_Active;
    core::string m_LastErrorString;
    int m_LastAudioKitError = 0;

    AudioPauseClock::Values m_Pause;
    AudioPauseClock m_PauseClock;
    // The kit's own buffer length, fetched once and kept for restarts.
    unsigned int m_DefaultDSPBufferSize = 0;

    bool m_ConfigurationChanged = false;
    bool m_DeviceChanged = false;
    bool m_ResetRequested = false;
    int m_ConfigurationNotificationDepth = 0;

    AudioKit::DSP* m_MasterDSP = nullptr;
    SoundManager* m_SoundManager = nullptr;
    dynamic_array<EffectDefinitionWrapper*> m_EffectDefinitions;
    AudioDeviceID m_ActiveOutputDevice;
    std::atomic<ScriptSampleBuffers*> m_ScriptBuffers{nullptr};
    // Why the last SetOutputDevice failed (OK when no kit call refused it).
    AudioKit::Result m_LastDeviceResult = AudioKit::OK;
};

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Align();
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
    if (transfer.IsReading())
        CheckConsistency();
}

// Entry 3 of the manager table; the caller relies on it being loaded.
AudioManager& GetAudioManager();
// The same, or null while no audio manager is loaded.
AudioManager* GetAudioManagerPtr();
