#pragma once
// Renderer: the abstract component base of the mesh and line renderers. It
// owns what every renderer shares: the material list, the shadow, motion and
// probe settings, the lightmap and sorting fields, the enabled flag, and the
// renderer's registration in the renderer scene (through RendererHooks),
// which is what makes it visible to culling. The render side is the second
// base, BaseRenderer.
//
// Contract:
// - Main thread only, except the kinds' transform updates (RendererKindTable),
//   which run on jobs while the main thread waits.
// - A renderer is in the scene exactly while it is enabled and its game
//   object is active in the hierarchy (UpdateSceneRegistration reconciles it
//   after loading, SetEnabled and activation changes). While the scene
//   iterates an addition is queued (handle -1); the scene then calls
//   RefreshSceneRegistration.
// - A game object is interested in renderer hierarchy changes from the first
//   of its renderers added to the scene to the last one removed.
// - Sort key: ((m_SortingLayer as 16 bits) ^ 0x8000) << 16 | (m_SortingOrder
//   + 0x8000): an unsigned comparison orders by layer, then order.
// - Stored form (RendererStoredForm.cpp): the component's fields, then
//   m_Enabled, the five setting bytes (packed into the flags word on read:
//   each keeps only its own bits), lightmap indices and scale-offsets,
//   m_Materials, m_StaticBatchInfo, m_StaticBatchRoot, m_ProbeAnchor,
//   m_LightProbeVolumeOverride, m_SortingLayerID, m_SortingLayer,
//   m_SortingOrder.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class Material;
class Transform;

class Renderer : public Ombra::Component, public BaseRenderer
{
public:
    OMBRA_OBJECT_CLASS(Renderer, Ombra::Component)

    Renderer(int rendererKind, MemoryLabel label, ObjectCreationMode mode);
    ~Renderer() override;

    // --- Object and component slots ---------------------------------------------------
    void AwakeFromLoad(int awakeMode) override;
    // The static batch sub-mesh count is kept within the material count.
    void CheckConsistency() override;
    // A new renderer has one material slot.
    void SmartReset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(DeactivateOperation operation) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // --- BaseRenderer ------------------------------------------------------------------
    void InvokeVisibilityCallbacks() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int32_t GetLayer() const override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    int32_t GetMaterialID(int index) const override { return m_Materials[size_t(index)]; }
    int GetSubsetIndex(int materialIndex) const override
    {
        return GetStaticBatchSubMeshIndex(GetStaticBatchInfo(), materialIndex);
    }
    int32_t GetRendererInstanceID() const override { return GetInstanceID(); }

    // Whether the game object's scripts implement "OnWillRenderObject"
    // (read by culling jobs: it only reads the game object); sending it.
    bool WantsWillRenderObject() const;
    void SendWillRenderObject();

    // Called at the end of AddToScene and RemoveFromScene.
    virtual void OnAddedToScene() {}
    virtual void OnRemovedFromScene() {}

    // --- materials -------------------------------------------------------------------
    // Resizes the list (new slots 0) and keeps the static batch count within it.
    void SetMaterialCount(int count);
    // The caller has made the list long enough.
    void SetMaterialAt(int index, int32_t materialID) { m_Materials[size_t(index)] = materialID; }
    const dynamic_array<int32_t>& GetMaterialIDs() const { return m_Materials; }
    // The material of a slot (loaded on demand); null for an empty or dead
    // slot and past the list.
    Material* GetMaterial(int index) const;
    // Slot 0 becomes the material (0 for none); an empty list grows to one.
    void SetSharedMaterial(int32_t materialID);
    // The renderer's own copy of material `index` (made and stored on first
    // use); past the list a copy of the standard default material.
    Material* GetInstancedMaterial(int index, bool quiet);

    // --- settings ------------------------------------------------------------------------
    void SetShadowCastingMode(int mode);
    void SetReceiveShadows(bool receive) { SetRendererFlagBits(kReceiveShadowsBit, receive ? kReceiveShadowsBit : 0); }
    void SetSortingLayer(int16_t layer, int32_t layerID);
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    void SetStaticBatchRoot(int32_t transformID) { m_StaticBatchRoot = transformID; }
    // First and count 0, then the bounds are marked dirty.
    void ClearStaticBatchInfo();
    void SetLocalAABB(const AABB& bounds) { m_TransformInfo.localAABB = bounds; }

    // --- the scene -------------------------------------------------------------------------
    void UpdateSceneRegistration();
    void AddToScene();
    void RemoveFromScene();
    void RefreshSceneRegistration();
    bool IsInScene() const { return m_SceneHandle != -1; }
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    // The scene moved this renderer's node (it filled a hole).
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }
    // Asks for the bounds to be computed again at the next update.
    void MarkBoundsDirty();

    // --- transforms -------------------------------------------------------------------------
    // The static batch root's transform for a statically batched renderer
    // (the identity transform when the root is empty or dead), else the game
    // object's.
    Transform& GetTransformForRendering() const;
    // Brings matrices and bounds up to date when the transform changed.
    void UpdateTransformInfo();
    const AABB& GetWorldBounds();
    const TransformInfo& GetTransformInfo();

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    OMBRA_DECLARE_TRANSFER_SLOTS(Renderer)

protected:
    void UpdateSortKey();

    dynamic_array<int32_t> m_Materials;
    int32_t m_SceneHandle = -1;
    int32_t m_StaticBatchRoot = 0;
    bool m_Enabled = true;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};

// The hidden transform statically batched renderers without a root draw with
// (null before the class set-up and after its clean-up).
Transform* GetIdentityTransform();
// The number of a game object's renderers that are in the scene.
int GetRenderersInSceneCount(int32_t gameObjectID);
