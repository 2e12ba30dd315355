/*
 * Animates one float property, found by name, on a target object. ValidateTarget has to succeed
 * first because it looks up the setter that Tick calls; Prepare then settles the range, and Tick
 * passes each eased value to that setter.
 */
#include "Game/Scene2D/FloatPropertyTween.h"

namespace Game
{

using quarn::Ref;

void FloatPropertyTween::QuarnDescribe(quarn::ClassBuilder<FloatPropertyTween>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_IMPLEMENTS(INamedTweenProperty);
    QUARN_FIELD(propertyName);
    QUARN_FIELD(setter);
    QUARN_FIELD(configuredValue);
    QUARN_FIELD(startValue);
    QUARN_FIELD(endValue);
    QUARN_FIELD(change);
    QUARN_METHOD(GetPropertyName);
    QUARN_METHOD(SetPropertyName);
    QUARN_METHOD(ValidateTarget, MethodFlags::Virtual);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

FloatPropertyTween::FloatPropertyTween(Ref<quarn::String> name, float value, bool relative)
    : TweenProperty(relative), propertyName(name), configuredValue(value)
{
}

bool FloatPropertyTween::ValidateTarget(Ref<quarn::Object> target)
{
    // The lookup result is kept as well as tested, so Tick needs no search by name.
    setter = named_value::SetterFor<float>(target, propertyName);
    return bool(setter);
}

void FloatPropertyTween::Prepare()
{
    // Read at Prepare, not at construction, so changes made to the property in between count.
    const float current = named_value::ReadCurrent<float>(owner, propertyName);
    named_value::Prepare(owner, isRelative, configuredValue, current, startValue, endValue, change);
}

void FloatPropertyTween::Tick(float time)
{
    setter->Invoke(Ease(time, startValue, change));
}

}  // namespace Game
