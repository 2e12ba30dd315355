/*
 * Makes the game object for drawables that own one, and poses it after its node. Position and
 * scale come from the concatenated matrix, but the angle comes from a walk up the containers, so
 * the matrix has to be current and the node on a stage.
 */
#include "Game/Scene2D/Drawables/ObjectDrawing.h"

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Rendering/Renderers.h"

namespace Game
{

using OmbraEngine::Vector3;
using quarn::Ref;

Ref<OmbraEngine::GameObject> CreateObjectWithRenderer()
{
    auto gameObject = quarn::New<OmbraEngine::GameObject>(Ref<quarn::String>());
    if (SceneFramework::instance)
        gameObject->get_transform()->set_parent(SceneFramework::instance->get_gameObject()->get_transform());
    gameObject->AddComponent<OmbraEngine::MeshFilter>();
    Ref<OmbraEngine::MeshRenderer> meshRenderer = gameObject->AddComponent<OmbraEngine::MeshRenderer>();
    meshRenderer->set_shadowCastingMode(OmbraEngine::Rendering::ShadowCastingMode::Off);
    meshRenderer->set_receiveShadows(false);
    meshRenderer->set_enabled(false);
    return gameObject;
}

float ObjectAngleOf(SceneNode& node)
{
    float turned = 0.0f;
    // A node at 30 in a container at 10 on a stage at 90 sums to 130, and 90 - 130 gives -40: the
    // stage's own turn cancels out.
    for (SceneNode* walk = &node; walk != nullptr; walk = walk->container.Get())
        turned += walk->rotation;
    return node.stage->rotation - turned;
}

void ApplyObjectPose(OmbraEngine::Transform& transform, SceneNode& node)
{
    const float angle = ObjectAngleOf(node);
    Ref<Matrix2D> m = node.get_ConcatenatedMatrix();
    // The node's local origin, so the position is the matrix's translation.
    const OmbraEngine::Vector2 position = m->TransformPoint(0.0f, 0.0f);
    transform.set_localPosition(Vector3(position.x, position.y, 0.0f));
    transform.set_localEulerAngles(Vector3(0.0f, 0.0f, angle));
    transform.set_localScale(Vector3(m->GetScaleX(), m->GetScaleY(), 1.0f));
}

}  // namespace Game
