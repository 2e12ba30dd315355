#pragma once
// The tween properties of an engine transform's local scale: straight to a
// value (ScaleTweenProperty) or along a TweenPath (ScalePathTweenProperty).
//
// Contract (on top of TweenProperty's):
// - Both take only engine transforms: any other target is refused by
//   ValidateTarget, so the tween logs and drops the property.
// - Prepare reads the local scale once. ScaleTweenProperty follows the
//   vector base's change rule; the path property reverses its path for a
//   from-tween (which then starts at the path's end point) and, when
//   relative, adds the path's points to the scale read at Prepare.
// - Tick writes the local scale once, never clamped.
// - The two are equal to each other, so a tween drives the scale through
//   one of them only: the second added is refused.

#include "Game/UI/Tween/TweenPath.h"
#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class ScaleTweenProperty final : public Vector3TweenProperty
{
public:
    ScaleTweenProperty(bool relative, OmbraEngine::Vector3 endValue) : Vector3TweenProperty(relative, endValue) {}

    void Prepare() override;
    void Tick(float time) override;
    bool Equals(quarn::Object* other) override;

    QUARN_CLASS("Game", ScaleTweenProperty, Vector3TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<ScaleTweenProperty>(*this); }
};

class ScalePathTweenProperty final : public TweenProperty
{
public:
    quarn::Ref<OmbraEngine::Transform> targetTransform;
    OmbraEngine::Vector3 startValue;
    quarn::Ref<TweenPath> path;

    ScalePathTweenProperty(quarn::Ref<TweenPath> tweenPath, bool relative) : TweenProperty(relative), path(tweenPath) {}

    bool ValidateTarget(quarn::Ref<quarn::Object> target) override;
    void Prepare() override;
    void Tick(float time) override;
    bool Equals(quarn::Object* other) override;

    QUARN_CLASS("Game", ScalePathTweenProperty, TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<ScalePathTweenProperty>(*this); }
};

}  // namespace Game
