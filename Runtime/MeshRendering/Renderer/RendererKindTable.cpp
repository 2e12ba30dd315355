/*
 * Keeps renderers' world matrices and bounds in step with their transforms, using a table of
 * update functions per renderer kind. Once a kind is registered, UpdateAllTransforms creates job
 * data for it, lets the transform dispatch feed changed entries to its update function, and
 * destroys the data afterwards; UpdateTransformInfo does the same at once for a single renderer.
 * Update functions can pass their results to StoreRendererTransform, which fills the renderer's
 * transform info and the scene's bounds array. The frame number in the job data decides when the
 * previous matrix is replaced.
 */
#include "Runtime/MeshRendering/Renderer/RendererKindTable.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"

namespace
{
RendererKindTable s_RendererKindTable;

// Job data of the immediate update of one renderer that is not in the
// scene: the bounds go to this scratch box instead.
struct SingleRendererJobData : RendererTransformJobData
{
    AABB scratch;
};

bool IsValidKind(int kind)
{
    return kind >= 0 && kind < kRendererKindCount;
}

// `userData` is the pair built in UpdateAllTransforms: the table entry and the job data shared by
// that system's batches.
void RunUpdateBatch(void* userData, int /*jobIndex*/, const TransformEntryRef* refs, int count)
{
    auto* pair = static_cast<std::pair<const RendererKindTable::Entry*, RendererTransformJobData*>*>(userData);
    pair->first->update(*pair->second, refs, count);
}
}  // namespace

RendererKindTable& GetRendererKindTable()
{
    return s_RendererKindTable;
}

RendererTransformJobData* CreateRendererTransformJobData(MemoryLabel label)
{
    auto* data = OMBRA_NEW(RendererTransformJobData, label)();
    RendererHooks* hooks = g_RendererHooks.Get();
    // The array pointer is valid only until a renderer is added to or removed from the scene, so
    // the job data must be used before that. Without hooks it is null and StoreRendererTransform
    // skips the scene part.
    data->sceneBounds = hooks != nullptr ? hooks->GetSceneBounds() : nullptr;
    return data;
}

RendererTransformJobData* CreateRendererTransformJobDataForOne(Renderer& renderer, MemoryLabel label)
{
    auto* data = OMBRA_NEW(SingleRendererJobData, label)();
    RendererHooks* hooks = g_RendererHooks.Get();
    data->sceneBounds = hooks != nullptr ? hooks->GetSceneBounds() : nullptr;
    // A renderer outside the scene has no handle to index the bounds array with. Pointing the
    // bounds at the scratch box, with the flag set, lets the same update function run unchanged.
    if (!renderer.IsInScene() || data->sceneBounds == nullptr)
    {
        data->sceneBounds = &data->scratch;
        data->singleRenderer = true;
    }
    return data;
}

void DestroyRendererTransformJobData(RendererTransformJobData* data, MemoryLabel label)
{
    if (data == nullptr)
        return;
    if (data->singleRenderer)
        OMBRA_DELETE(static_cast<SingleRendererJobData*>(data), label);
    else
        OMBRA_DELETE(data, label);
}

void StoreRendererTransform(Renderer& renderer, RendererTransformJobData& data, const Matrix4x4f& world,
                            const AABB& worldBounds, int32_t transformType)
{
    TransformInfo& info = renderer.GetTransformInfoForUpdate();
    // Only the first update in a frame moves the old matrix into the previous one. If a renderer
    // goes from A to B and then to C within frame 7, the previous matrix stays A. A frame of -1
    // means never updated; the previous matrix then equals the new one, so no motion appears.
    if (data.frame != info.transformUpdateFrame)
    {
        info.prevWorldMatrix = info.transformUpdateFrame == -1 ? world : info.worldMatrix;
        info.transformUpdateFrame = data.frame;
    }
    info.worldMatrix = world;
    info.worldAABB = worldBounds;
    info.transformType = transformType;
    if (data.sceneBounds == nullptr)
        return;
    // With the flag set the pointer addresses a single box, so it must not be indexed by a scene
    // handle.
    if (data.singleRenderer)
        *data.sceneBounds = worldBounds;
    else if (renderer.IsInScene())
        data.sceneBounds[renderer.GetSceneHandle()] = worldBounds;
}

void RendererKindTable::RegisterKind(int kind, RendererTransformUpdate update, RendererJobDataCreate create,
                                     RendererJobDataCreateForOne createForOne, RendererJobDataDestroy destroy)
{
    if (!IsValidKind(kind))
    {
        ErrorStringFormat("Renderer kind %d is out of range (0-%d)", kind, kRendererKindCount - 1);
        return;
    }
    Entry& entry = m_Entries[kind];
    entry.system = -1;
    entry.owner = false;
    // Kinds with the same update, create and destroy functions share one dispatch system. If two
    // kinds match, the second takes over the first's system number but not its ownership, so
    // UpdateAllTransforms handles that system once.
    for (const Entry& other : m_Entries)
    {
        if (&other != &entry && other.system != -1 && other.update == update && other.create == create &&
            other.destroy == destroy)
        {
            entry.system = other.system;
            break;
        }
    }
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    // Without a dispatch the system stays -1 and the kind has no owner, but its functions are
    // still stored below and UpdateTransformInfo can use them.
    if (entry.system == -1 && dispatch != nullptr)
    {
        entry.system = dispatch->RegisterSystem(kTransformChangeKindsSpatial | kTransformChangeKind3);
        entry.owner = entry.system != -1;
        // Read after the registration so that the mask can cover the new system.
        m_ChangeMask = dispatch->GetInterestMaskForKinds(kTransformChangeKind3);
    }
    entry.update = update;
    entry.create = create;
    entry.createForOne = createForOne;
    entry.destroy = destroy;
}

void RendererKindTable::UpdateAllTransforms()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    RendererTransformJobData* jobData[kRendererKindCount] = {};
    for (int kind = 0; kind < kRendererKindCount; ++kind)
    {
        const Entry& entry = m_Entries[kind];
        // Kinds that share a system are covered by its owner; creating data for them too would
        // dispatch the same system again.
        if (entry.owner && entry.create != nullptr)
        {
            jobData[kind] = entry.create(kMemRenderer);
            jobData[kind]->frame = m_CurrentFrame;
        }
    }
    for (int kind = 0; kind < kRendererKindCount; ++kind)
    {
        const Entry& entry = m_Entries[kind];
        if (jobData[kind] == nullptr || dispatch == nullptr || entry.update == nullptr)
            continue;
        // The pair lives only for this loop pass, so the dispatch has to be done with it when the
        // call returns.
        std::pair<const Entry*, RendererTransformJobData*> pair{&entry, jobData[kind]};
        dispatch->DispatchChangesAsJobs(entry.system, &RunUpdateBatch, &pair, nullptr);
    }
    for (int kind = 0; kind < kRendererKindCount; ++kind)
    {
        if (jobData[kind] != nullptr)
            m_Entries[kind].destroy(jobData[kind], kMemRenderer);
    }
    // Runs once per new frame, after the updates. Going from frame 7 to 8, renderers last updated
    // in 7 get their previous matrix set to the current one, so those that stopped show no motion.
    // Renderers that moved in 8 already carry frame 8 and are left alone, which would fail if this
    // ran before the dispatch.
    if (m_LastProcessedFrame < m_CurrentFrame)
    {
        if (RendererHooks* hooks = g_RendererHooks.Get())
            hooks->ResetPreviousMatrices(m_LastProcessedFrame);
        m_LastProcessedFrame = m_CurrentFrame;
    }
}

void RendererKindTable::InvokeFrameHooks(int32_t frame)
{
    for (const Entry& entry : m_Entries)
    {
        // The frame hook is optional for a kind.
        if (entry.frameHook != nullptr)
            entry.frameHook(frame);
    }
}

// Flags the renderer's transform entry as changed although the transform itself did not move. The
// systems registered in RegisterKind listen for this change kind, so the next UpdateAllTransforms
// can recompute the renderer.
void RendererKindTable::MarkTransformChanged(Renderer& renderer)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    GameObject* gameObject = renderer.GetGameObjectPtr();
    if (dispatch == nullptr || gameObject == nullptr)
        return;
    Transform& transform = gameObject->GetTransform();
    // Has to precede GetHierarchy and GetHierarchyIndex, which are read right after it.
    transform.EnsureHierarchy();
    TransformHierarchy* hierarchy = transform.GetHierarchy();
    if (hierarchy == nullptr)
        return;
    dispatch->MarkChanged(*hierarchy, transform.GetHierarchyIndex(), kTransformChangeKind3);
}

void RendererKindTable::UpdateTransformInfo(Renderer& renderer)
{
    const Entry& entry = m_Entries[renderer.GetRendererKind()];
    GameObject* gameObject = renderer.GetGameObjectPtr();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (entry.createForOne == nullptr || entry.update == nullptr || gameObject == nullptr)
        return;
    Transform& transform = gameObject->GetTransform();
    transform.EnsureHierarchy();
    TransformHierarchy* hierarchy = transform.GetHierarchy();
    if (hierarchy == nullptr)
        return;
    const int index = transform.GetHierarchyIndex();
    // Skipping is allowed only if the system watches this entry and its bit is clear; for system 3
    // that is the bit with value 8. An entry that is not watched proves nothing by a clear bit, so
    // it is updated.
    if (dispatch != nullptr && entry.system != -1 && dispatch->IsSystemInterested(*hierarchy, index, entry.system) &&
        (hierarchy->changedSystems[index] & (1u << entry.system)) == 0)
        return;  // up to date: the dispatch would have flagged a change
    RendererTransformJobData* data = entry.createForOne(renderer, kMemRenderer);
    // Set before the update runs, because StoreRendererTransform compares it with the renderer's
    // last update frame.
    data->frame = m_CurrentFrame;
    const TransformEntryRef ref = transform.GetEntryRef();
    entry.update(*data, &ref, 1);
    entry.destroy(data, kMemRenderer);
}

// Answers false for a kind outside the table, and otherwise whatever the callback array's Register
// reports. The check protects the array index.
bool RegisterRendererKindCallback(int kind, RendererTypeCallbackArray::Callback callback,
                                  RendererTypeCallbackArray::CallbackWithUserData callbackWithUserData, void* userData)
{
    if (!IsValidKind(kind))
        return false;
    return GetGlobalCallbacks().rendererTypeVisibility[kind].Register(callback, callbackWithUserData, userData);
}

void UnregisterRendererKindCallback(int kind, RendererTypeCallbackArray::Callback callback, void* userData)
{
    if (IsValidKind(kind))
        GetGlobalCallbacks().rendererTypeVisibility[kind].Unregister(callback, userData);
}

// Same as above for callbacks of the user-data signature; the callback's type selects the
// overload.
void UnregisterRendererKindCallback(int kind, RendererTypeCallbackArray::CallbackWithUserData callback, void* userData)
{
    if (IsValidKind(kind))
        GetGlobalCallbacks().rendererTypeVisibility[kind].Unregister(callback, userData);
}
