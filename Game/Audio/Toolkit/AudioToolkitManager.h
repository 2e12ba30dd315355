#pragma once
// AudioToolkitManager: the behaviour that brings the audio toolkit up and
// down. It lives on a game object of the first scene; its set-up fills the
// output format record, makes the process-wide SampleAllocator and the voice
// player's shared scratch buffer, and makes sure a default VoicePlayer
// exists. Its statics are how the rest of the toolkit reaches the default
// player, the allocator and the manager. It also watches the audio clock for
// gaps.
//
// Contract:
// - One manager per process: a second one logs one error naming the first
//   one's game object and destroys itself (DestroyImmediate) in Awake,
//   before any set-up of its own.
// - SetUp: without an assigned default player it makes a child game object
//   with an AudioSource and a VoicePlayer holding one MixTrack. Enabling the
//   manager starts that source when it is not playing.
// - OnDestroy (only the current manager): the player's shared buffer is
//   released after the audio callbacks in flight have finished, then the
//   allocator is disposed; the statics are cleared. Voices still holding
//   pooled windows must be gone by then (the default player is a child and
//   goes with the manager).
// - WatchDspClock (every frame): without a gap handler it does nothing, the
//   last time not updated either; with one, a gap of the audio clock above
//   0.1 s since the last frame is reported to it (while playing, only after
//   frame 100, with a warning in debug builds).
// - Main thread only; the audio thread reads the statics only while the
//   manager lives.

#include <cstdint>

#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Loading/SceneManagement.h"

namespace Game
{

struct DspGapHandlerName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "DspGapHandler";
    static constexpr bool kGeneric = false;
};
// The gap of the audio clock in seconds.
using DspGapHandler = quarn::Delegate<void(double), DspGapHandlerName>;

class AudioToolkitManager final : public OmbraEngine::QuarnBehaviour
{
public:
    // Gaps of the audio clock up to this many seconds are not reported.
    static constexpr double kGapLimit = 0.1;
    // Frames after start-up in which a playing application reports no gap.
    static constexpr std::int32_t kQuietFrames = 100;

    AudioToolkitManager();

    void Awake();
    void SetUp();
    void OnEnable();
    void Start();
    // Watches the audio clock and delivers the file loader's reports.
    void Update();
    void OnDestroy();
    void WatchDspClock();

    static void ResetStartDspTime();
    static quarn::Ref<PooledSampleBuffer> AllocateWindow(std::int32_t n);
    static quarn::Ref<FixedSampleBuffer> AllocateFixedWindow(std::int32_t n, quarn::Ref<quarn::String> name);

    double get_SchedulingLatency() const { return schedulingLatency; }
    void set_SchedulingLatency(double value);
    std::int32_t get_StreamCacheBlocks() const { return streamCacheBlocks; }
    void set_StreamCacheBlocks(std::int32_t value) { streamCacheBlocks = value; }
    std::int32_t get_SettingA() const { return settingA; }
    void set_SettingA(std::int32_t value) { settingA = value; }
    std::int32_t get_SettingB() const { return settingB; }
    void set_SettingB(std::int32_t value) { settingB = value; }
    quarn::Ref<SampleAllocatorSettings> get_AllocatorSettings() const { return allocatorSettings; }
    void set_AllocatorSettings(quarn::Ref<SampleAllocatorSettings> value) { allocatorSettings = value; }
    quarn::Ref<VoicePlayer> get_Player() const { return defaultPlayer; }
    void set_Player(quarn::Ref<VoicePlayer> value) { defaultPlayer = value; }
    double get_LastDspTime() const { return lastDspTime; }

    static quarn::Ref<VoicePlayer> get_DefaultPlayer() { return s_DefaultPlayer; }
    static void set_DefaultPlayer(quarn::Ref<VoicePlayer> value) { s_DefaultPlayer = value; }
    static quarn::Ref<SampleAllocator> get_Allocator() { return s_Allocator; }
    static void set_Allocator(quarn::Ref<SampleAllocator> value) { s_Allocator = value; }
    static quarn::Ref<AudioToolkitManager> get_Instance() { return s_Instance; }
    static quarn::Ref<DspGapHandler> get_GapHandler() { return s_GapHandler; }
    static void set_GapHandler(quarn::Ref<DspGapHandler> value) { s_GapHandler = value; }

    quarn::Ref<SampleAllocatorSettings> allocatorSettings;
    double schedulingLatency = 0.1;
    std::int32_t streamCacheBlocks = 2;
    std::int32_t settingA = 0;
    std::int32_t settingB = 0;
    quarn::Ref<VoicePlayer> defaultPlayer;
    double lastDspTime = 0.0;
    quarn::Ref<OmbraEngine::SceneManagement::SceneManager::SceneLoadedAction> sceneLoadedListener;

    static inline quarn::Ref<VoicePlayer> s_DefaultPlayer;
    static inline quarn::Ref<SampleAllocator> s_Allocator;
    static inline quarn::Ref<AudioToolkitManager> s_Instance;
    static inline quarn::Ref<DspGapHandler> s_GapHandler;

    QUARN_CLASS("Game", AudioToolkitManager, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(allocatorSettings);
        QUARN_FIELD(schedulingLatency);
        QUARN_FIELD(streamCacheBlocks);
        QUARN_FIELD(settingA);
        QUARN_FIELD(settingB);
        QUARN_FIELD(defaultPlayer);
        QUARN_FIELD(lastDspTime, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(sceneLoadedListener, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_STATIC_FIELD(s_DefaultPlayer, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_Allocator, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_Instance, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_GapHandler);
        QUARN_METHOD(Awake);
        QUARN_METHOD(SetUp);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(OnDestroy);
        QUARN_METHOD(WatchDspClock);
        QUARN_METHOD(ResetStartDspTime);
        QUARN_METHOD(AllocateWindow);
        QUARN_METHOD(AllocateFixedWindow);
        QUARN_METHOD(get_SchedulingLatency);
        QUARN_METHOD(set_SchedulingLatency);
        QUARN_METHOD(get_StreamCacheBlocks);
        QUARN_METHOD(set_StreamCacheBlocks);
        QUARN_METHOD(get_Player);
        QUARN_METHOD(set_Player);
        QUARN_METHOD(get_DefaultPlayer);
        QUARN_METHOD(set_DefaultPlayer);
        QUARN_METHOD(get_Allocator);
        QUARN_METHOD(get_Instance);
        QUARN_METHOD(get_GapHandler);
        QUARN_METHOD(set_GapHandler);
    }

private:
    // The scene-loaded notification: nothing to do, the toolkit survives
    // scene loads as it is.
    static void OnSceneLoaded(OmbraEngine::SceneManagement::Scene, OmbraEngine::SceneManagement::LoadSceneMode) {}
};

}  // namespace Game
