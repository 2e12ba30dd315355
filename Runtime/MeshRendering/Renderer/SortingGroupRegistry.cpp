/*
 * Keeps sorting groups in a vector of slots and turns them into sort points that renderers refer
 * to by index. Adding, removing and reordering only edit the slots; Update then rebuilds the
 * points and writes each listed renderer's index. A layer, order or membership change therefore
 * shows in the sort points and indices only after the next Update. The lists hold raw renderer
 * pointers, so a renderer must leave its list before it is destroyed.
 */
#include "Runtime/MeshRendering/Renderer/SortingGroupRegistry.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
constexpr std::uint32_t kSortGroupIndexMask = 0xFFFFF000u;
constexpr int kSortGroupIndexShift = 12;

SortingGroupRegistry* s_SortingGroups = nullptr;

void CreateSortingGroupRegistry(void*)
{
    if (s_SortingGroups == nullptr)
        s_SortingGroups = OMBRA_NEW(SortingGroupRegistry, kMemRenderer)();
}

void DestroySortingGroupRegistry(void*)
{
    OMBRA_DELETE(s_SortingGroups, kMemRenderer);
    // Null again, so the getter answers null from here on and a later creation makes a new
    // registry.
    s_SortingGroups = nullptr;
}

StaticInitCleanupRegistration s_SortingGroupRegistration(&CreateSortingGroupRegistry, &DestroySortingGroupRegistry, 0);

// Replaces the top 20 bits and keeps the low 12: index 3 on a word ending in 0x025 gives 0x3025.
void SetGroupIndex(BaseRenderer& renderer, std::uint32_t index)
{
    const std::uint32_t word = renderer.GetSettings().sortingGroup;
    renderer.SetSortingGroup((index << kSortGroupIndexShift) | (word & ~kSortGroupIndexMask));
}
}  // namespace

// Each half biased by 0x8000, as the renderer's own key is: without a carry
// from the order into the layer (an order of -1 stays in its layer).
std::uint32_t MakeSortingGroupKey(std::int16_t sortingLayer, std::int16_t sortingOrder)
{
    // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFF and 0
    // becomes 0x8000, so layer 0 gives 0x80007FFF for order -1, below 0x80008000 for order 0.
    const std::uint32_t layer = std::uint32_t(std::uint16_t(sortingLayer)) ^ 0x8000u;
    const std::uint32_t order = std::uint32_t(std::uint16_t(sortingOrder)) ^ 0x8000u;
    return (layer << 16) | order;
}

SortingGroupRegistry* GetSortingGroupRegistry()
{
    return s_SortingGroups;
}

int SortingGroupRegistry::AddGroup(std::int32_t transformID, std::int16_t sortingLayer, std::int16_t sortingOrder,
                                   int parent)
{
    // The lowest dead slot is taken first; the vector grows only when every slot is live, so
    // existing slot numbers never shift.
    auto free = std::find_if(m_Groups.begin(), m_Groups.end(), [](const Group& g) { return !g.live; });
    if (free == m_Groups.end())
        free = m_Groups.insert(m_Groups.end(), Group());
    Group& group = *free;
    group.live = true;
    group.transformID = transformID;
    group.sortingLayer = sortingLayer;
    group.sortingOrder = sortingOrder;
    group.parent = IsGroup(parent) ? parent : -1;
    group.renderers.clear();
    return int(free - m_Groups.begin());
}

void SortingGroupRegistry::RemoveGroup(int group)
{
    if (!IsGroup(group))
        return;
    // Must run before the slot is wiped, since the list of renderers to reset goes with it.
    for (BaseRenderer* renderer : m_Groups[group].renderers)
        SetGroupIndex(*renderer, kNoSortingGroup >> kSortGroupIndexShift);
    m_Groups[group] = Group();
    // A child still naming this slot would end up inside whatever group reuses it.
    for (Group& other : m_Groups)
        if (other.parent == group)
            other.parent = -1;
}

void SortingGroupRegistry::SetGroupOrder(int group, std::int16_t sortingLayer, std::int16_t sortingOrder)
{
    if (!IsGroup(group))
        return;
    m_Groups[group].sortingLayer = sortingLayer;
    m_Groups[group].sortingOrder = sortingOrder;
}

bool SortingGroupRegistry::IsGroup(int group) const
{
    return group >= 0 && std::size_t(group) < m_Groups.size() && m_Groups[group].live;
}

void SortingGroupRegistry::AddRenderer(int group, BaseRenderer& renderer)
{
    if (!IsGroup(group))
        return;
    // Leaves the renderer without a group index until the next Update, even when it rejoins the
    // same group.
    RemoveRenderer(renderer);
    m_Groups[group].renderers.push_back(&renderer);
}

void SortingGroupRegistry::RemoveRenderer(BaseRenderer& renderer)
{
    for (Group& group : m_Groups)
    {
        const auto found = std::find(group.renderers.begin(), group.renderers.end(), &renderer);
        if (found == group.renderers.end())
            continue;
        group.renderers.erase(found);
        SetGroupIndex(renderer, kNoSortingGroup >> kSortGroupIndexShift);
        // AddRenderer keeps a renderer on one list at most, so the first match ends the search. A
        // renderer on no list keeps its word untouched.
        return;
    }
}

int SortingGroupRegistry::RootOf(int group) const
{
    // Parents are live groups; the walk is bounded in case a chain loops.
    for (std::size_t steps = 0; steps < m_Groups.size() && m_Groups[group].parent >= 0; ++steps)
        group = m_Groups[group].parent;
    return group;
}

void SortingGroupRegistry::Update()
{
    m_SortPoints.clear();
    // Nested groups keep this "none" value; their renderers look up the root's entry instead.
    std::vector<std::uint32_t> pointOfGroup(m_Groups.size(), kNoSortingGroup >> kSortGroupIndexShift);
    for (std::size_t slot = 0; slot < m_Groups.size(); ++slot)
    {
        const Group& group = m_Groups[slot];
        if (!group.live || group.parent >= 0)
            continue;
        const Transform* transform = PPtr<Transform>(group.transformID).Resolve();
        SortPointOverride point;
        // A transform that does not resolve puts the point at the origin, so the group still gets
        // an index.
        point.bounds = AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f),
                            Vector3f(1.0f, 1.0f, 1.0f));
        point.sortGroup = MakeSortingGroupKey(group.sortingLayer, group.sortingOrder);
        pointOfGroup[slot] = std::uint32_t(m_SortPoints.size());
        m_SortPoints.push_back(point);
    }
    // A second pass is needed because a child may sit in a lower slot than its parent: with slot 0
    // freed and the parent in slot 1, a new child takes slot 0, before the parent's point exists.
    for (std::size_t slot = 0; slot < m_Groups.size(); ++slot)
        if (m_Groups[slot].live)
            for (BaseRenderer* renderer : m_Groups[slot].renderers)
                SetGroupIndex(*renderer, pointOfGroup[RootOf(int(slot))]);
}
