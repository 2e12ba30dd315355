/*
 * Sorts queued objects into groups by type, then walks the groups in index order to repair, check
 * and wake them. Both awake passes reach the objects through one visitor that tests each item
 * again just before the call, because an earlier call may have destroyed it. That test looks the
 * instance id up, so objects with an id have to be registered before a pass or they are passed
 * over. A pass does not empty the queue; the items stay until they are cleared.
 */
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"

#include <algorithm>
#include <unordered_set>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/LoadingScriptSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

// GetGroupOfType uses any bucket below kNoClassLoadBucket directly as an index into m_Groups, so
// the two constants must stay equal.
static_assert(kNoClassLoadBucket == kAwakeGroupCount, "a class load bucket of 16 or more means none");

namespace
{
struct GroupRule
{
    BuiltinType type;
    int group;
};

// The first match wins, so a class has to stand before its bases: were the Component row first, a
// Transform would land in group 12 instead of 2.
constexpr GroupRule kGroupRules[] = {
#define OMBRA_AWAKE_GROUP_ROW(row, group) {BuiltinType::row, group},
    OMBRA_AWAKE_GROUP_RULES(OMBRA_AWAKE_GROUP_ROW)
#undef OMBRA_AWAKE_GROUP_ROW
};

// Objects an earlier awake call destroyed no longer answer their id.
bool StillExists(const AwakeFromLoadQueue::Item& item)
{
    // The pointer is only compared, never followed, so it may dangle here. An id that now names
    // another object fails the comparison too. Id 0 cannot be looked up and counts as existing.
    return item.instanceID == 0 || InstanceIDToObjectThreadSafe(item.instanceID, kLookupLoadedOnly) == item.object;
}

void AwakeObject(Object& object, int awakeMode)
{
    ScriptConstructionContextClearScope context;
    object.AwakeFromLoad(awakeMode);
}

void CheckObject(Object& object)
{
    object.CheckConsistency();
}
}  // namespace

AwakeFromLoadQueue::AwakeFromLoadQueue(MemoryLabel label)
{
    for (Group& group : m_Groups)
        group.set_memory_label(label);
}

int AwakeFromLoadQueue::GetGroupOfType(const TypeRecord* type)
{
    if (type == nullptr)
        return kAwakeGroupOther;
    // A usable bucket wins over the rule table: 9 gives group 9 at once, while 16 or a negative
    // value falls through to the rules.
    const int classBucket = GetClassLoadBucket(*type);
    if (classBucket >= 0 && classBucket < kNoClassLoadBucket)
        return classBucket;
    for (const GroupRule& rule : kGroupRules)
    {
        if (IsDerivedFrom(*type, *GetBuiltinType(rule.type)))
            return rule.group;
    }
    return kAwakeGroupOther;
}

void AwakeFromLoadQueue::Add(Object& object, bool awake)
{
    const TypeRecord* type = object.GetType();
    m_Groups[GetGroupOfType(type)].push_back(Item{&object, object.GetInstanceID(), type, awake});
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
    // Any single group may receive the whole batch, so a count of 100 makes room for 1600 items in
    // total.
    for (Group& group : m_Groups)
        group.reserve(count);
}

void AwakeFromLoadQueue::Clear()
{
    for (Group& group : m_Groups)
        group.clear_dealloc();
}

bool AwakeFromLoadQueue::IsEmpty() const
{
    // Items queued with awake false count as well, so a queue that is not empty may still have
    // nothing to wake.
    return GetItemCount() == 0;
}

size_t AwakeFromLoadQueue::GetItemCount() const
{
    size_t count = 0;
    for (const Group& group : m_Groups)
        count += group.size();
    return count;
}

void AwakeFromLoadQueue::AppendInstanceIDs(dynamic_array<int32_t>& out) const
{
    out.reserve(out.size() + GetItemCount());
    for (const Group& group : m_Groups)
    {
        for (const Item& item : group)
            out.push_back(item.instanceID);
    }
}

void AwakeFromLoadQueue::RegisterObjects()
{
    ObjectRegistryLock lock;
    for (Group& group : m_Groups)
    {
        for (Item& item : group)
            Object::RegisterLoadedObjectNoLock(item.object);
    }
}

template <class Visit>
void AwakeFromLoadQueue::ForEachLiveItem(int group, Visit visit)
{
    // The restriction covers consistency checks as well as awakes of this group. The loop must not
    // return early, or the changed word would stay in force.
    const bool restricted = group == kAwakeGroupGameObject;
    const uint32_t previous = restricted ? SetCallRestrictions(kCallRestrictionSendMessageWarns) : 0;
    // By index and by copy: the calls may destroy later objects of the group.
    for (size_t i = 0; i < m_Groups[group].size(); ++i)
    {
        // The size is read again each round, so an item that a call appends to this group is still
        // visited in the same walk.
        const Item item = m_Groups[group][i];
        if (item.awake && StillExists(item))
            visit(*item.object);
    }
    if (restricted)
        SetCallRestrictions(previous);
}

void AwakeFromLoadQueue::SortScriptsByExecutionOrder()
{
    Group& scripts = m_Groups[kAwakeGroupScripts];
    // The orders are asked once per object, not once per comparison.
    struct Keyed
    {
        int order;
        Item item;
    };
    dynamic_array<Keyed> keyed(kMemTempAlloc);
    keyed.reserve(scripts.size());
    for (const Item& item : scripts)
        keyed.push_back(Keyed{GetScriptExecutionOrder(item.instanceID), item});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
        // Orders 0, -50, 0 with ids 12, 10, 20 come out as ids 10, 20, 12.
        return x.order != y.order ? x.order < y.order : x.item.instanceID > y.item.instanceID;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        scripts[i] = keyed[i].item;
}

void AwakeFromLoadQueue::RepairTransformLinks()
{
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    transforms.reserve(m_Groups[kAwakeGroupTransforms].size());
    for (const Item& item : m_Groups[kAwakeGroupTransforms])
    {
        // StillExists comes before Is because Is reads the object. The type test is needed since a
        // class load bucket can put other classes into this group.
        if (item.awake && item.object != nullptr && StillExists(item) && item.object->Is<Transform>())
            transforms.push_back(static_cast<Transform*>(item.object));
    }
    RepairLoadedTransformLinks(transforms.data(), transforms.size());
}

void AwakeFromLoadQueue::RelistComponentsInOwners()
{
    std::unordered_set<const Object*> gameObjects;
    for (const Item& item : m_Groups[kAwakeGroupGameObject])
        if (item.awake && item.object != nullptr && StillExists(item))
            gameObjects.insert(item.object);
    // Components are spread over several groups (transforms, components, scripts, or wherever a
    // bucket puts them), so every group but the game objects' is searched.
    for (int g = 0; g < kAwakeGroupCount; ++g)
    {
        if (g == kAwakeGroupGameObject)
            continue;
        for (const Item& item : m_Groups[g])
        {
            if (!item.awake || item.object == nullptr || !item.object->Is<Ombra::Component>() || !StillExists(item))
                continue;
            auto* component = static_cast<Ombra::Component*>(item.object);
            // False only restores the list entry, as this queue wakes the component later. Owners
            // outside the batch are left to the component's own CheckConsistency.
            if (gameObjects.count(component->GetGameObjectPtr()) != 0)
                component->RelistInOwner(false);
        }
    }
}

void AwakeFromLoadQueue::RepairLoadedHierarchy()
{
    // The game objects' repairs may merge transforms, which walks their
    // trees: the links are made sound first. A component that names a game
    // object of the batch which lost it from its list (a damaged reference
    // there) is listed again before that game object's check, which would
    // otherwise find no transform and make a second one.
    RepairTransformLinks();
    RelistComponentsInOwners();
    ForEachLiveItem(kAwakeGroupGameObject, CheckObject);
}

void AwakeFromLoadQueue::AwakeFromLoad(int awakeMode, bool checkConsistency)
{
    ASSERT_MAIN_THREAD();
    if (checkConsistency)
    {
        RepairLoadedHierarchy();
        ForEachLiveItem(kAwakeGroupTransforms, CheckObject);
    }
    // The order is settled before the first group wakes. A script added by an awake call of an
    // earlier group therefore runs after the sorted ones, whatever its execution order.
    SortScriptsByExecutionOrder();
    for (int g = 0; g < kAwakeGroupCount; ++g)
    {
        const bool checkedAlready = g == kAwakeGroupGameObject || g == kAwakeGroupTransforms;
        // A whole group is checked before its first object wakes, and by then all lower groups are
        // awake.
        if (checkConsistency && !checkedAlready)
            ForEachLiveItem(g, CheckObject);
        ForEachLiveItem(g, [awakeMode](Object& object) { AwakeObject(object, awakeMode); });
    }
}

void AwakeFromLoadQueue::AwakeInInstanceIDOrder()
{
    RepairLoadedHierarchy();
    for (int g = 0; g < kAwakeGroupCount; ++g)
    {
        // Sorting just before each group wakes also places items that earlier groups' awake calls
        // added: ids 8, 3, 5 wake as 3, 5, 8. Scripts follow their ids here too, not their
        // execution order.
        std::stable_sort(m_Groups[g].begin(), m_Groups[g].end(),
                         [](const Item& x, const Item& y) { return x.instanceID < y.instanceID; });
        ForEachLiveItem(g, [](Object& object) { AwakeObject(object, kAwakeFromStoredFile); });
    }
}
