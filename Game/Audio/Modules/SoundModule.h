#pragma once
// SoundModule: the base of the generative soundtrack's modules. A module is
// attached to the context it plays in, triggered once per step of its clock
// (a pulse's step: its PulseInfo is the clock node), and plays through the
// sample player it is handed with each step.
//
// This file holds the part of the base the step trigger drives (Attach,
// Detach, SetListening, the start-of-playback hook Reset, Trigger and OnStep);
// the event collection, sample names and value curves come with the modules
// that use them.
//
// Contract:
// - Attach stores the context and switches the module's listeners on;
//   Detach clears the context and switches them off. Those are the only
//   places where a module's listeners come and go.
// - Trigger stores the player, the clock node, the node's step time and the
//   value, then runs OnStep. A null node raises NullReferenceException.
// - Main thread only.

#include "Game/Audio/Toolkit/Pulse.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class SoundModule : public quarn::Object
{
public:
    SoundModule() = default;

    void Attach(quarn::Ref<quarn::Object> newContext);
    void Detach();
    void Trigger(quarn::Ref<OmbraEngine::Object> stepPlayer, quarn::Ref<PulseInfo> node, double value);

    // What a module does on its step (the stored step time and player).
    virtual void OnStep() {}
    // Registers (true) or removes (false) the module's own listeners.
    virtual void SetListening(bool listening) {}
    // At the start of playback.
    virtual void Reset() {}

    quarn::Ref<quarn::Object> get_Context() const { return context; }
    quarn::Ref<OmbraEngine::Object> get_Player() const { return player; }
    quarn::Ref<PulseInfo> get_ClockNode() const { return clockNode; }
    double get_StepTime() const { return stepTime; }
    double get_StepValue() const { return stepValue; }

    quarn::Ref<quarn::Object> context;
    double stepValue = 0.0;
    quarn::Ref<OmbraEngine::Object> player;
    quarn::Ref<PulseInfo> clockNode;
    double stepTime = 0.0;

    QUARN_CLASS("Game", SoundModule, quarn::Object)
    {
        using quarn::MethodFlags;
        QUARN_FIELD(context);
        QUARN_FIELD(stepValue);
        QUARN_FIELD(player);
        QUARN_FIELD(clockNode);
        QUARN_FIELD(stepTime);
        QUARN_METHOD(Attach);
        QUARN_METHOD(Detach);
        QUARN_METHOD(Trigger);
        QUARN_METHOD(OnStep, MethodFlags::Virtual);
        QUARN_METHOD(SetListening, MethodFlags::Virtual);
        QUARN_METHOD(Reset, MethodFlags::Virtual);
        QUARN_METHOD(get_Context);
        QUARN_METHOD(get_Player);
        QUARN_METHOD(get_ClockNode);
        QUARN_METHOD(get_StepTime);
        QUARN_METHOD(get_StepValue);
    }
};

}  // namespace Game
