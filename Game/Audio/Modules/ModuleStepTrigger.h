#pragma once
// ModuleStepTrigger: the component that ties one SoundModule to a pulse.
// While it plays, every step of the pulse whose entry in the trigger's step
// mask is on triggers the module with the trigger's sample player.
//
// Contract:
// - Play (context): attaches the module to the context (its listeners go
//   on), runs its start-of-playback hook and subscribes to the pulse when it
//   may. Stop undoes it. A second Play without a Stop between, or a Stop
//   without a Play, is refused with the game's assertion and changes nothing.
// - The trigger is subscribed only while it plays, holds a live player and
//   its pulse is live (CanSubscribe). SetPlayer with no player suspends the
//   subscription; a player again resumes it.
// - OnPulse (the pulse's step): a step whose mask entry is off changes
//   nothing; an enabled one triggers the module (when there is one) with the
//   step's info and the time of the last trigger, then stamps the last
//   trigger time with the sound director's audio time. A step outside the
//   mask raises IndexOutOfRangeException.
// - As a sound graph's element: Start (owner) plays with the owner as the
//   module's context, Stop stops, Reset resets the module; SetBank is
//   SetPlayer (the player a step plays through: without one the trigger
//   does not subscribe).
// - Main thread only; the pulse calls it from its own update.

#include "Game/Audio/BankReference.h"
#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/Toolkit/PulseClient.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ModuleStepTrigger final : public PulseClient, public SoundGraphElement
{
public:
    ModuleStepTrigger();

    void Play(quarn::Ref<quarn::Object> context);
    void Stop() override;
    bool CanSubscribe() override;

    void Start(quarn::Ref<quarn::Object> owner) override { Play(owner); }
    void Silence() override {}
    void Reset() override;
    void Update() override {}
    quarn::Ref<OmbraEngine::Object> GetBank() override { return GetPlayer(); }
    void SetBank(quarn::Ref<OmbraEngine::Object> value) override { SetPlayer(value); }

    quarn::Ref<OmbraEngine::Object> GetPlayer() const { return playerHolder->Get(); }
    void SetPlayer(quarn::Ref<OmbraEngine::Object> value);
    quarn::Ref<SoundModule> GetModule() const { return module; }
    void SetModule(quarn::Ref<SoundModule> value) { module = value; }
    double get_LastTriggerTime() const { return lastTriggerTime; }
    bool get_Playing() const { return playing; }

    void OnPulse(quarn::Ref<PulseInfo> info) override;

    quarn::Ref<SoundModule> module;
    quarn::Ref<BankReference> playerHolder;
    double lastTriggerTime = 0.0;
    bool playing = false;

    QUARN_CLASS("Game", ModuleStepTrigger, PulseClient)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(SoundGraphElement);
        QUARN_FIELD(module, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(playerHolder, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(lastTriggerTime, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(playing, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Play);
        QUARN_METHOD(Stop);
        QUARN_METHOD(GetPlayer);
        QUARN_METHOD(SetPlayer);
        QUARN_METHOD(GetModule);
        QUARN_METHOD(SetModule);
        QUARN_METHOD(get_LastTriggerTime);
        QUARN_METHOD(get_Playing);
        QUARN_METHOD(OnPulse);
    }
};

}  // namespace Game
