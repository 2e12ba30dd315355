/*
 * Ties a module's registration with the sound director to its Start and Stop calls. ListenerId
 * doubles as the registered flag, so repeated calls neither register twice nor remove twice.
 */
#include "Game/UI/Screens/EventListenerModule.h"

#include "Game/Audio/SoundDirector.h"

namespace Game
{

using quarn::Ref;

bool EngineObjectSlot::Set(Ref<OmbraEngine::Object> reference)
{
    bool equal = OmbraEngine::Object::op_Equality(value, reference);
    if (!equal)
        value = reference;
    // True means nothing was stored.
    return equal;
}

EventListenerModule::EventListenerModule(EventPattern filter, Ref<quarn::Object> sound, Ref<quarn::String> name,
                                         float a, float b, float c)
    : Slot(quarn::New<EngineObjectSlot>()), Filter(filter), Sound(sound), Name(name), ParamB(b), ParamA(a), ParamC(c)
{
}

void EventListenerModule::Start(std::int32_t value)
{
    if (ListenerId == -1)
    {
        Ref<EventListenerModule> self(this);
        Ref<GameEventCallback> callback = quarn::MakeTargetedDelegate<GameEventCallback>(
            self, [self](Ref<GameEvent> event) { self->OnEvent(event); });
        ListenerId = SoundDirector::GetInstance()->AddEventListener(callback, Filter);
    }
    // The hook runs once the listener is registered but before Active changes, so an override
    // still sees the previous value.
    OnStartStop(true);
    Active = value;
}

void EventListenerModule::Stop()
{
    // Here Active is cleared first, and the hook runs while the listener is still registered.
    Active = 0;
    OnStartStop(false);
    if (ListenerId != -1)
    {
        SoundDirector::GetInstance()->RemoveEventListener(ListenerId);
        ListenerId = -1;
    }
}

}  // namespace Game

QUARN_DEFINE(Game::EngineObjectSlot);
QUARN_DEFINE(Game::EventListenerModule);
