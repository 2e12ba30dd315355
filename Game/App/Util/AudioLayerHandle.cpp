/*
 * Switches one music layer's flag and hands the fade to the overridable Deactivate only on a
 * change from on to off.
 */
#include "Game/App/Util/AudioLayerHandle.h"

namespace Game
{

void AudioLayerHandle::QuarnDescribe(quarn::ClassBuilder<AudioLayerHandle>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(id, FieldFlags::Private);
    QUARN_FIELD(active, FieldFlags::Private);
    QUARN_METHOD(GetId);
    QUARN_METHOD(IsActive);
    QUARN_METHOD(SetActive);
    QUARN_METHOD(Deactivate, quarn::MethodFlags::Virtual);
}

void AudioLayerHandle::SetActive(bool value, float fade)
{
    if (value == active)
        return;
    // Runs before the store, so an override still reads active as true.
    if (!value)
        Deactivate(fade);
    active = value;
}

}  // namespace Game

QUARN_DEFINE(Game::AudioLayerHandle);
