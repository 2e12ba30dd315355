#include "Game/Scene2D/Nodes/TweenDefaults.h"

#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Game/UI/Tween/Tween.h"

namespace Game
{

void TweenDefaults::RemoveTargetOnComplete(quarn::Ref<TweenBase> tween)
{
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
