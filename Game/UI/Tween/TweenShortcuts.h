#pragma once
// TweenShortcuts: one-call tweens of an engine transform. Each builds a new
// TweenConfig with one property, starts it with TweenManager::To (the ...From
// forms with TweenManager::From, a from-tween) and returns the tween.
//
//   TweenShortcuts::PositionTo(transform, false, 0.5f, Vector3(0, 2, 0));
//
// The properties are TweenConfig's: EulerAnglesTo uses AddEulerAngles,
// PositionTo AddPosition, LocalPositionTo AddLocalPosition, ScaleTo
// AddScale (a float s is the scale (s, s, s)), Shake AddShake (always
// relative) and MaterialColorTo AddMaterialColor (never relative: a colour of
// the target's material, found by its shader property name). A target that is not a transform gets a tween without the
// property, which the tween reports (TweenConfig.h).

#include <cstdint>

#include "Game/UI/Tween/Tween.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class TweenShortcuts final : public quarn::Object
{
public:
    using Target = quarn::Ref<quarn::Object>;

    static quarn::Ref<Tween> EulerAnglesTo(Target target, bool relative, float duration, OmbraEngine::Vector3 angles);
    static quarn::Ref<Tween> PositionTo(Target target, bool relative, float duration, OmbraEngine::Vector3 position);
    static quarn::Ref<Tween> LocalPositionTo(Target target, bool relative, float duration,
                                             OmbraEngine::Vector3 position);
    static quarn::Ref<Tween> ScaleTo(Target target, bool relative, float duration, OmbraEngine::Vector3 scale);
    static quarn::Ref<Tween> ScaleTo(Target target, bool relative, float duration, float scale);
    static quarn::Ref<Tween> Shake(Target target, std::int32_t channels, std::int32_t frameInterval, bool local,
                                   float duration, OmbraEngine::Vector3 amount);

    static quarn::Ref<Tween> MaterialColorTo(Target target, quarn::Ref<quarn::String> name, float duration,
                                             OmbraEngine::Color colour);
    static quarn::Ref<Tween> EulerAnglesFrom(Target target, bool relative, float duration, OmbraEngine::Vector3 angles);
    static quarn::Ref<Tween> PositionFrom(Target target, bool relative, float duration, OmbraEngine::Vector3 position);
    static quarn::Ref<Tween> LocalPositionFrom(Target target, bool relative, float duration,
                                               OmbraEngine::Vector3 position);
    static quarn::Ref<Tween> ScaleFrom(Target target, bool relative, float duration, OmbraEngine::Vector3 scale);
    static quarn::Ref<Tween> ScaleFrom(Target target, bool relative, float duration, float scale);

    static quarn::Ref<Tween> MaterialColorFrom(Target target, quarn::Ref<quarn::String> name, float duration,
                                               OmbraEngine::Color colour);

    QUARN_CLASS("Game", TweenShortcuts, quarn::Object);
};

}  // namespace Game
