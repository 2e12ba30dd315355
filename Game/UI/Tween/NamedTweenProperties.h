#pragma once
// The by-name tween properties: each drives one public property of any
// target object, found by its name through PropertyAccess (the property is
// the target class's registered get_<name> and set_<name> methods).
//
//   config->AddIntProperty(quarn::Str("Alpha"), 255, false);   // NamedIntTweenProperty
//
// Contract (on top of TweenProperty's):
// - ValidateTarget binds the setter; a target without a public property of
//   that name and type gets PropertyAccess's log line and false, so the tween
//   drops the property with its own line. Nothing is thrown for it.
// - Prepare reads the current value once through a getter (the axis
//   properties keep theirs and read the other two components every frame);
//   a to-tween runs from the current value to the configured one, a
//   from-tween the other way; the change rule is NamedValueAccess.h's.
// - Tick writes once through the setter: start + change × the eased fraction
//   (never clamped: back and elastic eases overshoot). The integer property
//   eases the value itself and rounds it, halves to the even neighbour.
// - A path property moves along its TweenPath (reversed for a from-tween,
//   which starts at the path's end point); when relative, the path's points
//   are added to the value read at Prepare.
// - Two by-name properties are equal when their names are, whatever their
//   classes: a tween drives each name once.
// The int, Vector2 and Vector4 properties are NamedValueTweenProperty's
// body over their interpolation; the Vector3 ones keep their values in
// Vector3TweenProperty, the path one in its path, so they are written out.

#include <cstdint>

#include "Game/Foundation/TweenMath.h"
#include "Game/UI/Tween/NamedValueAccess.h"
#include "Game/UI/Tween/NamedValueTweenProperty.h"
#include "Game/UI/Tween/TweenPath.h"
#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

// The integer property eases the value itself and rounds it (halves to the
// even neighbour).
class NamedIntTweenProperty final : public NamedValueTweenProperty<NamedIntTweenProperty, std::int32_t>
{
public:
    using NamedValueTweenProperty::NamedValueTweenProperty;

    std::int32_t Interpolate(float time, std::int32_t start, std::int32_t change)
    {
        return OmbraEngine::Mathf::RoundToInt(Ease(time, static_cast<float>(start), static_cast<float>(change)));
    }

    QUARN_CLASS("Game", NamedIntTweenProperty, TweenProperty);
};

class NamedVector2TweenProperty final : public NamedValueTweenProperty<NamedVector2TweenProperty, OmbraEngine::Vector2>
{
public:
    using NamedValueTweenProperty::NamedValueTweenProperty;

    OmbraEngine::Vector2 Interpolate(float time, OmbraEngine::Vector2 start, OmbraEngine::Vector2 change)
    {
        return TweenMath::LerpVector2(start, change, Ease(time, 0.0f, 1.0f));
    }

    QUARN_CLASS("Game", NamedVector2TweenProperty, TweenProperty);
};

class NamedVector3PathTweenProperty final : public TweenProperty, public INamedTweenProperty
{
public:
    quarn::Ref<quarn::String> propertyName;
    quarn::Ref<ValueSetter<OmbraEngine::Vector3>> setter;
    quarn::Ref<TweenPath> path;
    OmbraEngine::Vector3 start;

    NamedVector3PathTweenProperty(quarn::Ref<quarn::String> name, quarn::Ref<TweenPath> tweenPath, bool relative);

    GAME_NAMED_TWEEN_PROPERTY_OPERATIONS();

    QUARN_CLASS("Game", NamedVector3PathTweenProperty, TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<NamedVector3PathTweenProperty>(*this); }
};

// Vector3TweenProperty's value fields hold the start, end and change.
class NamedVector3TweenProperty final : public Vector3TweenProperty, public INamedTweenProperty
{
public:
    quarn::Ref<quarn::String> propertyName;
    quarn::Ref<ValueSetter<OmbraEngine::Vector3>> setter;

    NamedVector3TweenProperty(quarn::Ref<quarn::String> name, OmbraEngine::Vector3 endValue, bool relative);

    GAME_NAMED_TWEEN_PROPERTY_OPERATIONS();

    QUARN_CLASS("Game", NamedVector3TweenProperty, Vector3TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<NamedVector3TweenProperty>(*this); }
};

// One component of a Vector3 property: x here, y and z in the two classes
// below, which share its name accessors and target check. The value is eased
// on its own (start, change), and each Tick reads the vector again so that
// only this component is written.
class NamedVector3XTweenProperty : public Vector3TweenProperty, public INamedTweenProperty
{
public:
    quarn::Ref<quarn::String> propertyName;
    quarn::Ref<ValueSetter<OmbraEngine::Vector3>> setter;
    quarn::Ref<ValueGetter<OmbraEngine::Vector3>> getter;
    float configuredEnd = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    float change = 0.0f;

    NamedVector3XTweenProperty(quarn::Ref<quarn::String> name, bool relative, float endValue);

    quarn::Ref<quarn::String> GetPropertyName() override { return propertyName; }
    void SetPropertyName(quarn::Ref<quarn::String> name) { propertyName = name; }
    bool ValidateTarget(quarn::Ref<quarn::Object> target) override;
    void Prepare() override { PrepareComponent(0); }
    void Tick(float time) override { TickComponent(0, time); }

    QUARN_CLASS("Game", NamedVector3XTweenProperty, Vector3TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<NamedVector3XTweenProperty>(*this); }
    // axis: 0 x, 1 y, 2 z.
    void PrepareComponent(std::int32_t axis);
    void TickComponent(std::int32_t axis, float time);
};

class NamedVector3YTweenProperty final : public NamedVector3XTweenProperty
{
public:
    using NamedVector3XTweenProperty::NamedVector3XTweenProperty;
    void Prepare() override { PrepareComponent(1); }
    void Tick(float time) override { TickComponent(1, time); }

    QUARN_CLASS("Game", NamedVector3YTweenProperty, NamedVector3XTweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<NamedVector3YTweenProperty>(*this); }
};

class NamedVector3ZTweenProperty final : public NamedVector3XTweenProperty
{
public:
    using NamedVector3XTweenProperty::NamedVector3XTweenProperty;
    void Prepare() override { PrepareComponent(2); }
    void Tick(float time) override { TickComponent(2, time); }

    QUARN_CLASS("Game", NamedVector3ZTweenProperty, NamedVector3XTweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<NamedVector3ZTweenProperty>(*this); }
};

class NamedVector4TweenProperty final : public NamedValueTweenProperty<NamedVector4TweenProperty, OmbraEngine::Vector4>
{
public:
    using NamedValueTweenProperty::NamedValueTweenProperty;

    OmbraEngine::Vector4 Interpolate(float time, OmbraEngine::Vector4 start, OmbraEngine::Vector4 change)
    {
        return TweenMath::LerpVector4(start, change, Ease(time, 0.0f, 1.0f));
    }

    QUARN_CLASS("Game", NamedVector4TweenProperty, TweenProperty);
};

}  // namespace Game
