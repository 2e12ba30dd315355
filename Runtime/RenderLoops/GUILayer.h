#pragma once
// GUILayer: the behaviour a camera's game object carries so that screen-space
// layer elements are drawn over the camera's image and can be picked by a
// screen point.
//
// Contract:
// - A layer joins no update manager.
// - No class of this engine is a layer element, so there is never an element
//   to draw or to find: HitTest answers null for every point. It still checks
//   what a hit needs (a camera on the same game object, the point inside that
//   camera's viewport), so that a point outside never reaches an element.
// - Main thread only.

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/Behaviours/Behaviour.h"

class GUILayer final : public Behaviour
{
public:
    OMBRA_OBJECT_CLASS(GUILayer, Behaviour)

    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // The layer element under the screen position (pixels), or null.
    Object* HitTest(const Vector2f& position) const;

    // Stored form: the behaviour's.
    OMBRA_DECLARE_TRANSFER_SLOTS(GUILayer)
};

template <class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
