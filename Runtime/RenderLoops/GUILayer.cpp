/*
 * Registers the GUILayer class and its transfer code, and implements a pick test that scales a
 * screen point into the camera's viewport and answers null on every path.
 */
#include "Runtime/RenderLoops/GUILayer.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(GUILayer, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(GUILayer);

Object* GUILayer::HitTest(const Vector2f& position) const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    const Rectf rect = camera->GetScreenViewportRect();
    const float x = (position.x - rect.x) / rect.width;
    const float y = (position.y - rect.y) / rect.height;
    // Negated so that NaN, from 0 / 0 in an empty viewport, counts as outside too.
    if (!(x >= 0.0f && x < 1.0f && y >= 0.0f && y < 1.0f))
        return nullptr;
    // Inside the viewport: the topmost element there, of which none exist.
    return nullptr;
}
