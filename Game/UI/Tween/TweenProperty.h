#pragma once
// TweenProperty: the part of a tween that reads and writes one value of its
// target; Vector3TweenProperty and QuaternionTweenProperty: the bases of the
// properties that drive a three-component vector or a rotation of an engine
// transform; INamedTweenProperty: the properties that drive a member of the
// target found by name.
//
// Contract:
// - The owning tween calls ValidateTarget before it adds the property, Init
//   when it adds it, Prepare once before the motion (start, end and change
//   values are read then), and Tick(time into the iteration) every update.
// - Init takes the owner's ease function (the config's, else its ease
//   type's) unless SetEaseType gave the property one before.
// - Equality (used by every list search of properties): two by-name
//   properties are equal when their names are equal, whatever their classes;
//   otherwise two properties of the same class are equal. A tween therefore
//   holds at most one property of each kind and one per name. The hash stays
//   the object's identity hash.
// - Clone returns an uninitialised copy of the same class: no owner, no ease
//   function. A concrete property class implements MemberwiseCopy as
//   `return quarn::New<ItsClass>(*this);`.

#include <cstdint>

#include "Game/Foundation/EaseFunctions.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Tween;

class INamedTweenProperty
{
public:
    virtual quarn::Ref<quarn::String> GetPropertyName() = 0;

    QUARN_INTERFACE("Game", INamedTweenProperty) { QUARN_METHOD(GetPropertyName); }

protected:
    ~INamedTweenProperty() = default;
};

class TweenProperty : public quarn::Object
{
public:
    bool isInitialized = false;
    bool isRelative = false;
    quarn::Ref<Tween> owner;
    quarn::Ref<EaseFunction> easeFunction;

    TweenProperty() = default;
    explicit TweenProperty(bool relative) : isRelative(relative) {}

    virtual void Init(quarn::Ref<Tween> ownerTween);
    virtual bool ValidateTarget(quarn::Ref<quarn::Object> target) { return true; }
    virtual void Tick(float time) = 0;
    virtual void Prepare() = 0;

    bool IsInitialized() { return isInitialized; }
    void SetEaseType(std::int32_t easeType) { easeFunction = EaseFunctions::Get(easeType); }
    quarn::Ref<TweenProperty> Clone();
    bool Equals(quarn::Object* other) override;

    QUARN_CLASS("Game", TweenProperty, quarn::Object);

protected:
    // A new object of this property's class with every field copied.
    virtual quarn::Ref<TweenProperty> MemberwiseCopy() = 0;
    // The ease function at time t of the owner's duration, from start b by change c.
    float Ease(float t, float b, float c);
};

class Vector3TweenProperty : public TweenProperty
{
public:
    quarn::Ref<OmbraEngine::Transform> targetTransform;
    OmbraEngine::Vector3 targetValue;
    OmbraEngine::Vector3 startValue;
    OmbraEngine::Vector3 endValue;
    OmbraEngine::Vector3 changeValue;

    Vector3TweenProperty(bool relative, OmbraEngine::Vector3 target) : TweenProperty(relative), targetValue(target) {}

    // True only for an engine transform (a null target included: false).
    bool ValidateTarget(quarn::Ref<quarn::Object> target) override;
    // The shared end of every subclass's Prepare, after it set startValue and
    // endValue: the change is endValue itself for a relative property of a
    // to-tween, endValue - startValue otherwise. A relative property without
    // an owner raises NullReferenceException.
    void Prepare() override;
    void SetTargetValue(OmbraEngine::Vector3 value);

    QUARN_CLASS("Game", Vector3TweenProperty, TweenProperty);
};

class QuaternionTweenProperty : public TweenProperty
{
public:
    quarn::Ref<OmbraEngine::Transform> targetTransform;
    OmbraEngine::Quaternion targetValue;
    OmbraEngine::Quaternion startValue;
    OmbraEngine::Quaternion endValue;

    QuaternionTweenProperty(bool relative, OmbraEngine::Quaternion target)
        : TweenProperty(relative), targetValue(target)
    {
    }

    // True only for an engine transform (a null target included: false).
    bool ValidateTarget(quarn::Ref<quarn::Object> target) override;
    // The shared end of every subclass's Prepare, after it set startValue and
    // endValue: a relative property of a to-tween turns on from the start,
    // endValue becoming startValue × endValue; otherwise the ends stay. A
    // relative property without an owner raises NullReferenceException.
    void Prepare() override;

    QUARN_CLASS("Game", QuaternionTweenProperty, TweenProperty);
};

}  // namespace Game
