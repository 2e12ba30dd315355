#pragma once
// MeshRenderer: the renderer (kind 1) that draws its mesh with the
// renderer's materials, one material per sub-mesh. It follows its mesh (it
// is on the mesh's user list and gets its change messages), keeps its local
// bounds in step, and turns itself into render nodes.
//
// Contract:
// - Main thread, except the node preparation on jobs and the transform
//   update, which only read the renderer and its mesh (the transform update
//   writes the renderer's own matrices and bounds).
// - A node carries counted references to the mesh's CPU and GPU data
//   (MeshRenderingData), so it draws what it was prepared with even when the
//   mesh is edited or destroyed before the draw; a node whose mesh has no
//   buffers draws nothing.
// - A stored static-batch range is clamped to the mesh's sub-meshes before
//   bounds or draws read it.
// - Stored form: the renderer's fields, then "m_AdditionalVertexStreams"
//   (PPtr<Mesh>, meta flag 1).

#include <cstdint>

#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/MeshRendering/Renderer/RendererKindTable.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"

class Mesh;
struct RenderNodeSourceItem;

class MeshRenderer final : public Renderer
{
public:
    OMBRA_OBJECT_CLASS(MeshRenderer, Renderer)

    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;

    // --- BaseRenderer ---------------------------------------------------------------------
    // Without a cached mesh -1; otherwise the mesh is uploaded when dirty
    // (main thread only; a job defers the item instead) and the node is
    // written with the mesh record and the draw callbacks.
    int AddAsRenderNode(RenderNodeBuildJob& job, const RenderNodeSourceItem& item, bool onMainThread) override;
    int32_t GetStaticBatchMeshID() const override;

    // --- the mesh ------------------------------------------------------------------------------
    void SetSharedMesh(int32_t meshID);
    int32_t GetMeshID() const { return m_MeshID; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalStreams() const { return m_CachedAdditionalStreams; }
    void SetAdditionalVertexStreams(int32_t meshID);
    void UpdateCachedMesh();
    void UpdateLocalAABB();
    // The mesh's bounds, or the box around the static-batch sub-meshes.
    AABB GetLocalAABBForMesh(const Mesh& mesh) const;
    // The mesh went away: the cached pointers only.
    void OnMeshDeleted();

    static void InitializeClass();

    OMBRA_DECLARE_TRANSFER_SLOTS(MeshRenderer)

private:
    // The static-batch range within the mesh's sub-meshes.
    void ClampStaticBatchRange(const Mesh& mesh);

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalStreams = nullptr;
    ListNode<Object> m_MeshNode;
    ListNode<Object> m_AdditionalStreamsNode;
    int32_t m_MeshID = 0;
    int32_t m_AdditionalVertexStreams = 0;
};

// Node preparation of kind 1 (registered at class set-up): on a job
// (prepare) and on the main thread (flatten, for deferred items).
void PrepareMeshRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, uint32_t count);
int FlattenMeshRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, uint32_t count,
                           uint32_t outputIndex);
// The transform update of kind 1.
void UpdateMeshRendererTransforms(RendererTransformJobData& data, const TransformEntryRef* refs, int count);
