#pragma once
// EventListenerModule: the base of sound modules that react to game
// happenings. It owns an EventPattern and, while started, is registered with
// the SoundDirector, so every posted event the pattern accepts reaches the
// module's OnModuleEvent.
//
// Life cycle: stopped (ListenerId -1) -> Start -> registered -> Stop ->
// stopped. Starting again while registered only re-runs the start-stop hook
// and updates Active; the pattern is registered once. Stop before any Start
// runs the hook with false and unregisters nothing.
// Main thread only.

#include <cstdint>

#include "Game/Audio/GameEvent.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

// A holder of one engine object reference.
class EngineObjectSlot final : public quarn::Object
{
public:
    quarn::Ref<OmbraEngine::Object> value;

    quarn::Ref<OmbraEngine::Object> Get() { return value; }
    // Stores the reference unless it equals the held one (engine-object
    // equality: a destroyed object equals none); returns whether they were
    // equal.
    bool Set(quarn::Ref<OmbraEngine::Object> reference);

    QUARN_CLASS("Game", EngineObjectSlot, quarn::Object)
    {
        QUARN_FIELD(value, quarn::FieldFlags::Private);
        QUARN_METHOD(Get);
        QUARN_METHOD(Set);
    }
};

class EventListenerModule : public quarn::Object
{
public:
    std::int32_t Active = 0;  // the value of the last Start; 0 after Stop
    quarn::Ref<EngineObjectSlot> Slot;
    EventPattern Filter;
    quarn::Ref<quarn::Object> Sound;
    quarn::Ref<quarn::String> Name;
    float ParamB = 0.0f;
    float ParamA = 0.0f;
    float ParamC = 0.0f;
    std::int32_t ListenerId = -1;  // the director's listener id, -1 when not registered

    EventListenerModule(EventPattern filter, quarn::Ref<quarn::Object> sound, quarn::Ref<quarn::String> name, float a,
                        float b, float c);

    // ---- Virtual operations, in slot order ----
    // The module's reaction to a matching event; empty here.
    virtual void OnModuleEvent(quarn::Ref<GameEvent> /*event*/) {}
    // Told true on every Start and false on every Stop; empty here.
    virtual void OnStartStop(bool /*started*/) {}

    void Start(std::int32_t value);
    void Stop();
    // The director's callback: hands the event to OnModuleEvent.
    void OnEvent(quarn::Ref<GameEvent> event) { OnModuleEvent(event); }
    quarn::Ref<OmbraEngine::Object> GetSlotValue() { return Slot->Get(); }
    bool SetSlotValue(quarn::Ref<OmbraEngine::Object> reference) { return Slot->Set(reference); }

    QUARN_CLASS("Game", EventListenerModule, quarn::Object)
    {
        QUARN_FIELD(Active);
        QUARN_FIELD(Slot);
        QUARN_FIELD(Filter);
        QUARN_FIELD(Sound);
        QUARN_FIELD(Name);
        QUARN_FIELD(ParamB);
        QUARN_FIELD(ParamA);
        QUARN_FIELD(ParamC);
        QUARN_FIELD(ListenerId);
        QUARN_METHOD(OnModuleEvent, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnStartStop, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Start);
        QUARN_METHOD(Stop);
        QUARN_METHOD(OnEvent);
        QUARN_METHOD(GetSlotValue);
        QUARN_METHOD(SetSlotValue);
    }
};

}  // namespace Game
