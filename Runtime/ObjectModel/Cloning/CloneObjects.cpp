#include "Runtime/ObjectModel/Cloning/CloneObjects.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"
#include "Runtime/ObjectModel/Transform/TransformPose.h"

// Index: the remap table, scratch arrays, producing single clones, cloning a
// transform subtree, placement, the awake pass.

// The one place outside Transform that edits a child list: a cloned subtree
// joins an existing parent.
struct TransformCloneAccess
{
    static void AppendChild(Transform& parent, Transform& child) { parent.m_Children.push_back(&child); }
};

namespace
{
InstalledFunctionSlot<CopyScriptClassFunction> s_CopyScriptClass;

// The per-entry scratch of a subtree copy: on the stack up to N elements,
// else one "TempAlloc" block. Elements start uninitialised.
template <class T, size_t N>
class CloneScratch
{
public:
    explicit CloneScratch(size_t count)
        : m_Data(count <= N
                     ? m_Stack
                     : static_cast<T*>(AllocateMemory(count * sizeof(T), 16, kMemTempAlloc, 0, __FILE__, __LINE__)))
    {
    }
    ~CloneScratch()
    {
        if (m_Data != m_Stack)
            FreeMemory(m_Data, kMemTempAlloc);
    }
    CloneScratch(const CloneScratch&) = delete;
    CloneScratch& operator=(const CloneScratch&) = delete;

    T* data() { return m_Data; }
    T& operator[](size_t index) { return m_Data[index]; }
    bool IsOnStack() const { return m_Data == m_Stack; }

private:
    T m_Stack[N];
    T* m_Data;
};

constexpr size_t kStackPointers = 249;
constexpr size_t kStackIndices = 499;

bool IsScriptComponent(const Object& object)
{
    return object.IsDerivedFrom(*GetBuiltinType(BuiltinType::QuarnBehaviour));
}

// A fresh object of the source's class, registered without the lock (the
// caller holds it), with its pair recorded.
Object* ProduceCloneOf(const Object& source, TempRemapTable& remap)
{
    Object* clone = Object::Produce(source.GetType(), 0, kMemBaseObject, ObjectCreationMode::RegisterNoLock);
    if (clone == nullptr)
        return nullptr;
    remap.Add(source, *clone);
    CopyScriptClassFunction copyScriptClass = s_CopyScriptClass.Get();
    if (copyScriptClass != nullptr && IsScriptComponent(source))
        copyScriptClass(source, *clone);
    return clone;
}

// The game object of one copied entry: its state and a clone of every
// component at the same index, each already belonging to the clone. Null
// when any of them could not be produced (what was produced stays recorded).
GameObject* CloneGameObjectShell(const GameObject& source, TempRemapTable& remap)
{
    auto* clone = static_cast<GameObject*>(ProduceCloneOf(source, remap));
    if (clone == nullptr)
        return nullptr;
    GameObject::CopyStateForClone(source, *clone);
    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        const Ombra::Component* component = source.GetComponentPairAtIndex(i).component;
        if (component == nullptr)
            continue;
        Object* componentClone = ProduceCloneOf(*component, remap);
        if (componentClone == nullptr)
            return nullptr;
        clone->AttachComponentWithoutNotification(static_cast<Ombra::Component*>(componentClone));
    }
    return clone;
}

// The clone transform that takes the entry copied from `source`, with its
// game object and that game object's other components; null when any of
// them could not be produced.
Transform* CloneTransformFor(Transform& source, TempRemapTable& remap)
{
    GameObject* gameObject = source.GetGameObjectPtr();
    if (gameObject == nullptr)
        return static_cast<Transform*>(ProduceCloneOf(source, remap));
    GameObject* clone = CloneGameObjectShell(*gameObject, remap);
    return clone != nullptr ? clone->QueryTransform() : nullptr;
}

// Takes back the clones recorded from `first` on (none of them is awake or
// linked anywhere yet).
void DiscardClones(TempRemapTable& remap, size_t first)
{
    for (size_t i = first; i < remap.size(); ++i)
    {
        if (Object* clone = InstanceIDToObject(remap.begin()[i].clone))
            DestroyObjectNoLock(clone);
    }
    remap.Truncate(first);
}

// Cloning a transform subtree (root `root`, optional parent); the caller
// holds the registry lock. False when nothing could be cloned.
bool CloneTransformSubtree(Transform& root, Transform* parent, TempRemapTable& remap)
{
    root.EnsureHierarchy();
    if (parent != nullptr)
        parent->EnsureHierarchy();
    if (root.GetHierarchy() == nullptr || (parent != nullptr && parent->GetHierarchy() == nullptr))
        return false;
    const uint32_t count = root.GetHierarchy()->subtreeSizes[root.GetHierarchyIndex()];

    // The clones first, in the source's depth-first order, so that a failure
    // leaves no half-built entries behind.
    const size_t firstPair = remap.size();
    CloneScratch<Transform*, kStackPointers> clones(count);
    bool complete = true;
    for (uint32_t k = 0, from = uint32_t(root.GetHierarchyIndex()); k < count && complete;
         ++k, from = uint32_t(root.GetHierarchy()->next[from]))
    {
        clones[k] = CloneTransformFor(*root.GetHierarchy()->transforms[from], remap);
        complete = clones[k] != nullptr;
    }
    if (!complete)
    {
        DiscardClones(remap, firstPair);
        return false;
    }

    // Reserve the entries. Growing the parent's block may move the source
    // too (a clone placed under its own source), so the source is read after.
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    const uint32_t ownMask = dispatch != nullptr ? dispatch->GetOwnSystemMask() : 0;
    TransformHierarchy* target;
    int first = 0;
    int last = int(count) - 1;
    if (parent != nullptr)
    {
        EnsureHierarchyCapacity(*parent, count);
        target = parent->GetHierarchy();
        CopySubtreeIntoFreeSlots(*root.GetHierarchy(), root.GetHierarchyIndex(), *target, first, last, ownMask, true);
    }
    else
    {
        target = CreateTransformHierarchy(count);
        if (target == nullptr)
        {
            DiscardClones(remap, firstPair);
            return false;
        }
        CopySubtree(*root.GetHierarchy(), root.GetHierarchyIndex(), *target, ownMask, true);
    }
    const TransformHierarchy& source = *root.GetHierarchy();

    // sources: target entry -> source transform; indexMap: source entry -> target entry.
    CloneScratch<Transform*, kStackPointers> sources(target->capacity);
    CloneScratch<int, kStackIndices> indexMap(source.capacity);
    int from = root.GetHierarchyIndex();
    int to = first;
    for (uint32_t k = 0; k < count; ++k, from = source.next[from], to = target->next[to])
    {
        indexMap[size_t(from)] = to;
        sources[size_t(to)] = source.transforms[from];
        target->transforms[to] = clones[k];
    }
    for (int e = first; e != -1; e = target->next[e])
    {
        const int sourceParent = source.parentIndices[sources[size_t(e)]->GetHierarchyIndex()];
        if (e == first)
            target->parentIndices[e] = parent != nullptr ? parent->GetHierarchyIndex() : -1;
        else
            target->parentIndices[e] = indexMap[size_t(sourceParent)];
    }
    WireClonedEntries(*target, sources.data(), indexMap.data(), first);

    if (parent != nullptr)
    {
        const int insertAfter = GetLastDescendantIndex(*parent);
        LinkRangeAfter(*target, insertAfter, first, last);
        TransformCloneAccess::AppendChild(*parent, *target->transforms[first]);
        AddToSubtreeSizes(*target, parent->GetHierarchyIndex(), int(count));
        if (TransformHierarchyChangeDispatch* structural = GetTransformHierarchyChangeDispatch())
            structural->DispatchSelfAndAncestors(*target, parent->GetHierarchyIndex(), kHierarchyChangeChildren);
    }
    if (TransformChangeDispatch* changes = GetTransformChangeDispatch())
        changes->QueueHierarchy(*target);
    return true;
}
}  // namespace

// --- the remap table ---------------------------------------------------------------

TempRemapTable::TempRemapTable(MemoryLabel label) : m_Pairs(label)
{
    m_Pairs.reserve(kInitialCapacity);
}

void TempRemapTable::Add(const Object& source, const Object& clone)
{
    m_Pairs.push_back(CloneRemapPair{source.GetInstanceID(), clone.GetInstanceID()});
}

void TempRemapTable::Truncate(size_t count)
{
    if (count < m_Pairs.size())
        m_Pairs.resize_uninitialized(count);
}

void TempRemapTable::Sort()
{
    std::sort(m_Pairs.begin(), m_Pairs.end(),
              [](const CloneRemapPair& a, const CloneRemapPair& b) { return a.source < b.source; });
}

int32_t TempRemapTable::Remap(int32_t sourceID) const
{
    const CloneRemapPair* found =
        std::lower_bound(m_Pairs.begin(), m_Pairs.end(), sourceID,
                         [](const CloneRemapPair& pair, int32_t id) { return pair.source < id; });
    return found != m_Pairs.end() && found->source == sourceID ? found->clone : sourceID;
}

void SetCopyScriptClassFunction(CopyScriptClassFunction function)
{
    s_CopyScriptClass.Set(function);
}

// --- producing the clones --------------------------------------------------------------

Transform* GetPlacementTransform(Object& object)
{
    if (object.Is<GameObject>())
        return static_cast<GameObject&>(object).QueryTransform();
    if (object.Is<Ombra::Component>())
    {
        GameObject* gameObject = static_cast<Ombra::Component&>(object).GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    }
    return nullptr;
}

bool IsCopiedThroughTransfers(const Object& source)
{
    const TypeRecord* type = source.GetType();
    return type != TypeOf<GameObject>() && type != TypeOf<Transform>();
}

Object* ProduceClones(Object& source, Transform* parent, TempRemapTable& remap)
{
    ASSERT_MAIN_THREAD();
    {
        ObjectRegistryLock lock;
        Transform* root = GetPlacementTransform(source);
        if (root != nullptr)
        {
            CloneTransformSubtree(*root, parent, remap);
        }
        else
        {
            // Cloned alone. The structural classes copy their own state here,
            // since their data does not go through the transfers.
            Object* clone = ProduceCloneOf(source, remap);
            if (clone != nullptr && source.GetType() == TypeOf<GameObject>())
                GameObject::CopyStateForClone(static_cast<GameObject&>(source), static_cast<GameObject&>(*clone));
            if (clone != nullptr && source.GetType() == TypeOf<Transform>())
            {
                const Transform& from = static_cast<Transform&>(source);
                static_cast<Transform*>(clone)->SetStoredLocalTRS(from.GetLocalPosition(), from.GetLocalRotation(),
                                                                  from.GetLocalScale());
            }
        }
    }
    remap.Sort();
    const int32_t cloneID = remap.Remap(source.GetInstanceID());
    return cloneID != source.GetInstanceID() ? InstanceIDToObject(cloneID) : nullptr;
}

// --- placement -----------------------------------------------------------------------------

void CopyWorldPoseForClone(Transform& source, Transform& clone)
{
    source.EnsureHierarchy();
    clone.EnsureHierarchy();
    const TransformHierarchy* from = source.GetHierarchy();
    TransformHierarchy* to = clone.GetHierarchy();
    if (from == nullptr || to == nullptr)
        return;
    const Vector3f position = CalculateWorldPosition(*from, source.GetHierarchyIndex());
    const Quaternionf rotation = CalculateWorldRotation(*from, source.GetHierarchyIndex());
    const Matrix3x3f scale = CalculateWorldScaleMatrix(*from, source.GetHierarchyIndex());
    WorldRectState rect;
    const bool hasRect = source.CaptureWorldRect(rect);

    SetWorldPose(*to, clone.GetHierarchyIndex(), position, rotation, scale);
    if (hasRect && clone.Is<UI::RectTransform>())
        static_cast<UI::RectTransform&>(clone).RestoreWorldPositionAndSize(rect.position, rect.size, false);
    if (TransformChangeDispatch* changes = GetTransformChangeDispatch())
        changes->QueueHierarchy(*to);
}

// --- the awake pass ------------------------------------------------------------------------

void AwakeClonedObjects(Object*& clone, const TempRemapTable& remap)
{
    ASSERT_MAIN_THREAD();
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(remap.size());
    for (const CloneRemapPair& pair : remap)
    {
        Object* object = InstanceIDToObject(pair.clone);
        if (object == nullptr)
            continue;
        object->SetHideFlags(0);
        queue.Add(*object);
    }
    queue.AwakeFromLoad(kAwakeCreatedFromCode);

    if (clone != nullptr && clone->Is<Transform>())
    {
        GameObject* gameObject = static_cast<Transform*>(clone)->GetGameObjectPtr();
        if (gameObject != nullptr)
            clone = gameObject->QueryTransform();
    }
}
