/*
 * Turns one call into a running tween by building a config with a single property and handing it
 * to TweenManager. The To and From forms build their configs alike and differ only in the manager
 * call that receives them. Nothing is kept here between calls, so a caller that wants to stop or
 * replace the motion has to hold on to the returned tween.
 */
#include "Game/UI/Tween/TweenShortcuts.h"

#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using OmbraEngine::Vector3;
using quarn::Ref;

namespace
{

// Each call gets a config of its own, because the Add methods put their property on it; a shared
// config would carry one shortcut's property into the next tween.
Ref<TweenConfig> Config()
{
    return quarn::New<TweenConfig>();
}

}  // namespace

void TweenShortcuts::QuarnDescribe(quarn::ClassBuilder<TweenShortcuts>& quarnBuilder)
{
    using VectorForm = Ref<Tween> (*)(Target, bool, float, Vector3);
    using UniformForm = Ref<Tween> (*)(Target, bool, float, float);
    QUARN_METHOD(EulerAnglesTo);
    QUARN_METHOD(PositionTo);
    QUARN_METHOD(LocalPositionTo);
    // The cast picks one overload, since the address of an overloaded function is ambiguous by
    // itself. Both forms are registered under one name and differ only in their last parameter, a
    // vector or a float.
    QUARN_METHOD_AS("ScaleTo", static_cast<VectorForm>(&TweenShortcuts::ScaleTo));
    QUARN_METHOD_AS("ScaleTo", static_cast<UniformForm>(&TweenShortcuts::ScaleTo));
    QUARN_METHOD(Shake);
    QUARN_METHOD(MaterialColorTo);
    QUARN_METHOD(EulerAnglesFrom);
    QUARN_METHOD(PositionFrom);
    QUARN_METHOD(LocalPositionFrom);
    QUARN_METHOD_AS("ScaleFrom", static_cast<VectorForm>(&TweenShortcuts::ScaleFrom));
    QUARN_METHOD_AS("ScaleFrom", static_cast<UniformForm>(&TweenShortcuts::ScaleFrom));
    QUARN_METHOD(MaterialColorFrom);
}

Ref<Tween> TweenShortcuts::EulerAnglesTo(Target target, bool relative, float duration, Vector3 angles)
{
    // The Add call returns the config it was made on, so its result can go straight in as the
    // manager's last argument.
    return TweenManager::To(target, duration, Config()->AddEulerAngles(relative, angles));
}

Ref<Tween> TweenShortcuts::PositionTo(Target target, bool relative, float duration, Vector3 position)
{
    return TweenManager::To(target, duration, Config()->AddPosition(relative, position));
}

Ref<Tween> TweenShortcuts::LocalPositionTo(Target target, bool relative, float duration, Vector3 position)
{
    return TweenManager::To(target, duration, Config()->AddLocalPosition(relative, position));
}

Ref<Tween> TweenShortcuts::ScaleTo(Target target, bool relative, float duration, Vector3 scale)
{
    return TweenManager::To(target, duration, Config()->AddScale(relative, scale));
}

Ref<Tween> TweenShortcuts::ScaleTo(Target target, bool relative, float duration, float scale)
{
    // The float is passed on as it is, which selects the float overload of AddScale; a last
    // argument of 2.0f lands here, a Vector3 in the form above.
    return TweenManager::To(target, duration, Config()->AddScale(relative, scale));
}

Ref<Tween> TweenShortcuts::Shake(Target target, std::int32_t channels, std::int32_t frameInterval, bool local,
                                 float duration, Vector3 amount)
{
    // There is no relative argument to pass on, unlike in the position, angle and scale forms, and
    // Shake has no From counterpart.
    return TweenManager::To(target, duration, Config()->AddShake(channels, frameInterval, local, amount));
}

Ref<Tween> TweenShortcuts::MaterialColorTo(Target target, Ref<quarn::String> name, float duration,
                                           OmbraEngine::Color colour)
{
    // The literal false fills the relative argument, so the colour given is the one the material
    // ends on, not an offset to its present colour.
    return TweenManager::To(target, duration, Config()->AddMaterialColor(name, false, colour));
}

Ref<Tween> TweenShortcuts::EulerAnglesFrom(Target target, bool relative, float duration, Vector3 angles)
{
    // The property is the same as in EulerAnglesTo; going through From makes the angles the side
    // the motion departs from.
    return TweenManager::From(target, duration, Config()->AddEulerAngles(relative, angles));
}

Ref<Tween> TweenShortcuts::PositionFrom(Target target, bool relative, float duration, Vector3 position)
{
    // The relative flag acts differently here than in PositionTo: for a property built on
    // Vector3TweenProperty, a from-tween's change is endValue - startValue even when the property
    // is relative.
    return TweenManager::From(target, duration, Config()->AddPosition(relative, position));
}

Ref<Tween> TweenShortcuts::LocalPositionFrom(Target target, bool relative, float duration, Vector3 position)
{
    return TweenManager::From(target, duration, Config()->AddLocalPosition(relative, position));
}

Ref<Tween> TweenShortcuts::ScaleFrom(Target target, bool relative, float duration, Vector3 scale)
{
    return TweenManager::From(target, duration, Config()->AddScale(relative, scale));
}

Ref<Tween> TweenShortcuts::ScaleFrom(Target target, bool relative, float duration, float scale)
{
    return TweenManager::From(target, duration, Config()->AddScale(relative, scale));
}

Ref<Tween> TweenShortcuts::MaterialColorFrom(Target target, Ref<quarn::String> name, float duration,
                                             OmbraEngine::Color colour)
{
    // The colour is again absolute, here as the starting side of the motion.
    return TweenManager::From(target, duration, Config()->AddMaterialColor(name, false, colour));
}

}  // namespace Game

QUARN_DEFINE(Game::TweenShortcuts);
