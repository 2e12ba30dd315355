#include "Game/UI/Tween/FloatPropertyTween.h"

namespace Game
{

using quarn::Ref;

void FloatPropertyTween::QuarnDescribe(quarn::ClassBuilder<FloatPropertyTween>& quarnBuilder)
{
    QUARN_FIELD(propertyName);
    QUARN_FIELD(setter);
    QUARN_FIELD(configuredValue);
    QUARN_FIELD(startValue);
    QUARN_FIELD(endValue);
    QUARN_FIELD(change);
    GAME_NAMED_TWEEN_PROPERTY_REGISTRATION();
}

FloatPropertyTween::FloatPropertyTween(Ref<quarn::String> name, float value, bool relative)
    : TweenProperty(relative), propertyName(name), configuredValue(value)
{
}

bool FloatPropertyTween::ValidateTarget(Ref<quarn::Object> target)
{
    return named_value::BindSetter(setter, target, propertyName);
}

void FloatPropertyTween::Prepare()
{
    named_value::PrepareFromProperty(owner, propertyName, isRelative, configuredValue, startValue, endValue, change);
}

void FloatPropertyTween::Tick(float time)
{
    setter->Invoke(Ease(time, startValue, change));
}

}  // namespace Game

QUARN_DEFINE(Game::FloatPropertyTween);
