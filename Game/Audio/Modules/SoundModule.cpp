#include "Game/Audio/Modules/SoundModule.h"

namespace Game
{

using quarn::Ref;

void SoundModule::Attach(Ref<quarn::Object> newContext)
{
    context = newContext;
    SetListening(true);
}

void SoundModule::Detach()
{
    context = nullptr;
    SetListening(false);
}

void SoundModule::Trigger(Ref<OmbraEngine::Object> stepPlayer, Ref<PulseInfo> node, double value)
{
    player = stepPlayer;
    clockNode = node;
    stepTime = node->GetStepTime();
    stepValue = value;
    OnStep();
}

}  // namespace Game

QUARN_DEFINE(Game::SoundModule);
