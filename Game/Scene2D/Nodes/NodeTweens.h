#pragma once
// NodeTweens: one-call animations of scene nodes for the game's screens.
// Each builds a new TweenConfig, starts it on the node with
// TweenManager::To and returns the tween; durations and delays are seconds.
//
//   NodeTweens::ScaleIn(badge, 0.65f, 0.0f);       // from scale 0 to 1
//   NodeTweens::MoveToAndRemove(card, true, 0.0f, -300.0f, 0.45f);
//
// - ScaleIn and FadeIn set the start value (scale 0, alpha 0) at once, then
//   tween to 1 and 255; they need a node (NullReferenceException).
// - TweenFloatProperty (scale to 0), TweenValueProperty (alpha to 0) and
//   MoveToAndRemove with its flag set remove the node from its container when
//   the tween completes (TweenDefaults::RemoveTargetOnComplete).
// - Every value is absolute. Ease types: 23 (elastic out) for the ways in and
//   to, 26 (back out) for the ways out, 3 for TweenIntProperty, the manager's
//   default for the fades.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Game/UI/Tween/Tween.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class NodeTweens final : public quarn::Object
{
public:
    // The node properties the tweens drive: SceneNode's get_/set_ pairs.
    static constexpr const char* kScale = "Scale";
    static constexpr const char* kAlpha = "Alpha";
    static constexpr const char* kX = "X";
    static constexpr const char* kY = "Y";

    static quarn::Ref<Tween> ScaleIn(quarn::Ref<SceneNode> node, float duration, float delay);
    static quarn::Ref<Tween> TweenFloatProperty(quarn::Ref<SceneNode> node, float duration, float delay);
    static quarn::Ref<Tween> ScaleTo(quarn::Ref<SceneNode> node, float scale, float duration);
    static quarn::Ref<Tween> FadeIn(quarn::Ref<SceneNode> node, float duration, float delay);
    static quarn::Ref<Tween> TweenValueProperty(quarn::Ref<SceneNode> node, float duration, float delay);
    // The node's alpha to the value.
    static quarn::Ref<Tween> TweenIntProperty(quarn::Ref<SceneNode> node, std::int32_t value, float duration);
    static quarn::Ref<Tween> MoveTo(quarn::Ref<SceneNode> node, float x, float y, float duration);
    static quarn::Ref<Tween> MoveToAndRemove(quarn::Ref<SceneNode> node, bool remove, float x, float y, float duration);

    QUARN_CLASS("Game", NodeTweens, quarn::Object)
    {
        QUARN_METHOD(ScaleIn);
        QUARN_METHOD(TweenFloatProperty);
        QUARN_METHOD(ScaleTo);
        QUARN_METHOD(FadeIn);
        QUARN_METHOD(TweenValueProperty);
        QUARN_METHOD(TweenIntProperty);
        QUARN_METHOD(MoveTo);
        QUARN_METHOD(MoveToAndRemove);
    }
};

}  // namespace Game
