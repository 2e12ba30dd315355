#pragma once
// ShakeProperty: the tween property that shakes an engine transform. For the
// tween's duration it puts the transform's position, rotation and/or local
// scale at random offsets around their values when the tween began, the
// largest offset shrinking with the eased progress p as (1 - p):
//
//   config->AddShake(ShakeProperty::kPosition | ShakeProperty::kRotation, 1, false, Vector3(0.2f, 0.2f, 0));
//
// Contract (on top of TweenProperty's):
// - Channels: kPosition (the local or world position), kScale (the local
//   scale), kRotation (the local Euler angles, or the world rotation from
//   Euler angles); local chooses the space of position and rotation.
// - Prepare (when the tween begins) keeps the start value of every channel
//   set and restarts the frame count. ValidateTarget (IsValidTarget) takes
//   engine transforms only, so the tween drops the property for any other
//   target; a channel set without a transform raises NullReferenceException.
// - Tick: with frameInterval above 1 only every frameInterval-th tick since
//   Prepare, and the tween's last, moves the transform (the others write
//   nothing); each moving tick
//   draws, per channel set and per axis, a uniform offset in
//   [-amplitude, amplitude] from the engine's Random (never a world's seeded
//   source: a shake is decoration and must not shift the game's random
//   sequence), scaled by (1 - p), in the order position, rotation, scale.
//   At p = 1 every channel is back at its start value.
// - Always relative. Two shakes are equal when they shake the same channels.

#include <cstdint>

#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class ShakeProperty final : public TweenProperty
{
public:
    static constexpr std::int32_t kPosition = 1;
    static constexpr std::int32_t kScale = 2;
    static constexpr std::int32_t kRotation = 4;

    OmbraEngine::Vector3 amplitude;
    OmbraEngine::Vector3 startPosition;
    OmbraEngine::Vector3 startScale;
    OmbraEngine::Vector3 startEuler;
    std::int32_t channels = 0;
    std::int32_t frameCounter = 0;
    std::int32_t frameInterval = 1;
    bool local = false;
    quarn::Ref<OmbraEngine::Transform> target;

    ShakeProperty(std::int32_t shaken, std::int32_t interval, bool useLocal, float x, float y, float z)
        : TweenProperty(true), amplitude(x, y, z), channels(shaken), frameInterval(interval), local(useLocal)
    {
    }

    static bool IsValidTarget(quarn::Ref<quarn::Object> candidate);
    bool IsLocal() { return local; }
    bool ValidateTarget(quarn::Ref<quarn::Object> candidate) override { return IsValidTarget(candidate); }
    void Prepare() override;
    void Tick(float time) override;
    bool Equals(quarn::Object* other) override;

    QUARN_CLASS("Game", ShakeProperty, TweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<ShakeProperty>(*this); }

private:
    bool Shakes(std::int32_t channel) const { return (channels & channel) != 0; }
    // One offset: each axis uniform in [-amplitude, amplitude], times scale.
    OmbraEngine::Vector3 RandomOffset(float scale) const;
};

}  // namespace Game
