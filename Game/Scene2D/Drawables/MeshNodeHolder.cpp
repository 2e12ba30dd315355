/*
 * Makes the given nodes children of the holder, lower before upper; a single content node is also
 * switched to its alternate shader.
 */
#include "Game/Scene2D/Drawables/MeshNodeHolder.h"

namespace Game
{

using quarn::Ref;

MeshNodeHolder::MeshNodeHolder(Ref<MeshObjectNode> content) : contentNode(content)
{
    // Checked before AddChild.
    if (!content)
        quarn::Throw<quarn::NullReferenceException>();
    AddChild(content);
    content->UseAlternateShader();
}

MeshNodeHolder::MeshNodeHolder(Ref<SceneNode> lower, Ref<SceneNode> upper) : lowerNode(lower), upperNode(upper)
{
    AddChild(lower);
    AddChild(upper);
}

}  // namespace Game

QUARN_DEFINE(Game::MeshNodeHolder);
