#pragma once
// SoundDirector: the one entry through which the game makes itself heard.
// Game code never plays a sound; it posts a GameEvent here, and the director
// keeps every posted event for one second and hands it at once to each
// registered listener whose EventPattern accepts it.
//
// Contract:
// - One director per runtime domain, made by the first GetInstance and
//   forgotten when the domain goes (a player booted again in the same
//   process starts with a new one); a plain object, not a scene component. AppMain calls Start once during its start-up and
//   Update once per frame with the frame's delta time.
// - The clock: GetDspTime is the engine's DSP time while the director
//   follows a live main pulse, else the simulated clock, which starts at 0
//   and advances only through Update. A start without audio, or one whose
//   library cannot open its bank for the output rate, keeps the simulated
//   clock for good and sets the lead time to 0.15 s. A start whose bank
//   opened reads the graph definitions and follows the library's pulses
//   (AttachPulses).
// - Following the pulses (AttachPulses): steps come from the main pulse's
//   every-step handler (OnPulseStep: a bar counted on step 0, subscribers
//   told (step, bar count x steps per cycle + step, step time), and the
//   fallback clock set to go on from that step), and each active step posts
//   a beat event of kind kBeatEventKind (OnPulse). The lead time is the
//   toolkit's latency x 1.5 in single precision.
// - The watchdog: while following a pulse, the 90th consecutive Update whose
//   DSP time equals the last one seen detaches the director from the pulse
//   for good; the simulated clock goes on from that last DSP time.
// - Speed: SetTimeScale asks the main pulse for the base period / factor and
//   the second pulse for the same, except that the fast setting asks the
//   second pulse for the normal period. GetEffectiveTimeScale is the setting
//   the main pulse's current period stands for, so it lags a change until
//   the pulse applied it at its next step.
// - The step grid: a step every 0.8333333333333334 s divided by the current
//   time scale's factor, in cycles of kStepsPerCycle. Update announces each
//   step to the Step subscribers once the clock is within 0.1 s of it (so a
//   long frame announces several), with the step in its cycle, the step
//   number and the step's scheduled time.
// - PostEvent: a null event is ignored. Listeners are called synchronously,
//   in registration order, before PostEvent returns. The walk is over the
//   listeners registered when the post began: one added by a callback is
//   first offered the next event, and one removed by a callback is not
//   called any more, even for this event.
// - Listener ids come from a process-wide counter starting at 1 and are never
//   reused; removing an id that is not registered changes nothing.
// - Update expires the leading events older than one second on the clock;
//   an old event queued behind a younger one waits until that one expires.
// - GetEvents returns the director's own result list, overwritten by the
//   next call.
// - Voice handles: AcquireVoiceHandle takes the handle released last from
//   the free pool (a new one when the pool is empty), starts it for the
//   sample on the director's clock and lists it as active. Each Update
//   releases every active handle that is finished (VoiceHandle::IsFinished
//   on the director's clock) back to the free pool, keeping the order of the
//   others. Both pools start with room for kVoicePoolCapacity handles.
// Main thread only; Step subscribers are added and removed with the
// compare-and-swap of the delegate fields.

#include <cstdint>

#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/VoiceHandle.h"
#include "Game/Foundation/TimeStep.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

struct GameEventCallbackName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "GameEventCallback";
    static constexpr bool kGeneric = false;
};
using GameEventCallback = quarn::Delegate<void(quarn::Ref<GameEvent>), GameEventCallbackName>;

struct StepCallbackName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "StepCallback";
    static constexpr bool kGeneric = false;
};
// (step in cycle, step number, step time on the director's clock)
using StepCallback = quarn::Delegate<void(std::int32_t, std::int32_t, double), StepCallbackName>;

class WorldController;

// One registered listener, copied into and out of the director's list.
struct EventListenerEntry
{
    std::int32_t id = 0;
    quarn::Ref<GameEventCallback> callback;
    EventPattern filter;

    bool operator==(const EventListenerEntry&) const = default;

    QUARN_STRUCT("Game", EventListenerEntry)
    {
        QUARN_FIELD(id);
        QUARN_FIELD(callback);
        QUARN_FIELD(filter);
    }
};

class SoundDirector final : public quarn::Object, public PulseListener
{
public:
    // The beat event's kind: bit 32 alone.
    static constexpr std::uint64_t kBeatEventKind = std::uint64_t(1) << 32;
    // Consecutive updates with a frozen DSP clock before the director gives
    // up on the pulse.
    static constexpr std::int32_t kStallLimit = 90;
    // How long a posted event stays among the recent events, seconds.
    static constexpr double kEventLifetime = 1.0;
    // The step grid at factor 1.0, and its cycle.
    static constexpr double kStepPeriod = 0.8333333333333334;
    static constexpr std::int32_t kStepsPerCycle = 12;
    // How early a step is announced: 0.1 in single precision, widened.
    static constexpr double kStepAnticipation = static_cast<double>(0.1f);
    // The lead time while the director runs on its simulated clock.
    static constexpr float kSimulatedLeadTime = 0.15f;
    static constexpr std::int32_t kVoicePoolCapacity = 200;

    using Events = quarn::List<quarn::Ref<GameEvent>>;
    using Voices = quarn::List<quarn::Ref<VoiceHandle>>;

    // The banks, pulses and graphs; null until the director starts.
    quarn::Ref<SoundLibrary> library;
    // The main and second step clocks; pulse is null without audio and after
    // the watchdog gave up on it.
    quarn::Ref<MasterPulse> pulse;
    quarn::Ref<MasterPulse> secondPulse;
    // The main pulse's period when the director attached to it.
    double basePeriod = 0.0;
    std::int32_t barCount = 0;
    quarn::Ref<TimeScale> timeScale;
    quarn::Ref<Events> eventResults;
    quarn::Ref<Events> recentEvents;
    float leadTime = 0.0f;
    double lastDspTime = 0.0;
    std::int32_t stallFrames = 0;
    double nextStepTime = kStepPeriod;
    double simulatedTime = 0.0;
    std::int32_t stepCount = 0;
    quarn::Ref<StepCallback> Step;
    quarn::Ref<quarn::List<EventListenerEntry>> listeners;
    // The handler OnPulseStep is added to the main pulse with.
    quarn::Ref<PulseHandler> pulseStepHandler;
    // Handles lent to sound modules, and released ones waiting for reuse.
    quarn::Ref<Voices> activeVoices;
    quarn::Ref<Voices> freeVoices;

    SoundDirector();

    static quarn::Ref<SoundDirector> GetInstance();

    void add_Step(quarn::Ref<StepCallback> callback);
    void remove_Step(quarn::Ref<StepCallback> callback);
    // One-time start-up: makes the library; audioRunning says whether the
    // engine's DSP clock already runs.
    void Start(bool audioRunning);
    // Advances the simulated clock by deltaTime, announces the steps it
    // reached and expires old events.
    void Update(float deltaTime);
    void PostEvent(quarn::Ref<GameEvent> event);
    std::int32_t AddEventListener(quarn::Ref<GameEventCallback> callback, EventPattern filter);
    void RemoveEventListener(std::int32_t id);
    float GetLeadTime() { return leadTime; }
    // The recent events from the first whose serial is at least firstSerial
    // that match the pattern and belong to the world (or to no world; a null
    // world takes every one).
    quarn::Ref<Events> GetEvents(std::int32_t firstSerial, const EventPattern& pattern,
                                 quarn::Ref<WorldController> world);
    double GetDspTime();
    quarn::Ref<TimeScale> GetTimeScale() { return timeScale; }
    // Stores a setting that is not the stored one and asks the pulses for
    // its period; without them the next step's period follows it.
    void SetTimeScale(quarn::Ref<TimeScale> scale);
    // The speed the step grid runs at.
    quarn::Ref<TimeScale> GetEffectiveTimeScale();
    double GetStepPeriod();
    quarn::Ref<SoundLibrary> GetLibrary() { return library; }
    // Follows the two pulses from now on; without a live main pulse this logs
    // and changes nothing.
    void AttachPulses(quarn::Ref<MasterPulse> main, quarn::Ref<MasterPulse> second);
    // The main pulse's active steps, and its second notification (nothing).
    void OnPulse(quarn::Ref<PulseInfo> info) override;
    void OnStepsChanged(quarn::Ref<quarn::Array<bool>> steps) override;
    void OnPulseReset() {}
    // The main pulse's every step.
    void OnPulseStep(quarn::Ref<PulseInfo> info);
    bool HasLivePulse();
    quarn::Ref<VoiceHandle> AcquireVoiceHandle(quarn::Ref<SampleBuffer> source);
    // A function each Update calls before it reclaims finished voices, so
    // that the modules that keep lists of their voices drop the finished
    // ones before their handles go back to the pool. Installed once by the
    // modules' own code; the same function twice is kept once.
    using VoicePruner = void (*)();
    static void AddVoicePruner(VoicePruner pruner);
    quarn::Ref<Voices> GetActiveVoices() { return activeVoices; }
    quarn::Ref<Voices> GetFreeVoices() { return freeVoices; }

    QUARN_CLASS("Game", SoundDirector, quarn::Object)
    {
        QUARN_IMPLEMENTS(PulseListener);
        QUARN_FIELD(library, quarn::FieldFlags::Private);
        QUARN_FIELD(pulse, quarn::FieldFlags::Private);
        QUARN_FIELD(secondPulse, quarn::FieldFlags::Private);
        QUARN_FIELD(basePeriod, quarn::FieldFlags::Private);
        QUARN_FIELD(barCount, quarn::FieldFlags::Private);
        QUARN_FIELD(timeScale, quarn::FieldFlags::Private);
        QUARN_FIELD(eventResults, quarn::FieldFlags::Private);
        QUARN_FIELD(recentEvents, quarn::FieldFlags::Private);
        QUARN_FIELD(leadTime, quarn::FieldFlags::Private);
        QUARN_FIELD(lastDspTime, quarn::FieldFlags::Private);
        QUARN_FIELD(stallFrames, quarn::FieldFlags::Private);
        QUARN_FIELD(nextStepTime, quarn::FieldFlags::Private);
        QUARN_FIELD(simulatedTime, quarn::FieldFlags::Private);
        QUARN_FIELD(stepCount, quarn::FieldFlags::Private);
        QUARN_FIELD(Step, quarn::FieldFlags::Private);
        QUARN_FIELD(listeners, quarn::FieldFlags::Private);
        QUARN_FIELD(pulseStepHandler, quarn::FieldFlags::Private);
        QUARN_FIELD(activeVoices, quarn::FieldFlags::Private);
        QUARN_FIELD(freeVoices, quarn::FieldFlags::Private);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD(add_Step);
        QUARN_METHOD(remove_Step);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(PostEvent);
        QUARN_METHOD(AddEventListener);
        QUARN_METHOD(RemoveEventListener);
        QUARN_METHOD(GetLeadTime);
        QUARN_METHOD(GetDspTime);
        QUARN_METHOD(GetTimeScale);
        QUARN_METHOD(SetTimeScale);
        QUARN_METHOD(GetEffectiveTimeScale);
        QUARN_METHOD(GetStepPeriod);
        QUARN_METHOD(GetLibrary);
        QUARN_METHOD(AttachPulses);
        QUARN_METHOD(OnPulse);
        QUARN_METHOD(OnStepsChanged);
        QUARN_METHOD(OnPulseReset);
        QUARN_METHOD(OnPulseStep);
        QUARN_METHOD(HasLivePulse);
        QUARN_METHOD(AcquireVoiceHandle);
    }

private:
    bool IsRegistered(std::int32_t id);
    void AnnounceSteps();
    void WatchClock();
    void ExpireEvents();
    void ReclaimVoices();
};

}  // namespace Game
