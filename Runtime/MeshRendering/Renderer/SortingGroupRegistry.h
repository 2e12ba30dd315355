#pragma once
// SortingGroupRegistry: the renderer sorting groups of the scene. A group
// is a place in the world (its transform) with a sorting layer and order;
// the renderers listed with it sort as one object at the group's place, in
// the group's layer and order, whatever their own are.
//
// Contract:
// - One registry per process, made by the engine's start-up registry and
//   destroyed at its clean-up (GetSortingGroupRegistry is null outside).
// - Main thread only.
// - Groups are numbered by slot, stable while the group lives; a removed
//   group's slot is reused. A group may sit inside another (its parent
//   slot); a renderer is listed with at most one group, and leaves its list
//   when it joins another, when the group goes, and when it is destroyed.
// - Update, once per frame before the cameras render: one sort point per
//   group that is inside no other group, in slot order -- its transform's
//   world position as the centre of a box of extent (1, 1, 1), and the
//   group's layer and order as a sort key ordered like a renderer's (layer,
//   then order); then every listed renderer takes the index of its outermost
//   group's sort point as the top 20 bits of its sorting-group word. The
//   cameras copy the sort points into each camera's shared scene.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/AABB.h"

class BaseRenderer;

// A sort point that a group of renderers share (a renderer's override index
// selects it): its bounds' centre sorts them, its group is their first sort
// key.
struct SortPointOverride
{
    AABB bounds;
    std::uint32_t sortGroup = 0;
};

// The sort key of a sorting layer and order, as a renderer's sort key orders
// them: unsigned comparison by layer, then by order.
std::uint32_t MakeSortingGroupKey(std::int16_t sortingLayer, std::int16_t sortingOrder);

class SortingGroupRegistry
{
public:
    // Answers the group's slot; `parent` is the slot of the group it sits
    // in, -1 for none.
    int AddGroup(std::int32_t transformID, std::int16_t sortingLayer, std::int16_t sortingOrder, int parent = -1);
    // The group's renderers leave it (their sorting-group word back to none);
    // groups inside it are inside none from now on.
    void RemoveGroup(int group);
    void SetGroupOrder(int group, std::int16_t sortingLayer, std::int16_t sortingOrder);
    bool IsGroup(int group) const;

    // Lists the renderer with the group (leaving any other list first).
    void AddRenderer(int group, BaseRenderer& renderer);
    // Takes it off its list, its sorting-group word back to none.
    void RemoveRenderer(BaseRenderer& renderer);

    void Update();
    const dynamic_array<SortPointOverride>& GetSortPoints() const { return m_SortPoints; }

private:
    struct Group
    {
        bool live = false;
        std::int32_t transformID = 0;
        std::int16_t sortingLayer = 0;
        std::int16_t sortingOrder = 0;
        int parent = -1;
        std::vector<BaseRenderer*> renderers;
    };
    int RootOf(int group) const;

    std::vector<Group> m_Groups;
    dynamic_array<SortPointOverride> m_SortPoints{kMemRenderer};
};

SortingGroupRegistry* GetSortingGroupRegistry();
