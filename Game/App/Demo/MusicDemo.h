#pragma once
// MusicDemo: the sound of the game, end to end, in a scene of its own. It
// drives the sound director as the application controller does (Start once
// at start-up, Update every frame), so the library's pulses play the graphs
// from the director's beats, and it adds what a game would: interface and cue events at fixed steps (the
// mode module's one-shots), one engine audio clip played with
// AudioSource.PlayOneShot, a pause of the listener for a number of frames,
// and a music synchronisation gate opened by the first announced step.
//
// Contract:
// - Every step the director announces is logged as one line: its ordinal
//   in the run (1 for the first announced), the director's step number, its
//   scheduled time, OmbraEngine.AudioSettings::get_dspTime and
//   the director's clock, all at the moment of the announcement. One-shots,
//   the clip, the pause, the resume and each change of the gate's state are
//   logged too. The lines hold only values of the audio clock and the frame
//   count, so two runs on a lockstep output log the same text.
// - Steps (ordinals as logged): at cueStep a cue event (the reference slice's one-shot), at
//   clipStep the clip, at chimeStep a notification event (a second
//   one-shot), and from eventStep on an interface event on every step.
//   Each is posted (or played) in the frame the step is announced.
// - The pause: pauseFrames frames from the first frame after pauseStep was
//   announced (0 frames: no pause). The listener's pause stops the mix and
//   the audio clock; resuming goes on from where both stopped.
// - Start reseeds the shared random source from `seed`. Once the director
//   has started on a live clock, Start reads the demo's own graph (the
//   resource kGraphResource, which only the sound demo's data holds: its
//   chord and line wait for interface events, its one-shots answer the cue
//   and the notification) and activates it; OnDestroy deactivates it. The
//   game's graphs play as they do in a game.
// - The gate is reset when the first step is announced, with that step's
//   time as the music's start, and advanced every frame after.
// - Main thread only.

#include <cstdint>

#include "Game/Audio/MusicSyncGate.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Audio/AudioClip.h"
#include "ScriptingApi/Audio/AudioSource.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class MusicDemo final : public OmbraEngine::QuarnBehaviour
{
public:
    // The resource name of the demo's own graph definition.
    static constexpr const char* kGraphResource = "Audio/Graphs/sounddemo";

    // Stored settings.
    quarn::Ref<OmbraEngine::AudioClip> clip;
    quarn::Ref<OmbraEngine::AudioSource> source;
    std::int32_t cueStep = 3;
    std::int32_t clipStep = 4;
    std::int32_t chimeStep = 5;
    std::int32_t eventStep = 8;
    std::int32_t pauseStep = 10;
    std::int32_t pauseFrames = 30;
    // The shared random source starts from it (the chord's strum, the
    // variants), so that two runs on a lockstep output mix the same samples.
    std::int32_t seed = 224;

    void Start();
    void Update();
    void OnDestroy();

    // The director's step announcement (step in cycle, step number, time).
    void OnStep(std::int32_t stepInCycle, std::int32_t step, double time);

    std::int32_t get_StepsAnnounced() const { return stepsAnnounced; }
    quarn::Ref<SoundGraph> get_Graph() const { return graph; }
    quarn::Ref<MusicSyncGate> get_Gate() const { return gate; }

    QUARN_CLASS("Game", MusicDemo, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(clip);
        QUARN_FIELD(source);
        QUARN_FIELD(cueStep);
        QUARN_FIELD(clipStep);
        QUARN_FIELD(chimeStep);
        QUARN_FIELD(eventStep);
        QUARN_FIELD(pauseStep);
        QUARN_FIELD(pauseFrames);
        QUARN_FIELD(seed);
        QUARN_FIELD(stepHandler, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(gate, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(graph, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(clock, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(timeStep, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(stepsAnnounced, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(musicStart, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(loggedGateState, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(pauseLeft, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(pausePending, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(OnDestroy);
        QUARN_METHOD(OnStep);
    }

private:
    void PostInterfaceEvent();
    void AdvanceGate(float delta);
    void UpdatePause();

    quarn::Ref<StepCallback> stepHandler;
    quarn::Ref<MusicSyncGate> gate;
    quarn::Ref<SoundGraph> graph;
    quarn::Ref<GameClock> clock;
    quarn::Ref<TimeStep> timeStep;
    std::int32_t stepsAnnounced = 0;
    double musicStart = -1.0;
    std::int32_t loggedGateState = -1;
    // Frames of the pause still to hold (0: not paused), and a pause that
    // starts with the next frame.
    std::int32_t pauseLeft = 0;
    bool pausePending = false;
};

}  // namespace Game
