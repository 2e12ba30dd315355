#pragma once
// BaseRenderer: the render-facing part of every renderer (the second base of
// the Renderer component). It keeps what the culling, the node queue and the
// render loops read of a renderer without touching the component: the
// transform and bounds, the renderer settings, the probe state; and it turns
// a renderer into a render node.
//
// Contract:
// - The settings are written on the main thread. While the node queue's jobs
//   run (the main thread waits for them), AddAsRenderNode and the fills below
//   only read the renderer; the one exception is the light-probe search
//   hint, written by the one job that owns the renderer's node.
// - A node takes one count of the property sheet and of the shared geometry
//   and of every material's shared data it lists; the queue drops them.
// - Flags word (24 bits): kind in bits 0-5, shadow casting 6-7, receive
//   shadows 8, motion vectors 10-11, visible 12, custom probe 13, reflection
//   probes 14-15, light probes 16-17.

#include <cstdint>

#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/ObjectModel/Modules/RendererDefaults.h"

constexpr uint32_t kRendererKindMask = 0x3F;
constexpr int kCastShadowsShift = 6;
constexpr uint32_t kReceiveShadowsBit = 1u << 8;
constexpr int kMotionVectorsShift = 10;
constexpr uint32_t kRendererVisibleBit = 1u << 12;
constexpr uint32_t kCustomProbeBit = 1u << 13;
constexpr int kReflectionProbeUsageShift = 14;
constexpr int kLightProbeUsageShift = 16;
constexpr uint32_t kRendererFlagsMask = 0xFFFFFF;

// Renderer kinds of the components of this engine.
constexpr int kRendererKindCount = 10;
constexpr int kMeshRendererKind = 1;
constexpr int kLineRendererKind = 6;
// Kinds 0-8 are components; above them intermediate renderers.
constexpr int kLastComponentRendererKind = 8;

class BaseRenderer
{
public:
    explicit BaseRenderer(int rendererKind);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // --- nodes ----------------------------------------------------------------------
    // Writes this renderer's node at job.outputIndex and advances it;
    // answers the node's index, or -1 when the renderer gives no node (then
    // nothing is written). The generic form fills the common data, the
    // probes (when the build wants them) and the materials; on a job thread
    // a material that is not ready makes it defer the item instead.
    virtual int AddAsRenderNode(RenderNodeBuildJob& job, const RenderNodeSourceItem& item, bool onMainThread);
    // Runs the kind's per-camera callbacks for this renderer alone, with the
    // current camera (nothing when no camera renders).
    virtual void InvokeVisibilityCallbacks() = 0;

    // --- the questions the render side asks -------------------------------------------------
    virtual void RendererBecameVisible() = 0;
    virtual void RendererBecameInvisible() = 0;
    virtual int32_t GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual int32_t GetMaterialID(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const = 0;
    // The combined mesh of a statically batched renderer, else 0.
    virtual int32_t GetStaticBatchMeshID() const { return 0; }
    // The renderer component's instance id (0 for intermediate renderers).
    virtual int32_t GetRendererInstanceID() const { return 0; }
    // Copies the world matrix into the previous world matrix.
    void RememberTransform() { m_TransformInfo.prevWorldMatrix = m_TransformInfo.worldMatrix; }

    // --- node fills (the parts a renderer kind's own preparation uses) ------------------------
    // The common data (matrices, bounds, settings, layer, ids), probes left
    // cleared. Takes the counts of the sheet and the shared geometry.
    void FillRenderNode(RenderNode& node, float lodFade);
    // The probe data, through the cameras' hooks; what the node points at
    // comes from `nodeMemory`.
    void FillRenderNodeProbes(RenderNode& node, PageBlock& nodeMemory);
    // The material list from `memory`: main thread, loading on demand.
    void FillRenderNodeMaterials(RenderNode& node, PageBlock& memory);
    // The same on a job thread: false (nothing kept) when a material is not
    // loaded or not ready.
    bool TryFillRenderNodeMaterials(RenderNode& node, PageBlock& memory);

    // --- settings ------------------------------------------------------------------------------
    int GetRendererKind() const { return int(m_Settings.rendererFlags & kRendererKindMask); }
    uint32_t GetRendererFlags() const { return m_Settings.rendererFlags; }
    // Replaces the flag bits of `mask` with `bits`.
    void SetRendererFlagBits(uint32_t mask, uint32_t bits)
    {
        m_Settings.rendererFlags = (m_Settings.rendererFlags & ~mask) | (bits & mask);
    }
    int GetShadowCastingMode() const { return int((m_Settings.rendererFlags >> kCastShadowsShift) & 3); }
    bool GetReceiveShadows() const { return (m_Settings.rendererFlags & kReceiveShadowsBit) != 0; }
    int GetMotionVectorsMode() const { return int((m_Settings.rendererFlags >> kMotionVectorsShift) & 3); }
    int GetReflectionProbeUsage() const { return int((m_Settings.rendererFlags >> kReflectionProbeUsageShift) & 3); }
    int GetLightProbeUsage() const { return int((m_Settings.rendererFlags >> kLightProbeUsageShift) & 3); }
    bool IsVisibleInScene() const { return (m_Settings.rendererFlags & kRendererVisibleBit) != 0; }

    StaticBatchInfo GetStaticBatchInfo() const { return {m_Settings.firstSubMesh, m_Settings.subMeshCount}; }
    bool IsStaticBatched() const { return m_Settings.subMeshCount != 0; }
    uint32_t GetSortKey() const { return m_Settings.sortKey; }
    // The lightmap index word: the static (baked) index in the low 16 bits,
    // the dynamic (realtime) index in the high 16 bits; 0xFFFE and 0xFFFF
    // in either half mean no lightmap of that kind.
    uint32_t GetLightmapIndexWord() const
    {
        return uint32_t(m_Settings.lightmapIndex) | (uint32_t(m_Settings.lightmapIndexDynamic) << 16);
    }
    void SetLightmapIndexWord(uint32_t word)
    {
        m_Settings.lightmapIndex = uint16_t(word & 0xFFFF);
        m_Settings.lightmapIndexDynamic = uint16_t(word >> 16);
    }
    const Vector4f& GetLightmapSTDynamic() const { return m_Settings.lightmapSTDynamic; }
    void SetLightmapSTDynamic(const Vector4f& scaleOffset) { m_Settings.lightmapSTDynamic = scaleOffset; }
    // The sorting-group word (top 20 bits: the sort point of its group,
    // 0xFFFFF none); the sorting-group registry writes it.
    void SetSortingGroup(uint32_t word) { m_Settings.sortingGroup = word; }
    const RendererNodeSettings& GetSettings() const { return m_Settings; }
    const TransformInfo& GetTransformInfoRaw() const { return m_TransformInfo; }
    TransformInfo& GetTransformInfoForUpdate() { return m_TransformInfo; }

    // The per-renderer property overrides: the sheet to write (made on first
    // use, copied first when a node still holds it), and the one in use.
    ShaderPropertySheet& GetWritablePropertySheet();
    const ShaderPropertySheet* GetPropertySheet() const { return m_Settings.propertySheet; }
    void ClearPropertySheet();

    int32_t m_LightProbeTetrahedron = -1;    // search hint kept between frames
    int32_t m_LightProbeVolumeOverride = 0;  // PPtr<GameObject>
    int32_t m_ProbeAnchor = 0;               // PPtr<Transform>

protected:
    TransformInfo m_TransformInfo;
    RendererNodeSettings m_Settings;
};

// Drops the counts a node holds of its property sheet, shared geometry and
// materials (the node's own clean-up callback is the caller's to run first).
void ReleaseRenderNodeReferences(RenderNode& node);

// Put around a job's loop over its items: while it lives, the job-thread
// material fills of this thread remember the last materials they found (or
// found not ready), so renderers sharing a material skip the object registry
// (a process-wide lock) and take the node references of that material's
// shared data in one step when the scope ends, instead of one contended
// atomic each. Valid
// because no material is destroyed or rebuilt while the node jobs run (the
// main thread waits for them). One scope per thread at a time.
class RenderNodeMaterialCacheScope
{
public:
    RenderNodeMaterialCacheScope();
    ~RenderNodeMaterialCacheScope();
    RenderNodeMaterialCacheScope(const RenderNodeMaterialCacheScope&) = delete;
    RenderNodeMaterialCacheScope& operator=(const RenderNodeMaterialCacheScope&) = delete;

    struct Entry
    {
        int32_t materialID = 0;
        int32_t used = 0;                    // 1: an entry; data null: the material is not ready
        SharedMaterialData* data = nullptr;  // one reference taken for real
        int32_t customRenderQueue = -1;
        int32_t heldReferences = 0;  // further references, added when the scope ends
    };
    static constexpr int kEntryCount = 8;

private:
    Entry m_Entries[kEntryCount];
    int m_Next = 0;  // the entry replaced next (round robin)
    RenderNodeMaterialCacheScope* m_Outer = nullptr;
    friend struct RenderNodeMaterialCacheAccess;
};
