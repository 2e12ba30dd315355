#pragma once
// FloatPropertyTween: the tween property that drives a public float property
// of any object found by its name (a scene node's "Scale", "X" and "Y"),
// through PropertyAccess. TweenConfig::AddFloatProperty makes it.
//
// Contract (on top of TweenProperty's and the by-name properties' in
// NamedTweenProperties.h):
// - ValidateTarget binds the setter: false (after PropertyAccess's log line
//   naming the property) when the target has no public float property of
//   that name.
// - Prepare reads the current value once: a to-tween runs from it to the
//   configured value, a from-tween from the configured value to it; the
//   change is the configured value itself for a relative to-tween, end -
//   start otherwise.
// - Tick writes ease(time, start, change, duration) through the setter.

#include "Game/UI/Tween/NamedValueAccess.h"
#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class FloatPropertyTween final : public TweenProperty, public INamedTweenProperty
{
public:
    quarn::Ref<quarn::String> propertyName;
    quarn::Ref<ValueSetter<float>> setter;
    float configuredValue = 0.0f;
    float startValue = 0.0f;
    float endValue = 0.0f;
    float change = 0.0f;

    FloatPropertyTween(quarn::Ref<quarn::String> name, float value, bool relative);

    GAME_NAMED_TWEEN_PROPERTY_OPERATIONS();

    QUARN_CLASS("Game", FloatPropertyTween, TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<FloatPropertyTween>(*this); }
};

}  // namespace Game
