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
// - Carry moves the values of a property under way (see below).
// The body is NamedValueTweenProperty's.

#include "Game/UI/Tween/NamedValueAccess.h"
#include "Game/UI/Tween/NamedValueTweenProperty.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// Its value fields are named after the value (configuredValue, startValue,
// endValue), as its managed metadata names them.
struct FloatPropertyFields
{
    quarn::Ref<quarn::String> propertyName;
    quarn::Ref<ValueSetter<float>> setter;
    float configuredValue = 0.0f;
    float startValue = 0.0f;
    float endValue = 0.0f;
    float change = 0.0f;

    float& Configured() { return configuredValue; }
    float& Start() { return startValue; }
    float& End() { return endValue; }
    float& Change() { return change; }

    template <class QuarnSelf>
    static void DescribeFields(quarn::ClassBuilder<QuarnSelf>& quarnBuilder)
    {
        QUARN_FIELD(propertyName);
        QUARN_FIELD(setter);
        QUARN_FIELD(configuredValue);
        QUARN_FIELD(startValue);
        QUARN_FIELD(endValue);
        QUARN_FIELD(change);
    }
};

class FloatPropertyTween final : public NamedValueTweenProperty<FloatPropertyTween, float, FloatPropertyFields>
{
public:
    using NamedValueTweenProperty::NamedValueTweenProperty;

    float Interpolate(float time, float start, float change) { return Ease(time, start, change); }

    // The values it runs between carried to new places (the layout under
    // its target changed): its start through `start`, its end through
    // `end`, the time into it kept, so a move under way goes on to its new
    // end. Before its tween begins only the configured value is carried (the
    // other end is read from the target when it begins). Of a relative property
    // only the start moves: its change is its own.
    template <typename Start, typename End>
    void Carry(Start start, End end)
    {
        const bool begun = owner && owner->didBegin;
        const bool isFrom = owner && owner->isFrom;
        // A relative from-tween runs as an absolute one.
        if (isRelative && !isFrom)
        {
            if (begun)
                startValue = start(startValue);
            return;
        }
        configuredValue = isFrom ? start(configuredValue) : end(configuredValue);
        if (!begun)
            return;
        startValue = start(startValue);
        endValue = end(endValue);
        change = endValue - startValue;
    }

    QUARN_CLASS("Game", FloatPropertyTween, TweenProperty);
};

}  // namespace Game
