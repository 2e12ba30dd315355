#pragma once
// SoundDirector: the one entry through which the game makes itself heard.
// Game code never plays a sound; it posts a GameEvent here, and the director
// keeps every posted event for one second and hands it at once to each
// registered listener whose EventPattern accepts it.
//
// Contract:
// - One director per process, made by the first GetInstance; a plain object,
//   not a scene component. AppMain calls Update once per frame with the
//   frame's delta time.
// - The director runs on its simulated audio clock: GetDspTime starts at 0
//   and advances only through Update. This is the director as it runs
//   without audio; the events, listeners and time scale below work the same
//   whichever clock is in use.
// - PostEvent: a null event is ignored. Listeners are called synchronously,
//   in registration order, before PostEvent returns. The walk is over the
//   listeners registered when the post began: one added by a callback is
//   first offered the next event, and one removed by a callback is not
//   called any more, even for this event.
// - Listener ids come from a process-wide counter starting at 1 and are never
//   reused; removing an id that is not registered changes nothing.
// - Update expires the leading events older than one second on the clock.
// Main thread only.

#include <cstdint>

#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundLibrary.h"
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

class SoundDirector final : public quarn::Object
{
public:
    // How long a posted event stays among the recent events, seconds.
    static constexpr double kEventLifetime = 1.0;

    // The banks, pulses and graphs; null until the director starts.
    quarn::Ref<SoundLibrary> library;
    quarn::Ref<TimeScale> timeScale;
    quarn::Ref<quarn::List<quarn::Ref<GameEvent>>> recentEvents;
    double simulatedTime = 0.0;
    quarn::Ref<quarn::List<EventListenerEntry>> listeners;

    SoundDirector();

    static quarn::Ref<SoundDirector> GetInstance();

    // Advances the simulated clock by deltaTime and expires old events.
    void Update(float deltaTime);
    void PostEvent(quarn::Ref<GameEvent> event);
    std::int32_t AddEventListener(quarn::Ref<GameEventCallback> callback, EventPattern filter);
    void RemoveEventListener(std::int32_t id);
    double GetDspTime() { return simulatedTime; }
    quarn::Ref<TimeScale> GetTimeScale() { return timeScale; }
    // Stores the setting when it is not the stored one.
    void SetTimeScale(quarn::Ref<TimeScale> scale);
    quarn::Ref<SoundLibrary> GetLibrary() { return library; }

    QUARN_CLASS("Game", SoundDirector, quarn::Object)
    {
        QUARN_FIELD(library, quarn::FieldFlags::Private);
        QUARN_FIELD(timeScale, quarn::FieldFlags::Private);
        QUARN_FIELD(recentEvents, quarn::FieldFlags::Private);
        QUARN_FIELD(simulatedTime, quarn::FieldFlags::Private);
        QUARN_FIELD(listeners, quarn::FieldFlags::Private);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD(Update);
        QUARN_METHOD(PostEvent);
        QUARN_METHOD(AddEventListener);
        QUARN_METHOD(RemoveEventListener);
        QUARN_METHOD(GetDspTime);
        QUARN_METHOD(GetTimeScale);
        QUARN_METHOD(SetTimeScale);
        QUARN_METHOD(GetLibrary);
    }

private:
    bool IsRegistered(std::int32_t id);
    void ExpireEvents();
};

}  // namespace Game
