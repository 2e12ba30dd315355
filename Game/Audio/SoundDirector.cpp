/*
 * Carries game events and clock steps to their listeners and lends out handles for playing voices.
 * Static initialisers connect the model's posts to PostEvent, which stores an event and offers it
 * to the listeners at once. Start settles whether a live pulse or the simulated clock gives the
 * time; steps then come from OnPulseStep or, without a live pulse, from AnnounceSteps. Update has
 * to run once a frame after Start: it watches the clock, expires events and takes back finished
 * voices. Events, voices and simulated steps are all measured on the clock that GetDspTime picks.
 */
#include "Game/Audio/SoundDirector.h"

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

namespace
{
// Few module kinds keep voice lists; a fixed table needs no managed memory.
SoundDirector::VoicePruner s_VoicePruners[8] = {};
}  // namespace

using quarn::Ref;

namespace
{
Ref<SoundDirector> s_Instance;
// Stays as it is when the domain reset drops the director, so an id kept from an earlier run
// cannot remove a listener of the new one.
std::int32_t s_NextListenerId = 1;

// The model's stations post through the director from the start.
const bool kSoundHooksInstalled = [] {
    // The posting hooks look the director up when they are called, so installing them during
    // static initialisation makes no director, and after a domain reset they reach the new one by
    // themselves.
    g_SoundHooks.GetDspTime = [] { return SoundDirector::GetInstance()->GetDspTime(); };
    g_SoundHooks.PostStationEvent = [](std::uint64_t kind, Ref<Station> station, std::int32_t value, double time) {
        SoundDirector::GetInstance()->PostEvent(GameEvent::CreateForStation(kind, station, value, time));
    };
    g_SoundHooks.PostPassengerEvent = [](std::uint64_t kind, Ref<Peep> passenger, Ref<Station> station,
                                         Ref<TransitLine> line, double time) {
        Ref<WorldController> world = station ? station->GetWorld() : line->GetWorld();
        SoundDirector::GetInstance()->PostEvent(
            GameEvent::CreateForPassenger(kind, world, passenger, station, nullptr, line, false, time));
    };
    g_SoundHooks.PostVehicleEvent = [](std::uint64_t kind, Ref<Carriage> vehicle, double time) {
        if (Ref<GameEvent> event = GameEvent::CreateForVehicle(kind, vehicle, nullptr, false, time))
            SoundDirector::GetInstance()->PostEvent(event);
    };
    g_SoundHooks.PostTrainEvent = [](std::uint64_t kind, Ref<Carriage> vehicle, Ref<Station> station, bool flag,
                                     double time) {
        if (Ref<GameEvent> event = GameEvent::CreateForVehicle(kind, vehicle, station, flag, time))
            SoundDirector::GetInstance()->PostEvent(event);
    };
    g_SoundHooks.PostTransferEvent = [](std::uint64_t kind, Ref<Peep> passenger, Ref<Station> station,
                                        Ref<Carriage> vehicle, bool flag, double time) {
        Ref<Train> train = vehicle ? vehicle->GetTrain() : nullptr;
        // The world comes from the station, else from the vehicle's train. With no station and a
        // vehicle that is in no train there is no world, and the event is dropped.
        Ref<WorldController> world = station ? station->GetWorld() : train ? train->GetWorld() : nullptr;
        if (world)
            SoundDirector::GetInstance()->PostEvent(
                GameEvent::CreateForPassenger(kind, world, passenger, station, vehicle, nullptr, flag, time));
    };
    g_SoundHooks.PostLinkEvent = [](std::uint64_t kind, Ref<GameClock> clock, Ref<TransitLine> line, double time,
                                    float pan, float volume) {
        SoundDirector::GetInstance()->PostEvent(GameEvent::Create(kind, clock, line, time, pan, volume));
    };
    g_SoundHooks.PostLineEvent = [](std::int32_t code, Ref<TransitLine> line, Ref<Station> station, double time) {
        SoundDirector::GetInstance()->PostEvent(GameEvent::CreateForLine(code, line, station, time));
    };
    // The vehicles' gains join the shared voice player once it exists; until
    // then they keep their values unmixed.
    g_SoundHooks.CreatePanGains = []() -> Ref<quarn::Object> { return quarn::New<DynamicPanGains>(nullptr, false); };
    g_SoundHooks.SetPanGain = [](Ref<quarn::Object> gains, std::int32_t channel, float gain) {
        if (Ref<DynamicPanGains> pan = quarn::As<DynamicPanGains>(gains))
            pan->SetGain(channel, gain);
    };
    g_SoundHooks.ReleasePanGains = [](Ref<quarn::Object> gains) {
        if (Ref<DynamicPanGains> pan = quarn::As<DynamicPanGains>(gains))
            pan->Dispose();
    };
    return true;
}();

// The director is the runtime domain's: a runtime started again in this
// process (a player booted a second time) makes a new one instead of going on
// with the last run's speed, library, pulses, subscribers and listeners.
const bool kDirectorForgottenWithTheDomain = [] {
    quarn::ScriptingRuntimeAddDomainReset([] { s_Instance = nullptr; });
    return true;
}();
}  // namespace

SoundDirector::SoundDirector()
    : timeScale(TimeScale::get_Normal()), eventResults(quarn::New<Events>()), recentEvents(quarn::New<Events>()),
      listeners(quarn::New<quarn::List<EventListenerEntry>>()), activeVoices(quarn::New<Voices>(kVoicePoolCapacity)),
      freeVoices(quarn::New<Voices>(kVoicePoolCapacity))
{
}

Ref<SoundDirector> SoundDirector::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<SoundDirector>();
    return s_Instance;
}

void SoundDirector::add_Step(Ref<StepCallback> callback)
{
    quarn::InterlockedCombine(Step, callback);
}

void SoundDirector::remove_Step(Ref<StepCallback> callback)
{
    quarn::InterlockedRemove(Step, callback);
}

void SoundDirector::Start(bool audioRunning)
{
    // The library goes into its field before anything is loaded, since SoundGraph::Read looks up
    // parent graphs through GetInstance()->GetLibrary(). The test below skips Init when audio is
    // not running.
    library = quarn::New<SoundLibrary>();
    // Without audio, or without a bank for the output rate, there is no step
    // clock to follow: the director keeps its simulated clock for good (the
    // library's pulses run all the same).
    if (!audioRunning || !library->Init())
    {
        leadTime = kSimulatedLeadTime;
        return;
    }
    library->LoadGraphs();
    AttachPulses(library->GetMainPulse(), library->GetSecondPulse());
}

bool SoundDirector::HasLivePulse()
{
    return OmbraEngine::Object::op_Implicit(pulse);
}

double SoundDirector::GetDspTime()
{
    return HasLivePulse() ? OmbraEngine::AudioSettings::get_dspTime() : simulatedTime;
}

void SoundDirector::AttachPulses(Ref<MasterPulse> main, Ref<MasterPulse> second)
{
    pulse = main;
    secondPulse = second;
    if (!HasLivePulse())
    {
        OmbraEngine::Debug::Log(quarn::Str("The sound director has no step clock and keeps its own."));
        pulse = nullptr;
        return;
    }
    // SetTimeScale divides this stored period, not the pulse's current one, so changes do not add
    // up: from 0.8 s, factor 2 gives 0.4 s and a later factor 1 gives 0.8 s again.
    basePeriod = pulse->get_Period();
    SoundDirector* self = this;
    // The handler stays in a field because WatchClock has to hand the same delegate to
    // remove_OnPulse.
    pulseStepHandler = quarn::MakeTargetedDelegate<PulseHandler>(
        Ref<quarn::Object>(this), [self](Ref<PulseInfo> info) { self->OnPulseStep(info); });
    pulse->add_OnPulse(pulseStepHandler);
    pulse->Subscribe(Ref<quarn::Object>(this));
    leadTime = static_cast<float>(AudioOutputInfo::get_SchedulingLatency() * 1.5);
}

void SoundDirector::Update(float deltaTime)
{
    // WatchClock can drop the pulse, so the question is asked again below: in the frame that gives
    // up, the simulated clock already moves on and announces its steps.
    if (HasLivePulse())
        WatchClock();
    if (!HasLivePulse())
    {
        simulatedTime += static_cast<double>(deltaTime);
        AnnounceSteps();
    }
    ExpireEvents();
    for (VoicePruner pruner : s_VoicePruners)
        if (pruner != nullptr)
            pruner();
    ReclaimVoices();
}

void SoundDirector::AddVoicePruner(VoicePruner pruner)
{
    for (VoicePruner& slot : s_VoicePruners)
    {
        // Slots fill from the front and are not emptied, so the first empty slot proves that the
        // function is not yet in the table.
        if (slot == pruner)
            return;
        if (slot == nullptr)
        {
            slot = pruner;
            return;
        }
    }
}

Ref<VoiceHandle> SoundDirector::AcquireVoiceHandle(Ref<SampleBuffer> source)
{
    Ref<VoiceHandle> handle;
    if (freeVoices->Count() == 0)
    {
        handle = quarn::New<VoiceHandle>();
    }
    else
    {
        // Taking the last element spares the list from moving the others. From here until
        // ReclaimVoices the handle is in the active list alone.
        handle = (*freeVoices)[freeVoices->Count() - 1];
        freeVoices->RemoveAt(freeVoices->Count() - 1);
    }
    handle->Start(source, GetDspTime());
    activeVoices->Add(handle);
    return handle;
}

void SoundDirector::ReclaimVoices()
{
    const double now = GetDspTime();
    Voices& active = *activeVoices;
    std::int32_t i = 0;
    while (i < active.Count())
    {
        Ref<VoiceHandle> handle = active[i];
        if (handle->IsFinished(now))
        {
            handle->Release();
            // The next handle moves into position i, so i stays; advancing here would leave that
            // handle unchecked until the next frame.
            active.RemoveAt(i);
            freeVoices->Add(handle);
        }
        else
        {
            ++i;
        }
    }
}

void SoundDirector::WatchClock()
{
    // One changed reading clears the count, so 89 frozen updates, one that moves and 89 more
    // frozen ones still keep the pulse.
    if (lastDspTime != GetDspTime())
    {
        stallFrames = 0;
    }
    else if (++stallFrames >= kStallLimit)
    {
        // The audio clock stopped: the simulated clock takes over from the
        // last time seen, for good. The pulse itself is left as it is.
        pulse->remove_OnPulse(pulseStepHandler);
        // Both registrations have to go. A pulse that started to step again would otherwise reach
        // OnPulseStep, which overwrites the step number and step time that AnnounceSteps now
        // counts on.
        pulse->Unsubscribe(Ref<quarn::Object>(this));
        pulse = nullptr;
        simulatedTime = lastDspTime;
    }
    lastDspTime = GetDspTime();
}

void SoundDirector::OnPulseStep(Ref<PulseInfo> info)
{
    if (!info)
        quarn::Throw<quarn::NullReferenceException>();
    const std::int32_t step = info->GetStep();
    // The bar is counted before it is used, so the first step 0 is announced with bar 1: with 12
    // steps in the cycle its number is 12, and step 5 after it is 17.
    if (step == 0)
        ++barCount;
    if (Ref<StepCallback> subscribers = Step)
    {
        // The steps of the pulse's cycle: its mask's length, read anew.
        const std::int32_t stepsPerCycle = info->GetStepCount();
        subscribers->Invoke(step, barCount * stepsPerCycle + step, info->GetStepTime());
    }
    // The fallback clock goes on from here should the watchdog switch to it.
    stepCount = step;
    nextStepTime = info->GetStepTime() + kStepPeriod / static_cast<double>(timeScale->GetFactor());
}

void SoundDirector::OnPulse(Ref<PulseInfo> info)
{
    if (!info)
        quarn::Throw<quarn::NullReferenceException>();
    PostEvent(GameEvent::Create(kBeatEventKind, nullptr, nullptr, info->GetStepTime(), 0.5f, 1.0f));
}

void SoundDirector::OnStepsChanged(Ref<quarn::Array<bool>>)
{
    OnPulseReset();
}

void SoundDirector::AnnounceSteps()
{
    // Starting from time 0 at factor 1, step 0 is due at 0.833 s and goes out once the clock
    // reaches about 0.733 s. One long frame to 2.5 s announces steps 0, 1 and 2, since step 3 at
    // 3.333 s is still too far off.
    while (simulatedTime >= nextStepTime - kStepAnticipation)
    {
        if (Ref<StepCallback> subscribers = Step)
            subscribers->Invoke(stepCount % kStepsPerCycle, stepCount, nextStepTime);
        // The factor is read anew for each step: a change of speed takes
        // effect from the next step on.
        nextStepTime += kStepPeriod / static_cast<double>(timeScale->GetFactor());
        ++stepCount;
    }
}

void SoundDirector::ExpireEvents()
{
    double oldest = GetDspTime() - kEventLifetime;
    quarn::List<Ref<GameEvent>>& events = *recentEvents;
    std::int32_t expired = 0;
    while (expired < events.Count() && events[expired]->time < oldest)
        ++expired;
    if (expired == 0)
        return;
    // With five events of which the first two are too old, the last three are copied down to
    // positions 0 to 2 and the two spare entries are cut from the end. That costs one move per
    // kept event instead of a shift of the whole list per expired one.
    std::int32_t kept = events.Count() - expired;
    for (std::int32_t i = 0; i < kept; ++i)
        events[i] = events[i + expired];
    while (events.Count() > kept)
        events.RemoveAt(events.Count() - 1);
}

void SoundDirector::PostEvent(Ref<GameEvent> event)
{
    if (!event)
        return;
    // Stored before the callbacks run, so a listener that calls GetEvents already finds the event
    // it is being told about.
    recentEvents->Add(event);
    Ref<quarn::Array<EventListenerEntry>> snapshot = listeners->ToArray();
    for (std::int32_t i = 0; i < snapshot->Length(); ++i)
    {
        // The snapshot keeps the entry and its callback alive even when the callback removes its
        // own listener. IsRegistered is asked right before the call because an earlier callback
        // may have removed this id.
        const EventListenerEntry& entry = (*snapshot)[i];
        if (entry.filter.Matches(event) && IsRegistered(entry.id))
            entry.callback->Invoke(event);
    }
}

bool SoundDirector::IsRegistered(std::int32_t id)
{
    for (const EventListenerEntry& entry : *listeners)
    {
        if (entry.id == id)
            return true;
    }
    return false;
}

std::int32_t SoundDirector::AddEventListener(Ref<GameEventCallback> callback, EventPattern filter)
{
    EventListenerEntry entry;
    entry.id = s_NextListenerId++;
    entry.callback = callback;
    entry.filter = filter;
    listeners->Add(entry);
    return entry.id;
}

void SoundDirector::RemoveEventListener(std::int32_t id)
{
    for (std::int32_t i = 0; i < listeners->Count(); ++i)
    {
        if ((*listeners)[i].id == id)
        {
            listeners->RemoveAt(i);
            return;
        }
    }
}

Ref<SoundDirector::Events> SoundDirector::GetEvents(std::int32_t firstSerial, const EventPattern& pattern,
                                                    Ref<WorldController> world)
{
    eventResults->Clear();
    const Events& events = *recentEvents;
    std::int32_t first = 0;
    // Stops at the first event whose id is high enough, without looking at the ids behind it; this
    // rests on ids rising in the order of posting.
    while (first < events.Count() && events[first]->id < firstSerial)
        ++first;
    for (std::int32_t i = first; i < events.Count(); ++i)
    {
        const Ref<GameEvent>& event = events[i];
        if (!pattern.Matches(event))
            continue;
        Ref<WorldController> own = world ? event->GetWorld() : nullptr;
        if (!world || !own || own == world)
            eventResults->Add(event);
    }
    return eventResults;
}

void SoundDirector::SetTimeScale(Ref<TimeScale> scale)
{
    if (scale == timeScale)
        return;
    timeScale = scale;
    if (HasLivePulse())
        pulse->SetPeriod(basePeriod / static_cast<double>(scale->GetFactor()));
    // The second pulse never runs at double speed.
    Ref<TimeScale> second = scale == TimeScale::get_Fast() ? TimeScale::get_Normal() : scale;
    if (OmbraEngine::Object::op_Implicit(secondPulse))
        secondPulse->SetPeriod(basePeriod / static_cast<double>(second->GetFactor()));
}

Ref<TimeScale> SoundDirector::GetEffectiveTimeScale()
{
    if (!HasLivePulse())
        return timeScale;
    // The inverse of SetTimeScale: a base period of 0.8 s and a current period of 0.4 s give
    // factor 2.
    return TimeScale::FromFactor(static_cast<float>(basePeriod / pulse->get_Period()));
}

double SoundDirector::GetStepPeriod()
{
    if (!HasLivePulse())
        return kStepPeriod / static_cast<double>(timeScale->GetFactor());
    return pulse->get_Period();
}

}  // namespace Game

QUARN_DEFINE(Game::EventListenerEntry);
QUARN_DEFINE(Game::SoundDirector);
