// MeshRenderer (see MeshRenderer.h): the mesh it follows, its bounds, its
// render nodes on jobs and on the main thread, the transform update of kind
// 1, the class set-up and the stored form.

#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"

#include <algorithm>

#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"
#include "Runtime/MeshRendering/Renderer/RendererKindTable.h"
#include "Runtime/MeshRendering/Renderer/RendererStoredForm.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"

OMBRA_BIND_OBJECT_CLASS(MeshRenderer, &MeshRenderer::InitializeClass, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(MeshRenderer);

template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The temporary PPtr gives the plain id its stored reference form; the id is copied back so
    // that a loaded value reaches the field.
    PPtr<Mesh> streams(m_AdditionalVertexStreams);
    transfer.Transfer(streams, "m_AdditionalVertexStreams", kHideInEditorMask);
    m_AdditionalVertexStreams = streams.GetInstanceID();
}

namespace
{
void OnMeshModified(Object* receiver, int, MessageData*)
{
    static_cast<MeshRenderer*>(receiver)->UpdateLocalAABB();
}

void OnMeshDeleted(Object* receiver, int, MessageData*)
{
    static_cast<MeshRenderer*>(receiver)->OnMeshDeleted();
}

// Moves the user node to a new mesh (or off every list for null).
void Follow(Mesh*& cached, Mesh* mesh, ListNode<Object>& node)
{
    // The pointer and the list membership change together, so the node sits in the user list of
    // the mesh the pointer names. It leaves the old list before it joins the new one.
    cached = mesh;
    node.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(node);
}

bool NeedsUpload(const Mesh* mesh)
{
    // Either dirty flag is enough. Null counts as nothing to upload, so a renderer without
    // additional streams passes.
    return mesh != nullptr && (mesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0;
}

// The mesh part of a node that the common fill left empty.
bool FillMeshNode(RenderNode& node, const MeshRenderer& renderer, PageBlock& memory)
{
    // Expects a cached mesh; AddAsRenderNode has returned before this point when there is none.
    Mesh* mesh = renderer.GetCachedMesh();
    Mesh* streams = renderer.GetCachedAdditionalStreams();
    auto* record = static_cast<MeshRenderingData*>(memory.Append(sizeof(MeshRenderingData)));
    if (record == nullptr)
        return false;
    // The page block hands out raw bytes, so the record is constructed in place before Init.
    new (record) MeshRenderingData();
    record->Init(&mesh->GetSharedMeshData(), &mesh->GetSharedRenderingData(),
                 streams != nullptr ? &streams->GetSharedMeshData() : nullptr,
                 streams != nullptr ? &streams->GetSharedRenderingData() : nullptr, renderer.GetInstanceID());
    node.meshKey = mesh->GetUniqueID();
    node.customData = record;
    // Batched through the device's batching draw, and instanced where the
    // material and pass allow it (the common fill marks nothing of its own).
    node.batchingFlags = kRenderNodeBatchable | kRenderNodeInstancingRequest;
    node.draw = &MeshNodeDraw;
    node.drawBatch = &MeshNodeDrawBatch;
    // Set only once the record exists; a node whose record got no memory keeps the null clean-up
    // from the common fill.
    node.cleanup = &MeshNodeCleanup;
    return true;
}

// One node: false when the item must wait for the main thread.
bool PrepareMeshNode(RenderNodeBuildJob& job, const RenderNodeSourceItem& item, bool onMainThread)
{
    // Both callers check the renderer kind first, which is what makes this unchecked cast valid.
    auto* renderer = static_cast<MeshRenderer*>(static_cast<Renderer*>(item.renderer));
    // An item being removed or without a mesh counts as handled: it gives no node and needs no
    // second try.
    if ((item.sceneFlags & kSceneNodePendingRemoval) != 0 || renderer->GetCachedMesh() == nullptr)
        return true;
    // On a job, -1 means that the item was deferred. On the main thread nothing is left to wait
    // for, so the answer is true in any case.
    return renderer->AddAsRenderNode(job, item, onMainThread) != -1 || onMainThread;
}
}  // namespace

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kMeshRendererKind, label, mode), m_MeshNode(this), m_AdditionalStreamsNode(this)
{
}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    // One check of the modify message's id covers all three registrations.
    if (kOnDidModifyMesh.messageId >= 0)
    {
        handler.RegisterMessageCallback(*TypeOf<MeshRenderer>(), kOnDidModifyMeshBounds, &OnMeshModified);
        handler.RegisterMessageCallback(*TypeOf<MeshRenderer>(), kOnDidModifyMesh, &OnMeshModified);
        // The leading :: picks the file's callback; inside this method the bare name would find
        // the member function of the same name.
        handler.RegisterMessageCallback(*TypeOf<MeshRenderer>(), kOnDidModifyMeshDelete, &::OnMeshDeleted,
                                        GetBuiltinType(BuiltinType::Mesh));
    }
    GetRendererKindTable().RegisterKind(kMeshRendererKind, &UpdateMeshRendererTransforms,
                                        &CreateRendererTransformJobData, &CreateRendererTransformJobDataForOne,
                                        &DestroyRendererTransformJobData);
    // Both functions are entered under the mesh kind: the flatten function prepares nodes as on
    // the main thread, the prepare function as on a job.
    RegisterRenderNodeType(kMeshRendererKind, &FlattenMeshRenderNodes, &PrepareMeshRenderNodes);
}

void MeshRenderer::CleanupBeforeDestroy()
{
    // The nodes are embedded in this object, so they have to leave the meshes' user lists before
    // it goes away; otherwise the lists would link to dead memory.
    m_MeshNode.RemoveFromList();
    m_AdditionalStreamsNode.RemoveFromList();
    Super::CleanupBeforeDestroy();
}

void MeshRenderer::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    UpdateCachedMesh();
}

// --- the mesh ------------------------------------------------------------------------------------

void MeshRenderer::SetSharedMesh(int32_t meshID)
{
    m_MeshID = meshID;
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(int32_t meshID)
{
    m_AdditionalVertexStreams = meshID;
    UpdateCachedMesh();
}

// Brings the cached pointers in line with the two stored ids. The other methods work with the
// cached pointers, so a changed id has no effect until this has run.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = PPtr<Mesh>(m_MeshID).Resolve();
    if (mesh != m_CachedMesh)
    {
        // The batch range indexes the old mesh's sub-meshes, so it is dropped when one mesh
        // replaces another. When there was no mesh before, as on the first resolve after loading,
        // the range is kept.
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        Follow(m_CachedMesh, mesh, m_MeshNode);
    }
    Mesh* streams = PPtr<Mesh>(m_AdditionalVertexStreams).Resolve();
    if (streams != m_CachedAdditionalStreams)
        Follow(m_CachedAdditionalStreams, streams, m_AdditionalStreamsNode);
    // Runs even when neither pointer changed, so the batch range is clamped and the bounds are
    // renewed on every call.
    UpdateLocalAABB();
}

void MeshRenderer::OnMeshDeleted()
{
    // Only the cached pointers are dropped. The stored ids remain, and the next UpdateCachedMesh
    // resolves them again.
    m_CachedMesh = nullptr;
    m_CachedAdditionalStreams = nullptr;
    UpdateLocalAABB();
}

void MeshRenderer::ClampStaticBatchRange(const Mesh& mesh)
{
    // A stored range may name sub-meshes the mesh does not have: keep it
    // within them, so bounds and draws never read past the list.
    const uint32_t subMeshes = mesh.GetSubMeshCount();
    // A count of 0 means "not statically batched" and has no range to clamp.
    if (m_Settings.subMeshCount == 0)
        return;
    // With 4 sub-meshes, a range of 5 from index 3 becomes 1 from index 3, and a range of 2 from
    // index 6 also becomes 1 from index 3. A mesh without sub-meshes gives 0 and 0, which reads as
    // not batched from then on.
    const uint32_t first = std::min<uint32_t>(m_Settings.firstSubMesh, subMeshes > 0 ? subMeshes - 1 : 0);
    const uint32_t count = std::min<uint32_t>(m_Settings.subMeshCount, subMeshes - std::min(first, subMeshes));
    m_Settings.firstSubMesh = uint16_t(first);
    m_Settings.subMeshCount = uint16_t(count);
}

AABB MeshRenderer::GetLocalAABBForMesh(const Mesh& mesh) const
{
    const uint32_t count = m_Settings.subMeshCount;
    // An unbatched renderer takes the bounds of the whole mesh, a batched one only those of its
    // own sub-meshes. The range is used unchecked here, so ClampStaticBatchRange must have run for
    // this mesh.
    if (count == 0)
        return mesh.GetBounds();
    const uint32_t first = m_Settings.firstSubMesh;
    if (count == 1)
        return mesh.GetSubMesh(first).localAABB;
    // Starts from the first sub-mesh's box and not from zero, which would pull the origin into the
    // result. Boxes spanning 1 to 2 and 4 to 6 on an axis join to 1 to 6.
    Vector3f low = mesh.GetSubMesh(first).localAABB.GetMin();
    Vector3f high = mesh.GetSubMesh(first).localAABB.GetMax();
    for (uint32_t i = first + 1; i < first + count; ++i)
    {
        low = Min(low, mesh.GetSubMesh(i).localAABB.GetMin());
        high = Max(high, mesh.GetSubMesh(i).localAABB.GetMax());
    }
    return AABB::FromMinMax(low, high);
}

void MeshRenderer::UpdateLocalAABB()
{
    if (m_CachedMesh != nullptr)
    {
        // Clamping has to come first, because the next line indexes the sub-mesh list with the
        // range.
        ClampStaticBatchRange(*m_CachedMesh);
        SetLocalAABB(GetLocalAABBForMesh(*m_CachedMesh));
    }
    else
        SetLocalAABB(AABB::zero);
    // The world bounds depend on the local box, so they are marked stale in the empty case too.
    MarkBoundsDirty();
}

int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    // Needs both a mesh and a non-empty batch range; in every other case the answer is 0.
    return m_CachedMesh != nullptr && IsStaticBatched() ? m_CachedMesh->GetInstanceID() : 0;
}

// --- nodes ---------------------------------------------------------------------------------------

int MeshRenderer::AddAsRenderNode(RenderNodeBuildJob& job, const RenderNodeSourceItem& item, bool onMainThread)
{
    if (m_CachedMesh == nullptr)
        return -1;
    // Checked before the common fill takes any reference, so deferring here leaves nothing to
    // release.
    if (NeedsUpload(m_CachedMesh) || NeedsUpload(m_CachedAdditionalStreams))
    {
        if (!onMainThread)
        {
            // Uploads go through the device's ordered stream from the main thread.
            job.DeferRenderNode(item);
            return -1;
        }
        if (NeedsUpload(m_CachedMesh))
            m_CachedMesh->CreateMesh();
        if (NeedsUpload(m_CachedAdditionalStreams))
            m_CachedAdditionalStreams->CreateMesh();
    }
    // May defer on its own when a material is not ready; it has then dropped its references, and
    // -1 is simply passed on.
    const int index = Renderer::AddAsRenderNode(job, item, onMainThread);
    if (index < 0)
        return -1;
    RenderNode& node = job.GetNodes()[index];
    if (!FillMeshNode(node, *this, job.GetNodeMemory()))
    {
        // No memory for the mesh record: the node stays, drawing nothing.
        node.draw = nullptr;
        // The common fill has already advanced the output index, so the slot cannot be withdrawn;
        // null draw functions make it inert instead.
        node.drawBatch = nullptr;
    }
    return index;
}

void PrepareMeshRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, uint32_t count)
{
    // Declared outside the loop so that all items share the cache; its destructor adds the
    // gathered material counts after the last item.
    RenderNodeMaterialCacheScope materials;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Stops at the first item of another kind instead of skipping it, so the caller has to
        // pass mesh renderers as one unbroken run.
        if (items[i].renderer == nullptr || items[i].renderer->GetRendererKind() != kMeshRendererKind)
            break;
        PrepareMeshNode(job, items[i], false);
    }
}

int FlattenMeshRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, uint32_t count,
                           uint32_t outputIndex)
{
    job.outputIndex = outputIndex;
    int last = -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (items[i].renderer == nullptr || items[i].renderer->GetRendererKind() != kMeshRendererKind)
            break;
        // Whether a node was written shows only in the output index, because PrepareMeshNode also
        // answers true for items it skips. Starting at 10 with three items, the second without a
        // mesh, the nodes are 10 and 11 and the result is 11; with no node at all it stays -1.
        const uint32_t before = job.outputIndex;
        PrepareMeshNode(job, items[i], true);
        if (job.outputIndex != before)
            last = int(job.outputIndex - 1);
    }
    return last;
}

// --- the transform update ------------------------------------------------------------------------

void UpdateMeshRendererTransforms(RendererTransformJobData& data, const TransformEntryRef* refs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Each reference names a slot in a transform hierarchy. An empty slot, a transform without
        // a game object and an object without a MeshRenderer are passed over.
        Transform* changed = refs[i].hierarchy->transforms[refs[i].index];
        GameObject* gameObject = changed != nullptr ? changed->GetGameObjectPtr() : nullptr;
        MeshRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<MeshRenderer>() : nullptr;
        if (renderer == nullptr)
            continue;
        const Transform& transform = renderer->GetTransformForRendering();
        Matrix4x4f world;
        transform.GetLocalToWorldMatrix(world);
        const AABB& local = renderer->GetTransformInfoRaw().localAABB;
        const Vector3f center = world.MultiplyPoint3(local.m_Center);
        // The world box that encloses the turned local box: each axis adds its absolute components
        // scaled by the local extent, as negative ones would otherwise shrink it. Extents (1, 2,
        // 3) turned 90 degrees about Z become (2, 1, 3).
        const Vector3f extent = Abs(world.GetAxisX()) * local.m_Extent.x + Abs(world.GetAxisY()) * local.m_Extent.y +
                                Abs(world.GetAxisZ()) * local.m_Extent.z;
        StoreRendererTransform(*renderer, data, world, AABB(center, extent),
                               int32_t(transform.GetWorldTransformType()));
    }
}
