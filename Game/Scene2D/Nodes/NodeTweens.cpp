/*
 * Translates each call into a TweenConfig with target values and, where wanted, an ease, a delay
 * and a completion handler, then passes it with the node and duration to TweenManager::To. The
 * class holds no state of its own. Config supplies a new object per call, so settings made for one
 * tween do not reach another, and MovingTo and RemovingTheNode hold the parts that several methods
 * share.
 */
#include "Game/Scene2D/Nodes/NodeTweens.h"

#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Nodes/TweenDefaults.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::Ref;

namespace
{

Ref<TweenConfig> Config()
{
    return quarn::New<TweenConfig>();
}

Ref<TweenConfig> RemovingTheNode(const Ref<TweenConfig>& config)
{
    return config->SetOnComplete(TweenDefaults::RemoveTargetOnCompleteHandler());
}

Ref<TweenConfig> MovingTo(float x, float y, std::int32_t easeType)
{
    // X and Y share one config, and so one duration and one ease.
    return Config()
        ->AddFloatProperty(quarn::Str(NodeTweens::kX), false, x)
        ->AddFloatProperty(quarn::Str(NodeTweens::kY), false, y)
        ->SetEaseType(easeType);
}

}  // namespace

Ref<Tween> NodeTweens::ScaleIn(Ref<SceneNode> node, float duration, float delay)
{
    // Set now and not when the tween begins, so the node does not show at its old scale during the
    // delay.
    node->set_Scale(0.0f);
    Ref<TweenConfig> config =
        Config()->AddFloatProperty(quarn::Str(kScale), false, 1.0f)->SetEaseType(EaseType::ElasticOut)->SetDelay(delay);
    return TweenManager::To(node, duration, config);
}

// Shrinks the node to nothing and then removes it, the counterpart of ScaleIn; callers must not
// expect the node to stay in its container.
Ref<Tween> NodeTweens::TweenFloatProperty(Ref<SceneNode> node, float duration, float delay)
{
    Ref<TweenConfig> config =
        Config()->AddFloatProperty(quarn::Str(kScale), false, 0.0f)->SetEaseType(EaseType::BackOut)->SetDelay(delay);
    return TweenManager::To(node, duration, RemovingTheNode(config));
}

Ref<Tween> NodeTweens::ScaleTo(Ref<SceneNode> node, float scale, float duration)
{
    Ref<TweenConfig> config =
        Config()->AddFloatProperty(quarn::Str(kScale), false, scale)->SetEaseType(EaseType::ElasticOut);
    return TweenManager::To(node, duration, config);
}

Ref<Tween> NodeTweens::FadeIn(Ref<SceneNode> node, float duration, float delay)
{
    // Hides the node at once, which also covers the delay before the fade.
    node->set_Alpha(0);
    Ref<TweenConfig> config = Config()->AddIntProperty(quarn::Str(kAlpha), 255, false)->SetDelay(delay);
    return TweenManager::To(node, duration, config);
}

// Fades the node out from its current alpha, then removes it.
Ref<Tween> NodeTweens::TweenValueProperty(Ref<SceneNode> node, float duration, float delay)
{
    Ref<TweenConfig> config = Config()->AddIntProperty(quarn::Str(kAlpha), 0, false)->SetDelay(delay);
    return TweenManager::To(node, duration, RemovingTheNode(config));
}

Ref<Tween> NodeTweens::TweenIntProperty(Ref<SceneNode> node, std::int32_t value, float duration)
{
    Ref<TweenConfig> config =
        Config()->AddIntProperty(quarn::Str(kAlpha), value, false)->SetEaseType(EaseType::QuadInOut);
    return TweenManager::To(node, duration, config);
}

Ref<Tween> NodeTweens::MoveTo(Ref<SceneNode> node, float x, float y, float duration)
{
    return TweenManager::To(node, duration, MovingTo(x, y, EaseType::ElasticOut));
}

Ref<Tween> NodeTweens::MoveToAndRemove(Ref<SceneNode> node, bool remove, float x, float y, float duration)
{
    Ref<TweenConfig> config = MovingTo(x, y, EaseType::BackOut);
    // The flag decides only about the removal; the ease is back out in both cases.
    return TweenManager::To(node, duration, remove ? RemovingTheNode(config) : config);
}

}  // namespace Game

QUARN_DEFINE(Game::NodeTweens);
