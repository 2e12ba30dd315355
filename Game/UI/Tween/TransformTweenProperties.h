#pragma once
// The tween properties of an engine transform's position and rotation:
//
// - PositionTweenProperty: the world or local position, straight to a value.
// - PathTweenProperty: the position along a TweenPath, turned on the way by
//   its look mode: 0 not at all, 1 to face along the path (the facing eased
//   by a SmoothedRotation), 2 to face a look target.
// - RotationTweenProperty: the world or local rotation, by spherical
//   interpolation of quaternions.
// - EulerRotationTweenProperty: the rotation from Euler angles that turn the
//   shortest way round (350° to 10° turns +20°).
// - EulerAnglesTweenProperty: the Euler angles interpolated as plain numbers
//   (350° to 10° turns back through 340°), written as Euler angles.
//
// Contract (on top of TweenProperty's):
// - They take engine transforms only: ValidateTarget refuses anything else,
//   so the tween logs and drops the property. Prepare reads the target
//   (quarn::Cast: InvalidCastException for another class) and its current
//   value once, in the property's space (TransformSpace.h); Tick writes once.
// - To-tweens run from the current value to the configured one, from-tweens
//   from the configured value to the current one. A relative property of a
//   to-tween adds the configured value to the start (the rotation: turns on
//   from the start by it); a from-tween ignores the relative flag, except
//   the position's, which starts at the configured value plus the current
//   position. EulerRotationTweenProperty's change is then the shortest turn
//   per axis (Mathf::DeltaAngle), the others' end minus start.
// - The path property reverses its path for a from-tween (which then starts
//   at the path's end point), builds it, and when relative adds its points
//   to the position read at Prepare. Look mode 2 without a live look target
//   falls back to mode 0 at Prepare.
// - A transform destroyed while the tween runs ends the tween by the
//   engine's destroyed-target rule (Tween.h) before anything is written.
// - Equality tells the tween engine which properties drive the same value,
//   so that a tween holds one of them (the duplicate-property rule of the
//   manager compares the same way). Each is equal to a property of its own
//   class in the same space, and, in the same space, to:
//     PositionTweenProperty <-> PathTweenProperty
//     EulerRotationTweenProperty <-> EulerAnglesTweenProperty
//     EulerAnglesTweenProperty <-> RotationTweenProperty
//   each pairing answering the same from both sides. Nothing else pairs.
//   The hash stays the object's identity hash.

#include <cstdint>

#include "Game/UI/Tween/SmoothedValues.h"
#include "Game/UI/Tween/TweenPath.h"
#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class PositionTweenProperty final : public Vector3TweenProperty
{
public:
    bool useLocal = false;

    PositionTweenProperty(bool relative, bool local, OmbraEngine::Vector3 position)
        : Vector3TweenProperty(relative, position), useLocal(local)
    {
    }

    bool IsLocal() { return useLocal; }
    void Prepare() override;
    void Tick(float time) override;
    bool Equals(quarn::Object* other) override;

    QUARN_CLASS("Game", PositionTweenProperty, Vector3TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<PositionTweenProperty>(*this); }
};

class PathTweenProperty final : public TweenProperty
{
public:
    enum LookMode : std::int32_t
    {
        kLookNone = 0,
        kLookAlongPath = 1,
        kLookAtTarget = 2,
    };

    bool useLocal = false;
    quarn::Ref<TweenPath> path;
    std::int32_t lookMode = kLookNone;
    quarn::Ref<OmbraEngine::Transform> lookTarget;
    quarn::Ref<OmbraEngine::Transform> targetTransform;
    OmbraEngine::Vector3 startValue;
    SmoothedRotation facing;

    PathTweenProperty(quarn::Ref<TweenPath> tweenPath, bool relative, bool local, std::int32_t mode,
                      quarn::Ref<OmbraEngine::Transform> target)
        : TweenProperty(relative), useLocal(local), path(tweenPath), lookMode(mode), lookTarget(target)
    {
    }

    bool IsLocal() { return useLocal; }
    bool ValidateTarget(quarn::Ref<quarn::Object> target) override;
    void Prepare() override;
    void Tick(float time) override;
    bool Equals(quarn::Object* other) override;

    QUARN_CLASS("Game", PathTweenProperty, TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<PathTweenProperty>(*this); }
};

class RotationTweenProperty final : public QuaternionTweenProperty
{
public:
    bool useLocal = false;

    RotationTweenProperty(bool relative, bool local, OmbraEngine::Quaternion rotation)
        : QuaternionTweenProperty(relative, rotation), useLocal(local)
    {
    }

    bool IsLocal() { return useLocal; }
    void Prepare() override;
    void Tick(float time) override;
    bool Equals(quarn::Object* other) override;

    QUARN_CLASS("Game", RotationTweenProperty, QuaternionTweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<RotationTweenProperty>(*this); }
};

class EulerRotationTweenProperty final : public Vector3TweenProperty
{
public:
    bool useLocal = false;

    EulerRotationTweenProperty(bool relative, bool local, OmbraEngine::Vector3 angles)
        : Vector3TweenProperty(relative, angles), useLocal(local)
    {
    }

    bool IsLocal() { return useLocal; }
    void Prepare() override;
    void Tick(float time) override;
    bool Equals(quarn::Object* other) override;

    QUARN_CLASS("Game", EulerRotationTweenProperty, Vector3TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<EulerRotationTweenProperty>(*this); }
};

class EulerAnglesTweenProperty final : public Vector3TweenProperty
{
public:
    bool isLocal = false;

    EulerAnglesTweenProperty(bool relative, bool local, float x, float y, float z)
        : Vector3TweenProperty(relative, OmbraEngine::Vector3(x, y, z)), isLocal(local)
    {
    }

    bool IsLocal() { return isLocal; }
    void Prepare() override;
    void Tick(float time) override;
    bool Equals(quarn::Object* other) override;

    QUARN_CLASS("Game", EulerAnglesTweenProperty, Vector3TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<EulerAnglesTweenProperty>(*this); }
};

}  // namespace Game
