#pragma once
// AwakeFromLoadQueue: objects waiting for one AwakeFromLoad pass, woken group
// by group in load order -- managers first, then game objects, transforms,
// textures, shaders, materials, other assets, components, and script
// components last. Activation puts newly active components into one; loading
// and cloning put whole batches of objects.
//
// Contract:
// - 16 groups (GetGroupOfType): the scripting layer's class load bucket when
//   it is below 16 (LoadingScriptSupport.h), else the first row of
//   OMBRA_AWAKE_GROUP_RULES the class is or derives from, else
//   kAwakeGroupOther. Groups 6, 8-11, 13 and 14 stay empty without scripts.
// - The queue does not own its objects. Add may run on any thread that owns
//   the queue (loading fills queues on the loading thread); RegisterObjects
//   enters every object in the object registry under one hold of the registry
//   lock, and nothing else is called under that lock.
// - The awake passes run on the main thread with no lock of the queue's held,
//   with the scripting construction context cleared around every awake call,
//   and only for objects that still exist: a queued object whose instance id
//   no longer names it (an earlier awake call destroyed it) is skipped;
//   objects without an id are woken as queued. The game-object group runs
//   with the call-restriction word at kCallRestrictionSendMessageWarns, put
//   back afterwards.
// - An object added with awake = false is registered with the others and kept
//   out of every awake and consistency pass: loading adds objects whose data
//   could not be read that way, so nothing runs on half-read state while
//   references to them stay valid.
//
// Index: the group rules, the class.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/Object.h"

// X(ClassRow, Group), tested in this order; a class takes the group of the
// first row it is or derives from.
#define OMBRA_AWAKE_GROUP_RULES(X) \
    X(Transform, 2)                \
    X(QuarnBehaviour, 15)          \
    X(GameObject, 1)               \
    X(Component, 12)               \
    X(GameManager, 0)              \
    X(Material, 5)                 \
    X(Shader, 4)                   \
    X(Texture, 3)

enum : int
{
    kAwakeGroupGameManagers = 0,
    kAwakeGroupGameObject = 1,
    kAwakeGroupTransforms = 2,
    kAwakeGroupOther = 7,
    kAwakeGroupComponents = 12,
    kAwakeGroupScripts = 15,
    kAwakeGroupCount = 16,
};

class AwakeFromLoadQueue
{
public:
    struct Item
    {
        Object* object;
        int32_t instanceID;
        const TypeRecord* type;
        bool awake = true;
    };
    using Group = dynamic_array<Item>;

    explicit AwakeFromLoadQueue(MemoryLabel label = kMemTempAlloc);
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    // Appends the object to its class's group; with awake false it is only
    // registered.
    void Add(Object& object, bool awake = true);
    // Reserves `count` items in every group.
    void Reserve(size_t count);
    void Clear();
    bool IsEmpty() const;
    size_t GetItemCount() const;
    const Group& GetGroup(int group) const { return m_Groups[group]; }
    // Appends every instance id, group by group, in the groups' current order.
    void AppendInstanceIDs(dynamic_array<int32_t>& out) const;

    // Registers every queued object under one hold of the registry lock.
    void RegisterObjects();
    // The repair every loaded batch gets before anything walks it, damaged
    // data being the only thing it changes: the links of the queued
    // transforms as a whole (RepairLoadedTransformLinks: no loop of fathers,
    // fathers and children agree), components listed again by the game
    // object of the batch they name, then CheckConsistency of the game
    // objects (repeated, unloadable and foreign components dropped, exactly
    // one transform), each repair reported.
    void RepairLoadedHierarchy();
    // The checked pass (activation, cloning, loading operations, scene
    // loads): with `checkConsistency`, RepairLoadedHierarchy and
    // CheckConsistency of the transforms first; then group by group -- the script group sorted by execution
    // order ascending (ties: larger instance id first), the other groups in
    // insertion order -- the group's CheckConsistency (except the two already
    // checked) and AwakeFromLoad(awakeMode).
    void AwakeFromLoad(int awakeMode, bool checkConsistency = false);
    // The pass of objects read from a stored file: RepairLoadedHierarchy,
    // then every group sorted by instance id ascending and
    // AwakeFromLoad(kAwakeFromStoredFile).
    void AwakeInInstanceIDOrder();

    // The group objects of `type` go to.
    static int GetGroupOfType(const TypeRecord* type);

private:
    template <class Visit>
    void ForEachLiveItem(int group, Visit visit);
    void SortScriptsByExecutionOrder();
    void RepairTransformLinks();
    void RelistComponentsInOwners();

    Group m_Groups[kAwakeGroupCount];
};
