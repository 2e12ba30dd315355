/*
 * Repeats one sample at a regular spacing of steps once an event has armed the module. OnStep
 * collects the event and checks the wait and pause conditions, then Play tests the step number
 * against the interval table. The director's listeners only change `paused` and `countedEvents`,
 * which OnStep reads on a later step.
 */
#include "Game/Audio/Modules/IntervalSampleModule.h"

#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Foundation/TimeStep.h"

namespace Game
{

using quarn::Ref;

IntervalSampleModule::IntervalSampleModule(const EventPattern& pattern, Ref<Names> samples, float level)
    : SoundModule(pattern, samples, level), listenerIds(quarn::New<quarn::List<std::int32_t>>()),
      normalIntervals(DefaultIntervals()), otherIntervals(DefaultIntervals())
{
}

Ref<IntervalSampleModule::Intervals> IntervalSampleModule::DefaultIntervals()
{
    return Intervals::From({kDefaultInterval});
}

// Disarms the module and restarts the wait count; `paused` is left alone, since the pause events
// govern it.
void IntervalSampleModule::Reset()
{
    countedEvents = 0;
    events->Clear();
}

void IntervalSampleModule::OnStep()
{
    // Collecting comes before the wait and pause tests, so an event can arm the module while it is
    // still silent.
    if (events->Count() == 0)
        CollectEvents(1);
    if (mode && mode->ToUtf8() == SoundNames::Music::kIntervalWaitMode && countedEvents < threshold)
        return;
    if (events->Count() > 0 && !paused)
        Play();
}

// With a sectionCounter of 4 and a table of 3 entries, entry 1 is used; if it holds 12, steps 0,
// 12 and 24 play and step 25 does not.
void IntervalSampleModule::Play()
{
    const bool normal = SoundDirector::GetInstance()->GetEffectiveTimeScale() == TimeScale::get_Normal();
    const Ref<Intervals>& table = normal ? normalIntervals : otherIntervals;
    // A table set empty counts as the default one.
    const std::int32_t interval = table->Length() == 0 ? kDefaultInterval : (*table)[sectionCounter % table->Length()];
    // An interval of 0 takes the step number itself as the remainder.
    const std::int32_t remainder = interval == 0 ? stepIndex : stepIndex % interval;
    if (remainder != 0)
        return;
    Ref<Names> samples = GetSamples();
    if (!samples || samples->Length() == 0)
        return;
    ModuleVoices::Get()->PlayNamed((*samples)[0], 0.5f, stepTime, volume, 1.0f);
}

void IntervalSampleModule::SetListening(bool listening)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    if (!listening)
    {
        RemoveModuleListeners(*listenerIds);
        return;
    }
    EventPattern pause;
    pause.Init(kPauseKind);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &IntervalSampleModule::OnPauseEvent), pause));
    EventPattern count;
    count.Init(kCountKind);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &IntervalSampleModule::OnCountEvent), count));
}

// The same event kind sets and lifts the pause, depending on its flag.
void IntervalSampleModule::OnPauseEvent(Ref<GameEvent> event)
{
    paused = event->get_UiFlag();
}

void IntervalSampleModule::OnCountEvent(Ref<GameEvent>)
{
    ++countedEvents;
}

}  // namespace Game

QUARN_DEFINE(Game::IntervalSampleModule);
