/*
 * Keeps the nodes, world boxes and visibility bytes of all scene renderers in parallel arrays,
 * where one index, the scene handle, names the same renderer in each. Additions and removals act
 * at once while nothing iterates the scene; otherwise they go into two pending lists that
 * ApplyPendingChanges works off once the iteration depth is back at 0. Each frame, culling results
 * reach NotifyBecameVisible through the after-culling callback, and NotifyBecameInvisible later
 * closes the frame and applies what was deferred. Calls back to renderers go through the installed
 * client. The end of the code creates and destroys the process-wide instance.
 */
#include "Runtime/Cameras/Scene/RendererScene.h"

#include "Runtime/Cameras/Scene/RendererSceneHooks.h"

#include <algorithm>
#include <new>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

InstalledSlot<RendererSceneClient> g_RendererSceneClient;

namespace renderer_scene
{
// Null is a normal answer here, so callers test it before use.
RendererSceneClient* Client()
{
    return g_RendererSceneClient.Get();
}

void NotifyBecameVisibleCallback(void* scene, const SceneCullingOutput& visible)
{
    static_cast<RendererScene*>(scene)->NotifyBecameVisible(visible);
}
}  // namespace renderer_scene

using namespace renderer_scene;

RendererScene::RendererScene()
    : m_Intermediate(kMemDynamicArray), m_IntermediateBounds(kMemDynamicArray), m_PendingAdditions(kMemDynamicArray),
      m_PendingRemovals(kMemDynamicArray), m_Nodes(kMemDynamicArray), m_Bounds(kMemDynamicArray),
      m_Visibility(kMemDynamicArray)
{
    // The callback list holds this object's address, so the scene has to stay where it was
    // constructed until the destructor unregisters the same function and pointer pair.
    GetGlobalCallbacks().afterCulling.Register(&NotifyBecameVisibleCallback, this);
}

RendererScene::~RendererScene()
{
    ClearIntermediateRenderers();
    ClearStaticRenderers();
    GetGlobalCallbacks().afterCulling.Unregister(&NotifyBecameVisibleCallback, this);
}

// --- Additions and removals -------------------------------------------------

int RendererScene::AddRenderer(BaseRenderer* renderer, std::int32_t layer)
{
    // The three arrays grow together, which keeps a handle valid in all of them. The box starts as
    // a default AABB and the visibility byte at 0, so the first culling that lists the node counts
    // as becoming visible.
    if (m_IterationDepth == 0)
    {
        RendererSceneNode node;
        node.renderer = renderer;
        node.layer = layer;
        m_Nodes.push_back(node);
        m_Bounds.push_back(AABB());
        m_Visibility.push_back(0);
        return int(m_Nodes.size()) - 1;
    }

    // Deferred: one entry per renderer (the last matching one is reused).
    PendingAddition* entry = nullptr;
    for (PendingAddition& pending : m_PendingAdditions)
        if (pending.renderer == renderer)
            entry = &pending;
    if (entry == nullptr)
        entry = &m_PendingAdditions.emplace_back();
    // The layer is not recorded: the client's AddToScene later leads to a fresh AddRenderer call,
    // which brings its own.
    entry->renderer = renderer;
    entry->addBeforeRemovals = true;
    // A renderer whose old node is still to be removed is added after it.
    for (std::int32_t handle : m_PendingRemovals)
        if (m_Nodes[handle].renderer == renderer && renderer != nullptr)
            entry->addBeforeRemovals = false;
    return -1;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    // The -1 that AddRenderer returns for a deferred addition is rejected here too.
    if (handle < 0 || handle >= int(m_Nodes.size()))
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[handle].renderer;
    if (m_IterationDepth > 0)
    {
        RendererSceneClient* client = Client();
        // Removing a renderer also withdraws its own deferred re-addition; otherwise
        // ApplyPendingChanges would bring it back.
        for (PendingAddition& pending : m_PendingAdditions)
        {
            if (pending.renderer != nullptr && client != nullptr && client->GetSceneHandle(*pending.renderer) == handle)
            {
                pending.renderer = nullptr;
                break;
            }
        }
        m_Nodes[handle].flags |= kSceneNodePendingRemoval;
        // A handle is recorded once however often it is removed. A second entry would make
        // ApplyPendingChanges also remove the node that had just been moved into the slot.
        if (std::find(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) == m_PendingRemovals.end())
            m_PendingRemovals.push_back(handle);
        return renderer;
    }
    RemoveNow(handle);
    return renderer;
}

void RendererScene::RemoveNow(int handle)
{
    // Static nodes keep their indices, so the slot stays as a hole. Its zeroed visibility byte
    // keeps NotifyBecameInvisible from treating it as a node seen last frame.
    if (handle < m_StaticRendererCount)
    {
        m_Visibility[handle] = 0;
        m_Nodes[handle].renderer = nullptr;
        return;
    }
    // Swap-remove: the last node always takes the freed slot, so the removed
    // node never stays behind; only the moved renderer's handle needs a
    // renderer to write to.
    const int last = int(m_Nodes.size()) - 1;
    // With 2 static nodes out of 6, removing handle 3 copies node 5 into slot 3, tells its
    // renderer the new handle 3 and leaves 5 nodes. Removing handle 5 needs only the pops.
    if (handle != last)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        m_Visibility[handle] = m_Visibility[last];
        if (m_Nodes[handle].renderer != nullptr)
            if (RendererSceneClient* client = Client())
                client->SetSceneHandle(*m_Nodes[handle].renderer, handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

void RendererScene::RemovePendingRenderer(BaseRenderer* renderer)
{
    // Entries are nulled rather than erased, so a loop over the list by index, as in ReaddPending,
    // keeps its place; null entries are skipped there.
    for (PendingAddition& pending : m_PendingAdditions)
        if (pending.renderer == renderer)
            pending.renderer = nullptr;
}

void RendererScene::SetIterating(bool begin)
{
    // A depth rather than a flag, so iterations can nest. Going back to 0 applies nothing by
    // itself: changes wait for the next ApplyPendingChanges.
    m_IterationDepth += begin ? 1 : -1;
    AssertMsg(m_IterationDepth >= 0, "RendererScene::SetIterating(false) without a matching SetIterating(true)");
}

void RendererScene::PrepareForCulling()
{
    ApplyPendingChanges();
    if (m_StaticRebuildRequested)
    {
        m_StaticRebuildRequested = false;
        RebuildStaticRenderers();
    }
}

void RendererScene::ReaddPending(bool addBeforeRemovals)
{
    RendererSceneClient* client = Client();
    // Re-adding runs AddRenderer, which never touches this list while the
    // scene is not iterated; indices stay valid even so.
    for (size_t i = 0; i < m_PendingAdditions.size(); ++i)
    {
        const PendingAddition pending = m_PendingAdditions[i];
        if (pending.renderer != nullptr && pending.addBeforeRemovals == addBeforeRemovals && client != nullptr)
            client->AddToScene(*pending.renderer);
    }
}

void RendererScene::ApplyPendingChanges()
{
    // Within a nested iteration this leaves both lists as they are for a later call.
    if (m_IterationDepth > 0)
        return;
    // These additions only append, so the recorded removal handles still name the same nodes
    // afterwards.
    ReaddPending(true);
    // Highest handle first, so that swap-removal never moves a node that is
    // still to be removed.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    // With nodes 0 to 4 and removals 1 and 4, node 4 is popped first and node 3 then fills slot 1.
    // In the other order node 4 would move to slot 1 and survive, as handle 4 would be out of
    // range.
    for (size_t i = m_PendingRemovals.size(); i-- > 0;)
    {
        const std::int32_t handle = m_PendingRemovals[i];
        if (handle < int(m_Nodes.size()))
        {
            // A static slot outlives its removal as a hole, so the flag has to be cleared
            // explicitly.
            m_Nodes[handle].flags &= ~kSceneNodePendingRemoval;
            RemoveNow(handle);
        }
    }
    m_PendingRemovals.clear();
    ReaddPending(false);
    m_PendingAdditions.clear();
}

// --- Visibility -------------------------------------------------------------

void RendererScene::NotifyBecameVisible(const SceneCullingOutput& visible)
{
    const int count = int(m_Visibility.size());
    // Dynamic indices are relative to the static count: with 10 static nodes, dynamic index 3 is
    // node 13. The intermediate and terrain lists have no visibility bytes and are not read.
    const int offsets[2] = {0, m_StaticRendererCount};
    for (int list = kCullStaticRenderers; list <= kCullDynamicRenderers; ++list)
    {
        const IndexList& indices = visible.lists[list];
        for (int i = 0; i < indices.size; ++i)
        {
            const int node = indices.indices[i] + offsets[list];
            if (node >= 0 && node < count)
                m_Visibility[node] |= kVisibleThisFrame;
        }
    }

    RendererSceneClient* client = Client();
    // A renderer may add or remove renderers from its callback; iterating defers that, so count
    // and the arrays hold for the whole loop.
    SetIterating(true);
    for (int node = 0; node < count; ++node)
    {
        // Only the exact value 1 qualifies: seen now, not last frame, not yet notified. After
        // sending, the byte is 5, so a second camera in the same frame sends nothing; a node seen
        // last frame has 3 and is skipped as well.
        if (m_Visibility[node] != kVisibleThisFrame)
            continue;
        if (client != nullptr && m_Nodes[node].renderer != nullptr)
            client->BecameVisible(*m_Nodes[node].renderer);
        m_Visibility[node] |= kBecameVisibleSent;
    }
    SetIterating(false);
}

void RendererScene::NotifyBecameInvisible()
{
    RendererSceneClient* client = Client();
    SetIterating(true);
    for (size_t node = 0; node < m_Visibility.size(); ++node)
    {
        std::uint8_t& bits = m_Visibility[node];
        // The exact value 2 means seen last frame but by no camera in this one.
        if (bits == kVisibleLastFrame && client != nullptr && m_Nodes[node].renderer != nullptr)
            client->BecameInvisible(*m_Nodes[node].renderer);
        // The shift also drops the sent bit: 5 and 3 become 2, while 2 becomes 0.
        bits = (bits & kVisibleThisFrame) ? kVisibleLastFrame : 0;
    }
    // The depth has to drop first, since ApplyPendingChanges returns at once while it is above 0.
    SetIterating(false);
    ApplyPendingChanges();
}

// --- Renderers and the static part ------------------------------------------

void RendererScene::StorePreviousMatrices(std::int32_t frame)
{
    RendererSceneClient* client = Client();
    if (client == nullptr)
        return;
    for (const RendererSceneNode& node : m_Nodes)
        if (node.renderer != nullptr)
            client->StorePreviousMatrix(*node.renderer, frame);
}

void RendererScene::ClearStaticRenderers()
{
    for (RendererSceneNode& node : m_Nodes)
        node.staticIndex = -1;
    // Remove every hole; a node moved into a freed slot is looked at again.
    m_StaticRendererCount = 0;
    // The count must already be 0 here: RemoveNow would only null a static hole again, and i would
    // never advance. For A, hole, C, hole, slot 1 first receives the last hole, then C, leaving A
    // and C.
    for (int i = 0; i < int(m_Nodes.size());)
    {
        if (m_Nodes[i].renderer == nullptr)
            RemoveNow(i);
        else
            ++i;
    }
}

void RendererScene::RebuildStaticRenderers()
{
    // Without an occlusion system there is no baked data to order the
    // static part by: it stays empty.
    ClearStaticRenderers();
}

void RendererScene::AddIntermediateRenderer(IntermediateRenderer* renderer, const AABB& bounds)
{
    IntermediateEntry entry;
    entry.renderer = renderer;
    m_Intermediate.push_back(entry);
    m_IntermediateBounds.push_back(bounds);
}

void RendererScene::ClearIntermediateRenderers(int first)
{
    RendererSceneClient* client = Client();
    // Releases come before the arrays shrink, while the pointers are still held. With 5 entries
    // and first = 2, entries 2 to 4 are released and 2 remain.
    for (int i = first; i < int(m_Intermediate.size()); ++i)
        if (m_Intermediate[i].renderer != nullptr && client != nullptr)
            client->ReleaseIntermediateRenderer(*m_Intermediate[i].renderer);
    if (first < int(m_Intermediate.size()))
    {
        m_Intermediate.resize_uninitialized(std::max(first, 0));
        m_IntermediateBounds.resize_uninitialized(std::max(first, 0));
    }
}

void RendererScene::FillCullingInput(SceneCullingInput& input) const
{
    // The lists point into the live arrays, so they hold only until a node is added or removed.
    // The other lists of the input are left untouched.
    input.lists[kCullStaticRenderers] = {GetNodes(), GetBounds(), m_StaticRendererCount};
    input.lists[kCullDynamicRenderers] = {GetDynamicNodes(), GetDynamicBounds(), GetDynamicRendererCount()};
}

// --- The process-wide scene -------------------------------------------------

namespace renderer_scene
{
// Raw storage, so no constructor runs during C++ static initialisation; CreateRendererScene builds
// the object in place.
alignas(RendererScene) unsigned char s_SceneStorage[sizeof(RendererScene)];
RendererScene* s_Scene = nullptr;

void CreateSceneAtStart(void*)
{
    CreateRendererScene();
}

void DestroySceneAtEnd(void*)
{
    DestroyRendererScene();
}

StaticInitCleanupRegistration s_RendererSceneRegistration(&CreateSceneAtStart, &DestroySceneAtEnd, 0);
}  // namespace renderer_scene

void CreateRendererScene()
{
    if (s_Scene != nullptr)
        return;
    // The pointer is set before the hooks go in, because they reach the scene through
    // GetRendererScenePtr.
    s_Scene = new (s_SceneStorage) RendererScene();
    InstallCamerasPlayerRenderingHooks();
    InstallCamerasRendererHooks();
}

void DestroyRendererScene()
{
    if (s_Scene == nullptr)
        return;
    // Hooks come out in reverse order of installation and before the destructor runs, so none of
    // them is left leading to a scene being torn down.
    RemoveCamerasRendererHooks();
    RemoveCamerasPlayerRenderingHooks();
    // Placement new needs an explicit destructor call; the storage can then hold a new scene.
    s_Scene->~RendererScene();
    s_Scene = nullptr;
}

RendererScene* GetRendererScenePtr()
{
    return s_Scene;
}

RendererScene& GetRendererScene()
{
    AssertMsg(s_Scene != nullptr, "The renderer scene is used outside the engine's static initialisation and clean-up");
    return *s_Scene;
}

void UpdateRenderersBeforeCulling()
{
    if (RendererSceneClient* client = Client())
        client->UpdateRenderersBeforeCulling();
}
