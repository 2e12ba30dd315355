#pragma once
// GUILayer: the behaviour a camera's game object carries so that screen-space
// layer elements are drawn over the camera's image and can be picked by a
// screen point.
//
// Contract:
// - A layer joins no update manager.
// - Layer elements are engine objects that implement LayerElement, known to
//   the one process-wide registry by instance id. Registering and removing
//   are queued and take effect at the next RenderElements (a hit test reads
//   the registry as it stands). No class of this engine is a layer element,
//   so the registry stays empty unless a program registers its own.
// - RenderElements draws the elements that the culling mask shows, in
//   ascending local z, with sRGB writes off (restored after). HitTest
//   answers the element under the point with the greatest local z (the first
//   found among equals); elements on layer 2 are drawn but never hit.
// - Ids that resolve to nothing (destroyed objects) are skipped; their
//   entries stay until removed.
// - Main thread only (the registry takes no lock).

#include <cstdint>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/Behaviours/Behaviour.h"

class MemoryPool;
class ShaderPropertySheet;

// What the layer registry's ids refer to: an engine object that draws itself
// over a camera's image.
class LayerElement
{
public:
    // Its game object's layer (0-31).
    virtual int GetElementLayer() const = 0;
    // Its transform's local z: the drawing order (ascending).
    virtual float GetElementDepth() const = 0;
    // Draws into the camera's screen rectangle (x, y, width, height).
    virtual void DrawElement(const Rectf& cameraScreenRect, ShaderPropertySheet* renderContext) = 0;
    // Its rectangle (x, y, width, height) for the camera's pixel rectangle.
    virtual Rectf GetElementScreenRect(const Rectf& cameraPixelRect) = 0;

protected:
    ~LayerElement() = default;
};

class GUILayer final : public Behaviour
{
public:
    OMBRA_OBJECT_CLASS(GUILayer, Behaviour)

    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Draws the registered elements the culling mask shows over the camera's
    // screen rectangle (see above).
    void RenderElements(std::uint32_t cullingMask, ShaderPropertySheet* renderContext, const Rectf& cameraScreenRect);
    // The layer element under the screen position (pixels), or null.
    Object* HitTest(const Vector2f& position) const;

    // The registry (class set-up and clean-up; tests call them directly).
    static void InitializeClass();
    static void CleanupClass();
    // Queued until the next RenderElements: add when absent, remove when present.
    static void AddLayerElement(std::int32_t instanceID);
    static void RemoveLayerElement(std::int32_t instanceID);
    // Applies the queued operations in order, then empties the queue.
    static void ApplyLayerElementOperations();
    // The registered ids, ascending (tests).
    static int GetLayerElementCount();
    // The registry's node pool: "mempoolalloc", label PoolAlloc, block 32,
    // bubble 0x8000 (null before the first registration).
    static const MemoryPool* GetLayerElementPool();

    // Stored form: the behaviour's.
    OMBRA_DECLARE_TRANSFER_SLOTS(GUILayer)
};

// The element of an instance id: the live object, else the one the
// persistent manager loads; null when neither is a layer element.
LayerElement* ResolveLayerElement(std::int32_t instanceID);

template <class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
