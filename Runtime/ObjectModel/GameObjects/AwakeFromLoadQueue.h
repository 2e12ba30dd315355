#pragma once
// AwakeFromLoadQueue: objects waiting for one AwakeFromLoad pass, woken in
// class-priority order. Activation puts newly active components into one;
// loading and cloning put whole batches of objects.
//
// Contract:
// - 16 groups, one per class priority (kAwakeGroups below); an object goes to
//   the group of its class, or of the nearest base class with a row. Within a
//   group objects keep the order they were added in, except the script group,
//   which is sorted by execution order (stable) before it is woken.
// - AwakeFromLoad wakes only objects that still exist: a queued object whose
//   instance id no longer names it (destroyed by an earlier awake call) is
//   skipped. Objects without an id are woken as queued.
// - The call-restriction word holds kCallRestrictionSendMessageWarns while the
//   game-object group is woken, and is put back afterwards.
// - The queue does not own its objects. Main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/Object.h"

// X(ClassRow, Group): the class rows with a group of their own. Any other
// class takes its nearest listed base's group; a class below none of them
// (Object, EditorExtension) takes kAwakeGroupOther.
#define OMBRA_AWAKE_GROUP_TABLE(X) \
    X(GameManager, 0)              \
    X(Texture, 1)                  \
    X(Shader, 2)                   \
    X(Material, 3)                 \
    X(Mesh, 4)                     \
    X(SampleClip, 5)               \
    X(NamedObject, 6)              \
    X(GameObject, 8)               \
    X(Transform, 9)                \
    X(MeshFilter, 10)              \
    X(Camera, 11)                  \
    X(Renderer, 12)                \
    X(Component, 13)               \
    X(Behaviour, 14)               \
    X(QuarnBehaviour, 15)

enum : int
{
    kAwakeGroupOther = 7,
    kAwakeGroupGameObject = 8,
    kAwakeGroupScripts = 15,
    kAwakeGroupCount = 16,
};

// The execution order of a script component (by instance id); lower runs first.
using AwakeExecutionOrderFunction = int (*)(int32_t instanceID);
// Installed by the scripting bridge; without it every script has order 0.
void SetAwakeExecutionOrderFunction(AwakeExecutionOrderFunction function);

class AwakeFromLoadQueue
{
public:
    struct Item
    {
        Object* object;
        int32_t instanceID;
        const TypeRecord* type;
    };
    using Group = dynamic_array<Item>;

    explicit AwakeFromLoadQueue(MemoryLabel label = kMemTempAlloc);
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    void Add(Object& object);
    void Reserve(size_t count);
    void Clear();
    bool IsEmpty() const;
    size_t GetItemCount() const;
    const Group& GetGroup(int group) const { return m_Groups[group]; }

    // Registers every queued object under one registry lock.
    void RegisterObjects();
    // With checkConsistency, CheckConsistency on every object first; then
    // AwakeFromLoad(mode), group by group.
    void AwakeFromLoad(int awakeMode, bool checkConsistency = false);

    // The group objects of `type` go to.
    static int GetGroupOfType(const TypeRecord* type);

private:
    template<class Call>
    void ForEachLiveObject(Call call);
    void SortScriptsByExecutionOrder();

    Group m_Groups[kAwakeGroupCount];
};
