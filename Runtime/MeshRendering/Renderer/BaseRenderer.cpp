/*
 * Turns a renderer's stored transform, settings and material slots into a render node, and drops
 * the references such a node holds. On the main thread the fill loads and builds materials on
 * demand; on a job thread a material that is not ready undoes the fill and defers the item. Job
 * fills go through a small per-thread material cache, which gathers the reference counts of
 * repeated materials and adds them in one step. Nodes share the property sheet with the renderer,
 * so a sheet a node still holds is copied before it is written.
 */
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"

#include <new>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/MeshRendering/Renderer/SortingGroupRegistry.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"

BaseRenderer::BaseRenderer(int rendererKind)
{
    // The mask keeps the kind inside its six bits. Kind 1 gives 1 + 64 + 256 + 1024 = 0x541:
    // shadow casting mode 1, shadows received, motion vectors mode 1, and the visible and probe
    // bits clear.
    m_Settings.rendererFlags = (uint32_t(rendererKind) & kRendererKindMask) | (1u << kCastShadowsShift) |
                               kReceiveShadowsBit | (1u << kMotionVectorsShift);
}

// Only the top 20 bits of the group word decide membership; the low 12 are masked off before the
// comparison.
BaseRenderer::~BaseRenderer()
{
    // A renderer in a sorting group leaves the group's list.
    if ((m_Settings.sortingGroup & 0xFFFFF000u) != kNoSortingGroup)
        if (SortingGroupRegistry* groups = GetSortingGroupRegistry())
            groups->RemoveRenderer(*this);
    ClearPropertySheet();
}

// Copy on write: a count of 1 means that the renderer alone holds the sheet and it is changed in
// place. Fetch the reference anew for each round of writes, because once a node has taken a count
// the next call returns a different sheet.
ShaderPropertySheet& BaseRenderer::GetWritablePropertySheet()
{
    // A reference to the pointer field, so the assignments below replace the renderer's own sheet.
    ShaderPropertySheet*& sheet = m_Settings.propertySheet;
    if (sheet == nullptr)
        sheet = OMBRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    else if (sheet->GetRefCount() > 1)
    {
        // A node of this frame still reads the sheet: write to a copy.
        ShaderPropertySheet* copy = OMBRA_NEW(ShaderPropertySheet, kMemShader)(*sheet, kMemShader);
        // Released only after the copy is made; the nodes' counts keep the old sheet alive with
        // the values they were filled with.
        ReleaseSharedObject(sheet, sheet->GetMemoryLabel());
        sheet = copy;
    }
    return *sheet;
}

void BaseRenderer::ClearPropertySheet()
{
    if (m_Settings.propertySheet == nullptr)
        return;
    ReleaseSharedObject(m_Settings.propertySheet, m_Settings.propertySheet->GetMemoryLabel());
    m_Settings.propertySheet = nullptr;
}

// Overwrites the node's fields without releasing what they held, so a node that still owns
// references must go through ReleaseRenderNodeReferences first.
void BaseRenderer::FillRenderNode(RenderNode& node, float lodFade)
{
    node.probes = RenderNodeProbes{};
    node.worldMatrix = m_TransformInfo.worldMatrix;
    node.prevWorldMatrix = m_TransformInfo.prevWorldMatrix;
    node.worldAABB = m_TransformInfo.worldAABB;
    node.localAABB = m_TransformInfo.localAABB;
    node.transformType = m_TransformInfo.transformType;
    // Copies the raw sheet and geometry pointers too, so the counts have to be taken right after;
    // otherwise the later release would drop counts the node never had.
    node.settings = m_Settings;
    if (node.settings.propertySheet != nullptr)
        node.settings.propertySheet->AddRef();
    if (node.settings.sharedGeometry != nullptr)
        node.settings.sharedGeometry->AddRef();
    node.nodeKind = kRenderNodeRenderer;
    node.lodFade = lodFade;
    node.layer = GetLayer();
    // Kinds 0 to 8 report their component's id; kind 9, an intermediate renderer, gets 0.
    node.instanceID = GetRendererKind() <= kLastComponentRendererKind ? GetRendererInstanceID() : 0;
    node.renderer = this;
    // What the renderer kind's own preparation and the queue fill later.
    node.geometryCounts[0] = node.geometryCounts[1] = 0;
    node.materialCount = 0;
    node.materials = nullptr;
    node.customData = nullptr;
    node.meshKey = 0;
    node.batchingFlags = 0;
    node.draw = nullptr;
    node.drawBatch = nullptr;
    node.cleanup = nullptr;
}

// Without hooks the probes stay as FillRenderNode cleared them, so this has to run after it.
void BaseRenderer::FillRenderNodeProbes(RenderNode& node, PageBlock& nodeMemory)
{
    if (RendererHooks* hooks = g_RendererHooks.Get())
        hooks->FillRenderNodeProbes(*this, node, nodeMemory);
}

namespace
{
// The entries are raw memory: each must be written before it is read or released.
RenderNodeMaterial* AllocateMaterialList(PageBlock& memory, int count)
{
    void* bytes = memory.Append(sizeof(RenderNodeMaterial) * size_t(count));
    return bytes != nullptr ? static_cast<RenderNodeMaterial*>(bytes) : nullptr;
}

// Null entries are skipped because a main-thread fill may leave a slot without shared data.
void ReleaseMaterialList(RenderNodeMaterial* list, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (list[i].sharedMaterialData != nullptr)
            ReleaseSharedMaterialData(list[i].sharedMaterialData);
    }
}
}  // namespace

// The operations on the calling thread's cache scope. Without a scope Find misses, Remember does
// nothing and Return answers false, so the fills work the same way, only with a real count for
// each reference.
struct RenderNodeMaterialCacheAccess
{
    using Entry = RenderNodeMaterialCacheScope::Entry;
    static thread_local RenderNodeMaterialCacheScope* t_Current;

    static Entry* Find(int32_t materialID)
    {
        if (t_Current == nullptr)
            return nullptr;
        // A hit may carry null data, which means "known not ready"; callers must tell that from a
        // miss.
        for (Entry& entry : t_Current->m_Entries)
            if (entry.used != 0 && entry.materialID == materialID)
                return &entry;
        return nullptr;
    }
    // Remembers a material whose data the caller acquired (one reference),
    // or null for one that is not ready; the entry it replaces hands over
    // what it held.
    static void Remember(int32_t materialID, SharedMaterialData* data, int32_t queue)
    {
        if (t_Current == nullptr)
            return;
        // Round robin over eight entries: the ninth remembered material replaces the first one.
        Entry& entry = t_Current->m_Entries[t_Current->m_Next];
        t_Current->m_Next = (t_Current->m_Next + 1) % RenderNodeMaterialCacheScope::kEntryCount;
        Flush(entry);
        // Held references start at 0 because the count the caller acquired already belongs to the
        // first node's list.
        entry = Entry{materialID, 1, data, queue, 0};
    }
    // Gives back a reference taken through the cache (a deferred item's).
    static bool Return(SharedMaterialData* data)
    {
        if (t_Current == nullptr)
            return false;
        // Undoes one ++heldReferences without touching the shared count. False means that the
        // reference was a real one and the caller must release it.
        for (Entry& entry : t_Current->m_Entries)
            if (entry.data == data && entry.heldReferences > 0)
            {
                --entry.heldReferences;
                return true;
            }
        return false;
    }
    // With three nodes sharing a material, the first took a real count and the other two left
    // heldReferences at 2, so one AddRefs(2) settles them. Until then the shared count is lower
    // than what the nodes hold, so the entry must not be overwritten unflushed.
    static void Flush(Entry& entry)
    {
        if (entry.data != nullptr && entry.heldReferences > 0)
            entry.data->AddRefs(entry.heldReferences);
        entry = Entry{};
    }
};

thread_local RenderNodeMaterialCacheScope* RenderNodeMaterialCacheAccess::t_Current = nullptr;

RenderNodeMaterialCacheScope::RenderNodeMaterialCacheScope() : m_Outer(RenderNodeMaterialCacheAccess::t_Current)
{
    AssertMsg(m_Outer == nullptr, "A render-node material cache is already active on this thread.");
    RenderNodeMaterialCacheAccess::t_Current = this;
}

RenderNodeMaterialCacheScope::~RenderNodeMaterialCacheScope()
{
    // Settles the outstanding counts of every entry; the nodes filled under this scope own their
    // references in full only after this loop.
    for (Entry& entry : m_Entries)
        RenderNodeMaterialCacheAccess::Flush(entry);
    RenderNodeMaterialCacheAccess::t_Current = m_Outer;
}

namespace
{
// Releases the entries a failed job fill took, the cached ones back to the cache.
void ReleaseJobMaterialList(RenderNodeMaterial* list, int count)
{
    // `count` is the index of the slot that failed, so only the entries before it are visited; the
    // failed one took no reference.
    for (int i = 0; i < count; ++i)
    {
        SharedMaterialData* data = list[i].sharedMaterialData;
        if (data != nullptr && !RenderNodeMaterialCacheAccess::Return(data))
            ReleaseSharedMaterialData(data);
    }
}

// Fills entry i from slot i: the material's shared data and queue, the
// default material with -1 for an empty or dead slot. `onJob` reads only
// loaded materials that are built already.
bool FillMaterialEntry(RenderNodeMaterial& entry, int32_t materialID, bool onJob)
{
    // Slot id 0 bypasses the cache: it stands for an empty slot and resolves to the default
    // material below.
    if (onJob && materialID != 0)
    {
        if (RenderNodeMaterialCacheScope::Entry* cached = RenderNodeMaterialCacheAccess::Find(materialID))
        {
            entry = RenderNodeMaterial{cached->data, cached->customRenderQueue};
            if (cached->data == nullptr)
                return false;
            // The node's reference is only noted here; Flush adds it to the shared count later.
            ++cached->heldReferences;
            return true;
        }
    }
    Material* material = nullptr;
    if (materialID != 0)
    {
        Object* object =
            onJob ? InstanceIDToObjectThreadSafe(materialID, kLookupLoadedOnly) : InstanceIDToObject(materialID);
        material = object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
        // Tells two cases of a failed lookup apart: an object that is available but not loaded
        // defers the item, while an id with no object behind it is a dead slot and gets the
        // default material.
        if (onJob && material == nullptr && IsObjectAvailable(materialID))
            return false;  // stored but not loaded yet: the main thread loads it
    }
    int32_t queue = -1;
    if (material != nullptr)
        queue = material->GetCustomRenderQueue();
    else
        material = GetDefaultMaterial();
    if (material == nullptr)
    {
        entry = RenderNodeMaterial{nullptr, -1};
        // Without even a default material the main thread accepts an empty entry, while a job
        // defers.
        return !onJob;
    }
    // On a job a null result means that the data is not ready yet; the main thread uses the
    // acquiring call instead.
    SharedMaterialData* data = onJob ? material->TryAcquireSharedMaterialData() : material->AcquireSharedMaterialData();
    entry = RenderNodeMaterial{data, queue};
    // The id check keeps the default material from being remembered under a dead slot's id. Null
    // data is remembered as well, so further renderers with that material defer without another
    // lookup.
    if (onJob && materialID != 0 && material->GetInstanceID() == materialID)
        RenderNodeMaterialCacheAccess::Remember(materialID, data, queue);
    return data != nullptr;
}

bool FillMaterials(BaseRenderer& renderer, RenderNode& node, PageBlock& memory, bool onJob)
{
    const int count = renderer.GetMaterialCount();
    node.materialCount = 0;
    node.materials = nullptr;
    if (count < 1)
        return true;
    RenderNodeMaterial* list = AllocateMaterialList(memory, count);
    if (list == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
    {
        // Only a job gives up on a failed entry; the main thread keeps the entry with null data
        // and goes on to the next slot.
        if (!FillMaterialEntry(list[i], renderer.GetMaterialID(i), onJob) && onJob)
        {
            ReleaseJobMaterialList(list, i);
            return false;
        }
    }
    // Set only when the list is complete, so ReleaseRenderNodeReferences never walks a half-filled
    // one.
    node.materials = list;
    node.materialCount = uint32_t(count);
    return true;
}
}  // namespace

void BaseRenderer::FillRenderNodeMaterials(RenderNode& node, PageBlock& memory)
{
    // The result can be dropped: on the main thread false only means that the list got no memory,
    // and the node then has zero materials.
    FillMaterials(*this, node, memory, false);
}

bool BaseRenderer::TryFillRenderNodeMaterials(RenderNode& node, PageBlock& memory)
{
    return FillMaterials(*this, node, memory, true);
}

int BaseRenderer::AddAsRenderNode(RenderNodeBuildJob& job, const RenderNodeSourceItem& item, bool onMainThread)
{
    const uint32_t index = job.outputIndex;
    RenderNode& node = job.GetNodes()[index];
    FillRenderNode(node, item.lodFade);
    if (job.WantsLightProbes())
        FillRenderNodeProbes(node, job.GetNodeMemory());
    if (onMainThread)
        FillRenderNodeMaterials(node, job.GetNodeMemory());
    else if (!TryFillRenderNodeMaterials(node, job.GetNodeMemory()))
    {
        // FillRenderNode already took the sheet and geometry counts. They are dropped before the
        // item is deferred, since filling it again takes new ones.
        ReleaseRenderNodeReferences(node);
        job.DeferRenderNode(item);
        return -1;
    }
    // Advanced last, so a deferred item leaves its slot to the next one. Starting at 5, success
    // returns 5 and leaves 6; a deferral returns -1 and leaves 5.
    job.outputIndex = index + 1;
    return int(index);
}

void ReleaseRenderNodeReferences(RenderNode& node)
{
    if (node.settings.propertySheet != nullptr)
        ReleaseSharedObject(node.settings.propertySheet, node.settings.propertySheet->GetMemoryLabel());
    if (node.settings.sharedGeometry != nullptr)
        ReleaseSharedObject(node.settings.sharedGeometry, node.settings.sharedGeometry->GetMemoryLabel());
    // The cleared pointers make a second call on the same node harmless. The list's memory is not
    // freed here, as it belongs to the page block it came from.
    node.settings.propertySheet = nullptr;
    node.settings.sharedGeometry = nullptr;
    if (node.materials != nullptr)
        ReleaseMaterialList(node.materials, int(node.materialCount));
    node.materials = nullptr;
    node.materialCount = 0;
}
