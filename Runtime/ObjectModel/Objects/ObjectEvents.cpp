// The event list of an object: a singly linked list of reference-counted
// nodes. A node is held once by its registration and once by every walk in
// progress over it, and goes back to the pool when the last hold goes.
//
// A callback may add and remove nodes during a walk: the walk visits exactly
// the nodes it held when it began, skips those removed since, and frees them
// when it lets go.

#include <atomic>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"

struct ObjectEventNode
{
    void* target;
    ObjectEventNode* next;
    ObjectEventCallback callback;
    std::atomic<int32_t> referenceCount;
};

static_assert(sizeof(ObjectEventNode) == 32, "event nodes are 32-byte pool blocks");

namespace
{
// Nodes are fixed-size blocks of the "Manager" label, 16-byte aligned.
ObjectEventNode* NewEventNode(void* target, ObjectEventNode* next, ObjectEventCallback callback)
{
    void* memory = AllocateMemory(sizeof(ObjectEventNode), 16, kMemManager, 0, __FILE__, __LINE__);
    ObjectEventNode* node = static_cast<ObjectEventNode*>(memory);
    node->target = target;
    node->next = next;
    node->callback = callback;
    new (&node->referenceCount) std::atomic<int32_t>(1);
    return node;
}

void ReleaseEventNode(ObjectEventNode* node)
{
    if (node->referenceCount.fetch_sub(1) == 1)
        FreeMemory(node, kMemManager);
}

bool Matches(const ObjectEventNode* node, ObjectEventCallback callback, void* target)
{
    return node->callback == callback && node->target == target;
}
}  // namespace

void Object::AddEvent(ObjectEventCallback callback, void* target)
{
    AssertMsg(callback != nullptr, "Object::AddEvent needs a callback.");
    if (callback != nullptr)
        m_EventList = NewEventNode(target, m_EventList, callback);
}

bool Object::RemoveEvent(ObjectEventCallback callback, void* target)
{
    for (ObjectEventNode** link = &m_EventList; *link != nullptr; link = &(*link)->next)
    {
        ObjectEventNode* node = *link;
        if (!Matches(node, callback, target))
            continue;
        *link = node->next;
        ReleaseEventNode(node);
        return true;
    }
    return false;
}

bool Object::HasEvent(ObjectEventCallback callback, void* target) const
{
    for (const ObjectEventNode* node = m_EventList; node != nullptr; node = node->next)
    {
        if (Matches(node, callback, target))
            return true;
    }
    return false;
}

void Object::InvokeEvent(Object* object, int eventKind)
{
    // The walk holds every node listed now, in list order. Callbacks may unlink
    // any of them (the link structure then no longer leads through them), so
    // the walk keeps its own list: every held node is visited and released.
    dynamic_array<ObjectEventNode*> held(kMemTempAlloc);
    for (ObjectEventNode* node = object->m_EventList; node != nullptr; node = node->next)
    {
        node->referenceCount.fetch_add(1);
        held.push_back(node);
    }

    for (ObjectEventNode* node : held)
    {
        // More than the walk's own holds: still registered.
        if (node->referenceCount.load() > 1)
            node->callback(node->target, object, eventKind);
        ReleaseEventNode(node);
    }
}

void Object::ReleaseEvents()
{
    ObjectEventNode* node = m_EventList;
    m_EventList = nullptr;
    while (node != nullptr)
    {
        ObjectEventNode* next = node->next;
        ReleaseEventNode(node);
        node = next;
    }
}
