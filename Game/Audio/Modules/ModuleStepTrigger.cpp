/*
 * Drives one module from the steps of a pulse. Play, Stop and SetPlayer change the two conditions
 * held here, playing and a live player, and then ask the pulse client to subscribe or unsubscribe.
 * OnPulse passes enabled steps on to the module.
 */
#include "Game/Audio/Modules/ModuleStepTrigger.h"

#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/DebugLog.h"

namespace Game
{

using OmbraEngine::Object;
using quarn::Ref;

ModuleStepTrigger::ModuleStepTrigger() : playerHolder(quarn::New<BankReference>()) {}

void ModuleStepTrigger::Play(Ref<quarn::Object> context)
{
    if (playing)
    {
        DebugLog::Assert(false, "ModuleStepTrigger.Play: the trigger already plays; Stop it first.");
        return;
    }
    // Set before TrySubscribe because CanSubscribe tests it; the other way round the subscription
    // would be refused.
    playing = true;
    TrySubscribe();
    if (module)
    {
        module->Attach(context);
        module->Reset();
    }
}

void ModuleStepTrigger::Stop()
{
    if (!playing)
    {
        DebugLog::Assert(false, "ModuleStepTrigger.Stop: the trigger does not play.");
        return;
    }
    playing = false;
    Unsubscribe();
    if (module)
        module->Detach();
}

void ModuleStepTrigger::Reset()
{
    if (module)
        module->Reset();
}

bool ModuleStepTrigger::CanSubscribe()
{
    return PulseClient::CanSubscribe() && Object::op_Implicit(GetPlayer()) && playing;
}

void ModuleStepTrigger::SetPlayer(Ref<Object> value)
{
    // Stored first, since both the test below and CanSubscribe read the player back from the
    // holder.
    playerHolder->Set(value);
    if (!Object::op_Implicit(GetPlayer()))
        Unsubscribe();
    else
        TrySubscribe();
}

void ModuleStepTrigger::OnPulse(Ref<PulseInfo> info)
{
    if (!(*steps)[info->step])
        return;
    if (module)
        module->Trigger(GetPlayer(), info, lastTriggerTime);
    lastTriggerTime = SoundDirector::GetInstance()->GetDspTime();
}

}  // namespace Game

QUARN_DEFINE(Game::ModuleStepTrigger);
