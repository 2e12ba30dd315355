#pragma once
// GameObject: an entity of a scene -- an ordered list of components, a layer,
// a tag, a name and an own active flag.
//
// Contract:
// - Every game object has exactly one transform component and keeps it first
//   in its list once consistent (EnsureUniqueTransform repairs loaded data).
//   The transform tree gives game objects their parent-child structure, along
//   which the active state propagates.
// - Active in the hierarchy = own flag set, not persistent, and the parent's
//   game object active in the hierarchy. The answer is cached; every
//   activation pass resets the cache of the subtree it visits.
// - Activation and deactivation run in passes: children before their parent;
//   deactivation calls (Ombra::Component::Deactivate) during the pass; all
//   awake calls of an activation afterwards, in one AwakeFromLoadQueue pass
//   with awake mode 8. A pass refuses to start on a game object that is in a
//   pass already (the guard against re-entry from component callbacks), and
//   re-parenting is refused while the old or new parent is in a pass.
// - Every game object active in the hierarchy is linked into exactly one of
//   the two lists of active game objects (GetActiveLists): the tagged list
//   when its tag is not 0, else the untagged list, inserted at the front.
//   The lists exist between the class's initialisation and clean-up.
// - The destructor releases the name and the component array; it never
//   destroys components.
// - Main thread only; no locks.
//
// Stored form (version 5): "m_Component" (a "vector" of "ComponentPair", each
// "component" a "PPtr<Component>"; meta flags 0x41; left out when copying
// objects), "m_Layer", "m_Name", "m_Tag", "m_IsActive". Older layouts are read
// by the checked reader: before version 5 the list is a "vector" of "pair"
// ("first", a class id, ignored; "second", the component); up to version 3 a
// persistent game object is active after reading. References are resolved to
// components as they are read.
//
// Index: ComponentPair and its stored forms, activation state, class
// GameObject (activation, component list, layers and tags, messages, repair,
// cloning, stored form), the active lists, AddComponentUnchecked, the
// Transfer functions of GameObject and Ombra::Component.

#include <cstdint>

#include <cstring>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/PooledString.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class AwakeFromLoadQueue;
class Transform;

// One entry of a game object's component list: the component's type index
// beside it, so type queries and message dispatch never touch the component.
struct ComponentPair
{
    int32_t typeIndex;  // -1 for an empty slot
    Ombra::Component* component;

    static ComponentPair FromComponent(Ombra::Component* component);
    bool IsOfType(const TypeRecord& type) const { return uint32_t(typeIndex) - type.typeIndex < type.descendantCount; }
};

// The stored form of one component-list entry.
struct StoredComponentPair
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("ComponentPair")
    PPtr<Ombra::Component> component;
};

// The entry as stored before version 5 of GameObject.
struct StoredComponentPairVersion4
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("pair")
    int32_t first = 0;  // the component's class id; not used
    PPtr<Ombra::Component> second;
};

// Bits of a game object's activation state.
enum GameObjectActivationState : uint32_t
{
    kActivatingChildren = 1u << 0,
    kActivatingComponents = 1u << 1,
    kDeactivatingChildren = 1u << 2,
    kDeactivatingComponents = 1u << 3,
    kBeingDestroyed = 1u << 4,  // set once, never cleared
    kActivationPassMask = 0xF,
};

class GameObjectManager;

class GameObject : public EditorExtension
{
public:
    OMBRA_OBJECT_CLASS(GameObject, EditorExtension)

    using Container = dynamic_array<ComponentPair>;

    static constexpr uint8_t kActiveCacheUnknown = 255;
    static constexpr uint32_t kLayerCount = 32;
    static constexpr int kRepairedHideFlags = 61;  // given to a component another game object claims

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    // --- Object slots --------------------------------------------------------------
    // Mode 3 forgets the active cache; then the supported messages and the
    // active-list membership are brought up to date.
    void AwakeFromLoad(int awakeMode) override;
    // The repairs run after loading (duplicates, unloadable components, type
    // indices, back references, the single transform); each is reported.
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Stores the hide flags and gives them to every component.
    void SetHideFlags(int flags) override;

    // --- activation ---------------------------------------------------------------
    bool IsSelfActive() const { return m_IsActive; }
    bool IsActiveInHierarchy() const;
    bool IsActive() const { return IsActiveInHierarchy(); }
    // Nothing when already active in the hierarchy; refused (reported) while
    // the game object is being destroyed.
    void Activate();
    void Deactivate(DeactivateOperation operation);
    void SetActive(bool active);
    // One activation pass from this game object down, then the awake pass.
    void ActivateAwakeRecursively(DeactivateOperation operation);
    // Runs the pass again when the active cache is known (after re-parenting).
    void RefreshActivation();

    uint32_t GetActivationState() const { return m_ActivationState; }
    bool IsActivating() const { return (m_ActivationState & kActivationPassMask) != 0; }
    bool IsDestroying() const { return (m_ActivationState & kBeingDestroyed) != 0; }
    // Marks the game object as being destroyed and calls WillDestroyComponent
    // on every component in list order.
    void MarkBeingDestroyed();

    // --- the component list ------------------------------------------------------------
    int GetComponentCount() const { return int(m_Component.size()); }
    Ombra::Component& GetComponentAtIndex(int index) const { return *m_Component[index].component; }
    const ComponentPair& GetComponentPairAtIndex(int index) const { return m_Component[index]; }
    const Container& GetComponentContainer() const { return m_Component; }

    // Appends, then FinishAddComponent.
    void AddComponentInternal(Ombra::Component* component);
    // Inserts at index 0, then FinishAddComponent (the first transform).
    void InsertComponentAtFront(Ombra::Component* component);
    // Back reference, hide flags, supported messages, then the component's
    // AwakeFromLoad with mode 8 when active in the hierarchy, else 0.
    void FinishAddComponent(Ombra::Component* component);
    // Appends and sets the back reference, nothing else.
    void AttachComponentWithoutNotification(Ombra::Component* component);
    // Removes the pair, clears the back reference, sends "OnDidRemoveComponent"
    // to the remaining components, then updates the supported messages.
    void RemoveComponentAtIndex(int index);

    // First component of `type` or derived from it, in list order.
    Ombra::Component* FindComponentByType(const TypeRecord& type) const;
    Ombra::Component* FindComponentByExactType(const TypeRecord& type) const;
    int GetComponentIndex(const Ombra::Component* component) const;
    template <class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(FindComponentByType(*TypeOf<T>()));
    }
    // The first component in the Transform range, or null.
    Transform* QueryTransform() const;
    // The transform; the game object must have one.
    Transform& GetTransform() const;

    // Puts `newTransform` (of another transform class) in place of the
    // transform at index 0: parent, children and hierarchy entry move over,
    // the old transform is destroyed.
    void ReplaceTransform(Transform& newTransform);
    // Leaves exactly one transform, at index 0 (merging or adding); true when
    // exactly one was found. Persistent game objects are not repaired.
    bool EnsureUniqueTransform();

    // --- layers and tags ----------------------------------------------------------------
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    // A layer of 32 or more is reported and ignored; otherwise stored and
    // "OnLayersChanged" is sent to the components.
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    // Stores the tag, moves an active game object into the fitting active
    // list and sends "OnLayersChanged".
    void SetTag(uint16_t tag);

    // --- messages ---------------------------------------------------------------------
    // To every component whose class handles the message, in list order.
    void SendObjectMessage(const ObjectMessage& message, MessageData* data = nullptr);
    bool WillHandleObjectMessage(const ObjectMessage& message) const;
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();

    // --- active lists, cloning, collection ----------------------------------------
    void UpdateActiveListMembership();
    bool IsInActiveList() const { return m_ActiveListNode.IsInList(); }
    // Layer, tag, own flag and (shared) name; the clone's cache is unknown.
    static void CopyStateForClone(const GameObject& source, GameObject& clone);
    void MarkComponentsReachable(GenericSlowGarbageCollector& collector, MarkInstanceIDFunction mark) const;

    // Null outside the class's initialisation and clean-up.
    static GameObjectManager* GetActiveLists();

    static void InitializeClass();
    static void CleanupClass();

    static constexpr int kStoredVersion = 5;
    OMBRA_DECLARE_TRANSFER_SLOTS(GameObject)

private:
    friend class GameObjectManager;

    template <class TransferFunction>
    void TransferComponents(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferComponentsVersion4(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferName(TransferFunction& transfer);

    void ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue);
    void ActivateOwnComponents(bool active, DeactivateOperation operation, AwakeFromLoadQueue& queue);
    void RemoveDuplicateComponents();
    void RemoveUnloadableComponents();
    void RepairBackReferences();
    bool EnsureUniqueTransform(int& transformsFound);
    void MergeTransform(Transform& removed, Transform& survivor, bool copyPose);
    void MoveComponentToFront(const Ombra::Component* component);

    Container m_Component;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
    mutable uint8_t m_ActiveCache = kActiveCacheUnknown;
    uint32_t m_ActivationState = 0;
    uint32_t m_SupportedMessages = 0;
    PooledString m_Name;
    ListNode<GameObject> m_ActiveListNode;
};

// The two lists of active game objects; made by GameObject's class
// initialisation (label "BaseObject") and freed by its clean-up.
class GameObjectManager
{
public:
    List<GameObject> taggedList;
    List<GameObject> untaggedList;

    List<GameObject>& ListFor(const GameObject& gameObject)
    {
        return gameObject.GetTag() != 0 ? taggedList : untaggedList;
    }
};

// Makes a component of `type` (registered, label "BaseObject"), resets it,
// appends it, resets it again, runs SmartReset and wakes it with mode 4. No
// rules, no "OnDidAddComponent". Null for a type that is not a concrete
// component class. The object model's own attach path (the missing transform
// of a repaired game object) uses it.
Ombra::Component* AddComponentUnchecked(GameObject& gameObject, const TypeRecord& type);

// --- stored forms ------------------------------------------------------------------

template <class TransferFunction>
void StoredComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(component, "component");
}

template <class TransferFunction>
void StoredComponentPairVersion4::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    if ((transfer.GetFlags() & kIsCopyingObject) == 0)
        TransferComponents(transfer);
    transfer.Transfer(m_Layer, "m_Layer");
    TransferName(transfer);
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // Stored game objects of the oldest layouts were active.
    if (transfer.IsReading() && transfer.IsStoredVersionAtMost(3) && IsPersistent())
        m_IsActive = true;
}

template <class TransferFunction>
void GameObject::TransferComponents(TransferFunction& transfer)
{
    if (transfer.IsStoredVersionAtMost(4))
    {
        TransferComponentsVersion4(transfer);
        return;
    }
    // The list as references; starting from the current list keeps it when
    // a checked read finds no stored field.
    dynamic_array<StoredComponentPair> stored(kMemTempAlloc);
    stored.resize_initialized(m_Component.size());
    for (size_t i = 0; i < m_Component.size(); ++i)
        stored[i].component = PPtr<Ombra::Component>(m_Component[i].component);

    transfer.Transfer(stored, "m_Component", kHideInEditorMask | kStrongPPtrMask);

    if (transfer.IsReading())
    {
        m_Component.resize_initialized(stored.size(), ComponentPair{-1, nullptr}, true);
        for (size_t i = 0; i < stored.size(); ++i)
            m_Component[i] = ComponentPair::FromComponent(stored[i].component.ResolveForTransfer(transfer));
    }
    else if (transfer.IsRemapPPtrTransfer())
    {
        // Only references the remapping changed are looked up again.
        for (size_t i = 0; i < stored.size(); ++i)
        {
            if (stored[i].component != PPtr<Ombra::Component>(m_Component[i].component))
                m_Component[i] = ComponentPair::FromComponent(stored[i].component.Resolve());
        }
    }
}

template <class TransferFunction>
void GameObject::TransferComponentsVersion4(TransferFunction& transfer)
{
    dynamic_array<StoredComponentPairVersion4> stored(kMemTempAlloc);
    transfer.Transfer(stored, "m_Component", kHideInEditorMask | kStrongPPtrMask);
    if (!transfer.IsReading())
        return;
    m_Component.clear();
    for (const StoredComponentPairVersion4& pair : stored)
    {
        if (Ombra::Component* component = pair.second.ResolveForTransfer(transfer))
            m_Component.push_back(ComponentPair::FromComponent(component));
    }
}

template <class TransferFunction>
void GameObject::TransferName(TransferFunction& transfer)
{
    // A name holds no references.
    if (transfer.IsRemapPPtrTransfer())
        return;
    core::string name(m_Name.c_str());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading() && std::strcmp(name.c_str(), m_Name.c_str()) != 0)
        m_Name.Assign(name.c_str(), kMemString);
}

template <class TransferFunction>
void Ombra::Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.GetFlags() & kIsCopyingObject)
        return;
    PPtr<GameObject> stored(m_GameObject);
    transfer.Transfer(stored, "m_GameObject", kHideInEditorMask | kStrongPPtrMask);
    if (transfer.IsReading())
        m_GameObject = stored.ResolveForTransfer(transfer);
    else if (transfer.IsRemapPPtrTransfer() && stored != PPtr<GameObject>(m_GameObject))
        m_GameObject = stored.Resolve();
}
