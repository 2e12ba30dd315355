#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"

#include <algorithm>

namespace
{
AwakeExecutionOrderFunction g_ExecutionOrder = nullptr;

struct GroupRow
{
    BuiltinType type;
    int group;
};

constexpr GroupRow kGroupRows[] = {
#define OMBRA_AWAKE_GROUP_ROW(row, group) {BuiltinType::row, group},
    OMBRA_AWAKE_GROUP_TABLE(OMBRA_AWAKE_GROUP_ROW)
#undef OMBRA_AWAKE_GROUP_ROW
};

int FindGroupRow(const TypeRecord* type)
{
    for (const GroupRow& row : kGroupRows)
    {
        if (GetBuiltinType(row.type) == type)
            return row.group;
    }
    return -1;
}

// Objects an earlier awake call destroyed no longer answer their id.
bool StillExists(const AwakeFromLoadQueue::Item& item)
{
    return item.instanceID == 0 || InstanceIDToObjectThreadSafe(item.instanceID, 1) == item.object;
}
} // namespace

void SetAwakeExecutionOrderFunction(AwakeExecutionOrderFunction function)
{
    g_ExecutionOrder = function;
}

AwakeFromLoadQueue::AwakeFromLoadQueue(MemoryLabel label)
{
    for (Group& group : m_Groups)
        group.set_memory_label(label);
}

int AwakeFromLoadQueue::GetGroupOfType(const TypeRecord* type)
{
    for (; type != nullptr; type = type->base)
    {
        int group = FindGroupRow(type);
        if (group >= 0)
            return group;
    }
    return kAwakeGroupOther;
}

void AwakeFromLoadQueue::Add(Object& object)
{
    const TypeRecord* type = object.GetType();
    m_Groups[GetGroupOfType(type)].push_back(Item{&object, object.GetInstanceID(), type});
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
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
    return GetItemCount() == 0;
}

size_t AwakeFromLoadQueue::GetItemCount() const
{
    size_t count = 0;
    for (const Group& group : m_Groups)
        count += group.size();
    return count;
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

template<class Call>
void AwakeFromLoadQueue::ForEachLiveObject(Call call)
{
    for (int g = 0; g < kAwakeGroupCount; ++g)
    {
        const bool restricted = g == kAwakeGroupGameObject;
        const uint32_t previous = restricted ? SetCallRestrictions(kCallRestrictionSendMessageWarns) : 0;
        // By index: an awake call may queue nothing here, but it may destroy
        // objects that come later in this group.
        for (size_t i = 0; i < m_Groups[g].size(); ++i)
        {
            const Item item = m_Groups[g][i];
            if (StillExists(item))
                call(*item.object);
        }
        if (restricted)
            SetCallRestrictions(previous);
    }
}

void AwakeFromLoadQueue::SortScriptsByExecutionOrder()
{
    if (g_ExecutionOrder == nullptr)
        return;
    Group& scripts = m_Groups[kAwakeGroupScripts];
    std::stable_sort(scripts.begin(), scripts.end(), [](const Item& a, const Item& b) {
        return g_ExecutionOrder(a.instanceID) < g_ExecutionOrder(b.instanceID);
    });
}

void AwakeFromLoadQueue::AwakeFromLoad(int awakeMode, bool checkConsistency)
{
    SortScriptsByExecutionOrder();
    if (checkConsistency)
        ForEachLiveObject([](Object& object) { object.CheckConsistency(); });
    ForEachLiveObject([awakeMode](Object& object) { object.AwakeFromLoad(awakeMode); });
}
