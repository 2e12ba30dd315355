/*
 * Supplies tween configs with a shared ease function and a shared completion handler, both made on
 * first request and then kept in statics for later callers.
 */
#include "Game/Scene2D/Nodes/TweenDefaults.h"

#include "Game/Foundation/NormalisedEase.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Game/UI/Tween/Tween.h"

namespace Game
{

quarn::Ref<TweenConfig> TweenDefaults::ApplyEase(quarn::Ref<TweenConfig> config)
{
    if (!defaultEase)
        defaultEase = EaseFunction::FromCallable(&TweenDefaults::DefaultEase);
    config->easeFunction = defaultEase;
    return config;
}

float TweenDefaults::DefaultEase(float t, float b, float c, float d)
{
    // Returning here also keeps t / d from dividing by zero.
    if (d <= 0.0f)
        return b + c;
    // c is the change, not the end value: with b 10 and c 20, t equal to d gives 10 + 20 * 1 = 30.
    return b + c * NormalisedEase::BackOut(t / d);
}

quarn::Ref<TweenConfig> TweenDefaults::AddFloat(quarn::Ref<TweenConfig> config, quarn::Ref<quarn::String> name,
                                                float value)
{
    return config->AddFloatProperty(name, false, value);
}

void TweenDefaults::RemoveTargetOnComplete(quarn::Ref<TweenBase> tween)
{
    // The cast yields null for an item that is not a Tween, which is then ignored.
    auto finished = quarn::As<Tween>(tween);
    if (!finished)
        return;
    if (auto node = quarn::As<SceneNode>(finished->get_Target()))
        node->RemoveFromContainer();
}

quarn::Ref<TweenCallback> TweenDefaults::RemoveTargetOnCompleteHandler()
{
    if (!removeTargetHandler)
        removeTargetHandler = quarn::MakeDelegate(&TweenDefaults::RemoveTargetOnComplete);
    return removeTargetHandler;
}

}  // namespace Game

QUARN_DEFINE(Game::TweenDefaults);
