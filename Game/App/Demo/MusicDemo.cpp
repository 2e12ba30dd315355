#include "Game/App/Demo/MusicDemo.h"

#include <charconv>
#include <string>

#include "Game/Audio/GameEvent.h"
#include "Game/Foundation/RandomSource.h"
#include "ScriptingApi/Audio/AudioListener.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{
namespace
{

// The interface kind the demo's events carry: a selection moved, which the
// chord and the line collect on their steps and no module plays at once (an
// immediate start would follow the frames, not the steps).
constexpr std::int32_t kSelectionMoved = 0x8000;
constexpr std::uint64_t kCueKind = 0x800000000ull;
constexpr std::uint64_t kNotificationKind = 0x2000000ull;

// A double as the shortest text that reads back as the same value, in the
// invariant form.
std::string Text(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void Say(const std::string& line)
{
    OmbraEngine::Debug::Log(quarn::Str("MusicDemo: " + line));
}

std::string Now()
{
    return "dsp " + Text(OmbraEngine::AudioSettings::get_dspTime()) + " frame " +
           std::to_string(OmbraEngine::Time::get_frameCount());
}

}  // namespace

void MusicDemo::Start()
{
    // The application controller's start-up step: the director starts once,
    // told whether the audio clock already runs.
    RandomSource::Reseed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
    quarn::Ref<SoundDirector> director = SoundDirector::GetInstance();
    director->Start(OmbraEngine::AudioSettings::get_dspTime() > 0.0);
    // Without a live clock the library read no graphs and has no bank: there
    // is nothing for the demo's graph to play on.
    if (director->HasLivePulse())
    {
        graph = director->GetLibrary()->LoadGraph(quarn::Str(kGraphResource));
        if (graph)
            graph->Activate(nullptr);
        else
            OmbraEngine::Debug::LogError(quarn::Str(std::string("MusicDemo: no graph ") + kGraphResource));
    }
    quarn::Ref<MusicDemo> self(this);
    stepHandler = StepCallback::FromCallable(
        [self](std::int32_t stepInCycle, std::int32_t step, double time) { self->OnStep(stepInCycle, step, time); });
    director->add_Step(stepHandler);
    clock = quarn::New<GameClock>();
    timeStep = quarn::New<TimeStep>();
    gate = quarn::New<MusicSyncGate>(director);
    Say(std::string("started, ") + (director->HasLivePulse() ? "on the pulses" : "on the director's own clock") + ", " +
        Now());
}

void MusicDemo::OnDestroy()
{
    if (stepHandler)
        SoundDirector::GetInstance()->remove_Step(stepHandler);
    stepHandler = nullptr;
    if (graph)
        graph->Deactivate();
    graph = nullptr;
}

void MusicDemo::Update()
{
    UpdatePause();
    const float delta = OmbraEngine::Time::get_deltaTime();
    // The application controller's frame step.
    SoundDirector::GetInstance()->Update(delta);
    AdvanceGate(delta);
}

void MusicDemo::OnStep(std::int32_t stepInCycle, std::int32_t step, double time)
{
    quarn::Ref<SoundDirector> director = SoundDirector::GetInstance();
    ++stepsAnnounced;
    Say("step " + std::to_string(stepsAnnounced) + " number " + std::to_string(step) + " at " + Text(time) +
        " dspTime " + Text(OmbraEngine::AudioSettings::get_dspTime()) + " director " + Text(director->GetDspTime()) +
        " cycle " + std::to_string(stepInCycle));
    if (stepsAnnounced == 1)
    {
        musicStart = time;
        gate->Reset(MusicSyncGate::kCatchingUp);
    }
    if (stepsAnnounced == cueStep)
    {
        Say("one-shot cue, " + Now());
        director->PostEvent(quarn::New<GameEvent>(kCueKind, director->GetDspTime()));
    }
    if (stepsAnnounced == clipStep && OmbraEngine::Object::op_Implicit(source) &&
        OmbraEngine::Object::op_Implicit(clip))
    {
        Say("clip, " + Now());
        source->PlayOneShot(clip);
    }
    if (stepsAnnounced == chimeStep)
    {
        Say("one-shot notification, " + Now());
        director->PostEvent(quarn::New<GameEvent>(kNotificationKind, director->GetDspTime()));
    }
    if (stepsAnnounced >= eventStep)
        PostInterfaceEvent();
    if (stepsAnnounced == pauseStep && pauseFrames > 0)
        pausePending = true;
}

void MusicDemo::PostInterfaceEvent()
{
    SoundDirector::GetInstance()->PostEvent(
        GameEvent::CreateUiEvent(kSelectionMoved, nullptr, nullptr, -1, false, -1.0f));
}

void MusicDemo::UpdatePause()
{
    if (pausePending)
    {
        pausePending = false;
        pauseLeft = pauseFrames;
        OmbraEngine::AudioListener::set_pause(true);
        Say("pause, " + Now());
        return;
    }
    if (pauseLeft > 0 && --pauseLeft == 0)
    {
        OmbraEngine::AudioListener::set_pause(false);
        Say("resume, " + Now());
    }
}

void MusicDemo::AdvanceGate(float delta)
{
    if (!gate || stepsAnnounced == 0)
        return;
    gate->Advance(clock, timeStep, delta, musicStart);
    const std::int32_t state = gate->GetState();
    if (state != loggedGateState)
    {
        loggedGateState = state;
        Say("gate state " + std::to_string(state) + ", " + Now());
    }
}

}  // namespace Game

QUARN_DEFINE(Game::MusicDemo);
