/*
 * Holds the behaviour of a scene entity around one ordered array of component pairs, from which
 * the transform, the message mask and message dispatch are derived. Activation flows from the own
 * flag through a cached hierarchy answer into a recursive pass over the transform tree, which
 * deactivates components at once but queues awake calls until the pass has ended. Adding a
 * component converges on FinishAddComponent, which expects the list entry to be in place already.
 * Loaded data goes through CheckConsistency, whose repairs build on each other and must keep their
 * order. The active lists are shared by the class and exist between InitializeClass and
 * CleanupClass.
 */
#include "Runtime/ObjectModel/GameObjects/GameObject.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

// Index: class binding and the active lists, construction and slots,
// activation, the component list, layers and tags, messages, repair of loaded
// data, transform merging and replacement, cloning and collection.

OMBRA_BIND_OBJECT_CLASS(GameObject, &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass);

namespace
{
// Null before InitializeClass and again after CleanupClass, so code that links into the lists has
// to test it first, as UpdateActiveListMembership does.
GameObjectManager* s_GameObjectManager = nullptr;

void ReportWithObject(int mode, int32_t instanceID, const core::string& message)
{
    ReportString(mode, instanceID, message);
}

// Falls back in steps for use in reports: the live component's class, then the class recorded by
// type index, then the plain word "Component" for an empty slot with index -1.
const char* ClassNameOfPair(const ComponentPair& pair)
{
    if (pair.component != nullptr)
        return pair.component->GetType()->className;
    const TypeRecord* type = pair.typeIndex >= 0 ? GetTypeFromIndex(uint32_t(pair.typeIndex)) : nullptr;
    return type != nullptr ? type->className : "Component";
}

// An empty slot yields 0, so two empty slots compare equal in RemoveDuplicateComponents.
int32_t InstanceIDOfPair(const ComponentPair& pair)
{
    return pair.component != nullptr ? pair.component->GetInstanceID() : 0;
}

bool IsTransformPair(const ComponentPair& pair)
{
    return pair.IsOfType(*TypeOf<Transform>());
}

bool IsRectTransform(const Transform& transform)
{
    return IsDerivedFrom(*transform.GetType(), *GetBuiltinType(BuiltinType::RectTransform));
}
}  // namespace

// A null component or a type without a number gets index -1. Such a pair stays in the list, but
// type queries do not match it and SendObjectMessage passes over it, since both work from the
// index alone.
ComponentPair ComponentPair::FromComponent(Ombra::Component* component)
{
    if (component == nullptr)
        return ComponentPair{-1, nullptr};
    const TypeRecord* type = component->GetType();
    return ComponentPair{type->IsNumbered() ? int32_t(type->typeIndex) : -1, component};
}

void GameObject::InitializeClass()
{
    // A repeated call keeps the existing manager, and with it the objects already linked into its
    // lists.
    if (s_GameObjectManager == nullptr)
        s_GameObjectManager = OMBRA_NEW(GameObjectManager, kMemBaseObject)();
}

void GameObject::CleanupClass()
{
    OMBRA_DELETE(s_GameObjectManager, kMemBaseObject);
    // Cleared so that a later UpdateActiveListMembership skips the lists and does not push into
    // freed memory.
    s_GameObjectManager = nullptr;
}

GameObjectManager* GameObject::GetActiveLists()
{
    return s_GameObjectManager;
}

// --- construction and slots ------------------------------------------------------------

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(label), m_ActiveListNode(this)
{
}

GameObject::~GameObject() = default;

void GameObject::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Reading may have changed m_IsActive, and a cached answer would hide that.
    // UpdateActiveListMembership below asks for the active state again and so refills the cache.
    if (awakeMode == kAwakeFromStoredFile)
        m_ActiveCache = kActiveCacheUnknown;
    UpdateSupportedMessages();
    UpdateActiveListMembership();
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name, GetMemoryLabel());
}

// Overwrites whatever flags the components had; FinishAddComponent does the same for a component
// added later, which keeps object and components in step.
void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            pair.component->SetHideFlags(flags);
    }
}

// --- activation -------------------------------------------------------------------------

bool GameObject::IsActiveInHierarchy() const
{
    if (m_ActiveCache != kActiveCacheUnknown)
        return m_ActiveCache != 0;
    bool active = m_IsActive && !IsPersistent();
    // The own answer is stored before the walk to the parent. A parent chain that led back here
    // would then read this value and stop, where an unknown cache would recurse without end. The
    // parent's answer can only turn true into false, so an inactive object never asks its parent.
    m_ActiveCache = active ? 1 : 0;
    const Transform* transform = QueryTransform();
    const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    const GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    if (active && parentObject != nullptr)
    {
        active = parentObject->IsActiveInHierarchy();
        m_ActiveCache = active ? 1 : 0;
    }
    return active;
}

void GameObject::Activate()
{
    ASSERT_MAIN_THREAD();
    // Besides the early exit, this call fills the cache, which gives the pass a known old value to
    // compare with. With an inactive parent the own flag is still set below, but the pass finds no
    // change for this object and wakes nothing on it.
    if (IsActiveInHierarchy())
        return;
    if (IsDestroying())
    {
        ReportWithObject(kModeError, GetInstanceID(),
                         "GameObjects can not be made active when they are being destroyed.");
        return;
    }
    m_IsActive = true;
    ActivateAwakeRecursively(kDeactivateNormal);
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    ASSERT_MAIN_THREAD();
    if (!IsActiveInHierarchy())
    {
        // An object that is inactive only because of its parent still loses its own flag, so it
        // stays inactive when the parent comes back. No pass is needed, as the hierarchy state
        // does not change.
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    ActivateAwakeRecursively(operation);
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kDeactivateNormal);
}

void GameObject::ActivateAwakeRecursively(DeactivateOperation operation)
{
    // Awake calls are collected during the recursion and run after it returns. Awake callbacks
    // therefore meet a subtree whose active states are settled, and may start a new pass on its
    // objects without being refused as re-entry.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivateAwakeRecursivelyInternal(operation, queue);
    queue.AwakeFromLoad(kAwakeActivation);
}

void GameObject::RefreshActivation()
{
    // With an unknown cache there is no old answer to correct; the next query computes it from the
    // current parent.
    if (m_ActiveCache != kActiveCacheUnknown)
        ActivateAwakeRecursively(kDeactivateNormal);
}

// Visits the whole subtree, even where this object's state stays the same, because each child has
// its own cache to refresh. The new answer must be cached here before the children are visited,
// since they read it through IsActiveInHierarchy. Example: a parent goes from 1 to 0; its child
// with cached 1 recomputes, reads the parent's 0 and deactivates, while a child already at 0 by
// its own flag sees no change and its components get no call.
void GameObject::ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue)
{
    if (IsActivating())
    {
        ReportWithObject(kModeError, GetInstanceID(), "GameObject is already being activated or deactivated.");
        return;
    }

    // An unknown cache counts as a change, so the first pass over an object handles its components
    // whatever the answer is: queued when active, Deactivate when not.
    bool changed = true;
    bool active;
    if (m_ActiveCache == kActiveCacheUnknown)
    {
        active = IsActiveInHierarchy();
    }
    else
    {
        const bool wasActive = m_ActiveCache != 0;
        m_ActiveCache = kActiveCacheUnknown;
        active = IsActiveInHierarchy();
        changed = active != wasActive;
    }

    m_ActivationState = active ? kActivatingChildren : kDeactivatingChildren;
    // Children before their parent. By index: a deactivation callback may not
    // re-parent (refused during the pass), but the count is re-read anyway.
    if (Transform* transform = QueryTransform())
    {
        for (int k = 0; k < transform->GetChildrenCount(); ++k)
        {
            if (GameObject* child = transform->GetChild(k).GetGameObjectPtr())
                child->ActivateAwakeRecursivelyInternal(operation, queue);
        }
    }

    if (changed)
    {
        m_ActivationState = active ? kActivatingComponents : kDeactivatingComponents;
        ActivateOwnComponents(active, operation, queue);
        if (active)
            UpdateActiveListMembership();
        else
            m_ActiveListNode.RemoveFromList();
    }
    m_ActivationState &= ~uint32_t(kActivationPassMask);
}

// Works in two different ways: activation only queues the components, to be woken when the whole
// pass is over, whereas deactivation calls into them right here. The loop re-reads the size at
// each step, as a Deactivate callback may alter the list.
void GameObject::ActivateOwnComponents(bool active, DeactivateOperation operation, AwakeFromLoadQueue& queue)
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Ombra::Component* component = m_Component[i].component;
        if (component == nullptr)
            continue;
        if (active)
        {
            component->m_GameObject = this;
            queue.Add(*component);
        }
        else
        {
            component->Deactivate(operation);
        }
    }
}

void GameObject::MarkBeingDestroyed()
{
    // Set before the callbacks, so that an inactive object refuses an Activate call made from one
    // of them, and UpdateSupportedMessages leaves the mask at 0. The assignment also drops the
    // bits of a running pass.
    m_ActivationState = kBeingDestroyed;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Ombra::Component* component = m_Component[i].component)
            component->WillDestroyComponent();
    }
}

// --- the component list -------------------------------------------------------------------

void GameObject::AddComponentInternal(Ombra::Component* component)
{
    m_Component.push_back(ComponentPair::FromComponent(component));
    FinishAddComponent(component);
}

void GameObject::InsertComponentAtFront(Ombra::Component* component)
{
    m_Component.insert(m_Component.begin(), ComponentPair::FromComponent(component));
    FinishAddComponent(component);
}

// The component must be in m_Component before this runs, because UpdateSupportedMessages gathers
// the mask from the list. Waking comes last, so that AwakeFromLoad sees the back reference, the
// hide flags and the new mask.
void GameObject::FinishAddComponent(Ombra::Component* component)
{
    component->m_GameObject = this;
    component->SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    component->AwakeFromLoad(IsActiveInHierarchy() ? kAwakeActivation : kAwakeAddedToInactiveGameObject);
}

// The message mask does not cover the new component until UpdateSupportedMessages runs, for
// instance from this object's AwakeFromLoad.
void GameObject::AttachComponentWithoutNotification(Ombra::Component* component)
{
    m_Component.push_back(ComponentPair::FromComponent(component));
    component->m_GameObject = this;
}

// Detaches without destroying; the component's lifetime is then the caller's concern. An empty
// slot is simply erased, with no message sent.
void GameObject::RemoveComponentAtIndex(int index)
{
    AssertMsg(index >= 0 && size_t(index) < m_Component.size(), "RemoveComponentAtIndex: index out of range.");
    if (index < 0 || size_t(index) >= m_Component.size())
        return;
    Ombra::Component* component = m_Component[index].component;
    // Erased before the message goes out, so the removed component is the message's data but not
    // one of its receivers.
    m_Component.erase(m_Component.begin() + index);
    if (component == nullptr)
    {
        UpdateSupportedMessages();
        return;
    }
    component->m_GameObject = nullptr;
    MessageData data(kOnDidRemoveComponent.parameterType, component);
    SendObjectMessage(kOnDidRemoveComponent, &data);
    UpdateSupportedMessages();
}

// The match is a range test on type numbers, where a class and its descendants are consecutive.
// For a type with index 40 and 3 descendants counted, a pair with index 41 gives 41 - 40 = 1 and
// matches. Index 39 wraps round to 4294967295 and fails, and so does the -1 of an empty slot.
Ombra::Component* GameObject::FindComponentByType(const TypeRecord& type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.IsOfType(type))
            return pair.component;
    }
    return nullptr;
}

Ombra::Component* GameObject::FindComponentByExactType(const TypeRecord& type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        // The sign test keeps a -1 entry from being compared as the unsigned value 4294967295.
        if (pair.typeIndex >= 0 && uint32_t(pair.typeIndex) == type.typeIndex)
            return pair.component;
    }
    return nullptr;
}

// Compares pointers only, so the component is not touched; a null argument finds the first empty
// slot. Returns -1 when there is no match.
int GameObject::GetComponentIndex(const Ombra::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return int(i);
    }
    return -1;
}

Transform* GameObject::QueryTransform() const
{
    return static_cast<Transform*>(FindComponentByType(*TypeOf<Transform>()));
}

Transform& GameObject::GetTransform() const
{
    Transform* transform = QueryTransform();
    AssertMsg(transform != nullptr, "GetTransform on a game object without transform; use QueryTransform.");
    return *transform;
}

// --- layers and tags ------------------------------------------------------------------------

void GameObject::SetLayer(uint32_t layer)
{
    // GetLayerMask shifts a 32-bit one by this value, so 31 is the highest usable layer. A refused
    // value leaves the old layer in place and sends no message.
    if (layer >= kLayerCount)
    {
        ReportWithObject(kModeError, GetInstanceID(),
                         "A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    SendObjectMessage(kOnLayersChanged);
}

void GameObject::SetTag(uint16_t tag)
{
    // Stored before the list update, since ListFor chooses by the current tag. Going from 0 to 5
    // moves an active object to the tagged list; going from 5 to 7 keeps it there but puts it at
    // the front again.
    m_Tag = tag;
    if (IsActiveInHierarchy())
        UpdateActiveListMembership();
    SendObjectMessage(kOnLayersChanged);
}

// --- messages ---------------------------------------------------------------------------------

void GameObject::SendObjectMessage(const ObjectMessage& message, MessageData* data)
{
    MessageData none;
    if (data == nullptr)
        data = &none;
    const MessageHandler& handler = GetMessageHandler();
    // By index: a handler may add or remove components.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Copied, because a handler that adds or removes components may move the array and leave a
        // reference into it dangling.
        const ComponentPair pair = m_Component[i];
        if (pair.component != nullptr && pair.typeIndex >= 0)
            SendMessageToObject(handler, pair.component, uint32_t(pair.typeIndex), message, data);
    }
}

bool GameObject::WillHandleObjectMessage(const ObjectMessage& message) const
{
    const MessageHandler& handler = GetMessageHandler();
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component == nullptr || pair.typeIndex < 0)
            continue;
        const uint32_t typeIndex = uint32_t(pair.typeIndex);
        // The class is asked first whether it knows the message at all; only then is this
        // particular component asked. One willing component is enough.
        if (handler.IsMessageSupported(typeIndex, message.messageId) &&
            handler.WillHandleMessage(typeIndex, pair.component, message))
            return true;
    }
    return false;
}

// The mask is the union of what the components support: 0x1 and 0x4 give 0x5. Components are told
// only when the union differs from the old one, and the new mask is stored before they are called,
// so a callback reads the current value. While the object is being destroyed the mask is 0 and
// nobody is told.
void GameObject::UpdateSupportedMessages()
{
    const uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (IsDestroying())
        return;
    uint32_t mask = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            mask |= pair.component->GetSupportedMessages();
    }
    m_SupportedMessages = mask;
    if (mask == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Ombra::Component* component = m_Component[i].component)
            component->SupportedMessagesDidChange(mask);
    }
}

void GameObject::UpdateActiveListMembership()
{
    // Unlinked first in all cases, so repeated calls cannot link the node twice and an object that
    // has become inactive drops out.
    m_ActiveListNode.RemoveFromList();
    if (s_GameObjectManager != nullptr && IsActiveInHierarchy())
        s_GameObjectManager->ListFor(*this).push_front(m_ActiveListNode);
}

// --- repair of loaded data --------------------------------------------------------------------

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    RemoveDuplicateComponents();
    RemoveUnloadableComponents();
    for (ComponentPair& pair : m_Component)
        pair = ComponentPair::FromComponent(pair.component);
    RepairBackReferences();

    int transformsFound = 0;
    if (!EnsureUniqueTransform(transformsFound) && transformsFound > 1)
    {
        ReportWithObject(
            kModeError, GetInstanceID(),
            IsPersistent() ? "Prefab has multiple Transform components! Removing them automatically would not be safe."
                           : "GameObject has multiple Transform components! Merged into single one.");
    }
}

// The first entry wins. IDs 12, 7, 12, 12 become 12, 7: after an erase j stays put, because the
// next entry has moved into its place.
void GameObject::RemoveDuplicateComponents()
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int32_t id = InstanceIDOfPair(m_Component[i]);
        for (size_t j = i + 1; j < m_Component.size();)
        {
            if (InstanceIDOfPair(m_Component[j]) != id)
            {
                ++j;
                continue;
            }
            ReportWithObject(
                kModeError, GetInstanceID(),
                Format("Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                       "GameObject", GetName(), ClassNameOfPair(m_Component[i])));
            m_Component.erase(m_Component.begin() + j);
        }
    }
}

void GameObject::RemoveUnloadableComponents()
{
    for (size_t i = 0; i < m_Component.size();)
    {
        if (IsObjectAvailable(InstanceIDOfPair(m_Component[i])))
        {
            ++i;
            continue;
        }
        ReportWithObject(kModeError, GetInstanceID(),
                         "Component could not be loaded when loading game object. Cleaning up!");
        m_Component.erase(m_Component.begin() + i);
    }
}

// Entries must be non-null by now, as each is dereferenced. There are three cases: a component
// pointing here is kept, one pointing nowhere is adopted, and one claimed by another game object
// is dropped from this list. The last is not destroyed and keeps its back reference, because the
// other object may be using it.
void GameObject::RepairBackReferences()
{
    for (size_t i = 0; i < m_Component.size();)
    {
        Ombra::Component* component = m_Component[i].component;
        if (component->m_GameObject == this)
        {
            ++i;
            continue;
        }
        const char* className = component->GetType()->className;
        if (component->m_GameObject == nullptr)
        {
            component->m_GameObject = this;
            ReportWithObject(kModeError, GetInstanceID(),
                             Format("Component (%s) has a broken GameObject reference. Fixing!", className));
            ++i;
            continue;
        }
        ReportWithObject(kModeError, GetInstanceID(), Format("Failed to load component (%s)! Removing it!", className));
        component->SetHideFlags(kRepairedHideFlags);
        m_Component.erase(m_Component.begin() + i);
    }
}

bool GameObject::EnsureUniqueTransform()
{
    int transformsFound = 0;
    return EnsureUniqueTransform(transformsFound);
}

// Folds later transforms into the first one found and counts them as it goes. The result is true
// only for a count of exactly one, so false also tells the caller that a transform was added or
// merged, even though the object ends up with a single one.
bool GameObject::EnsureUniqueTransform(int& transformsFound)
{
    Transform* kept = nullptr;
    bool mergedAcrossClasses = false;
    transformsFound = 0;
    // After a merge the removed pair was at or before index i, so i is the
    // next pair to look at.
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!IsTransformPair(m_Component[i]))
        {
            ++i;
            continue;
        }
        Transform* found = static_cast<Transform*>(m_Component[i].component);
        ++transformsFound;
        if (kept == nullptr)
        {
            kept = found;
            ++i;
            continue;
        }
        // Leaves at the second transform with the list unchanged, so the count stands at 2 even if
        // more follow.
        if (IsPersistent())
            return false;

        // The merge rewires parents and children, so an active object is taken through a full
        // deactivation first and activated again once the list holds no removed transform.
        const bool wasActive = IsActiveInHierarchy();
        if (wasActive)
            Deactivate(kDeactivateNormal);
        Transform* removed = found;
        // Between different classes the RectTransform survives and takes the pose of the other. If
        // the plain one came first, the roles swap and the later one becomes the kept one. This
        // happens once; after that, further transforms give up only their parent and children, and
        // the pose stays.
        if (found->GetType() == kept->GetType() || mergedAcrossClasses)
        {
            MergeTransform(*found, *kept, false);
        }
        else
        {
            mergedAcrossClasses = true;
            if (IsRectTransform(*kept))
            {
                MergeTransform(*found, *kept, true);
            }
            else
            {
                MergeTransform(*kept, *found, true);
                removed = kept;
                kept = found;
            }
        }
        // Removed from the list before it is destroyed, so the list does not hold a dangling
        // pointer. Example of swapped roles: kept at 0, found at 3; erasing 0 moves found to 2,
        // and index 3 is then the next unseen pair.
        m_Component.erase(m_Component.begin() + GetComponentIndex(removed));
        DestroySingleObject(removed);
        if (wasActive)
            Activate();
    }

    if (kept == nullptr)
    {
        ReportWithObject(kModeError, GetInstanceID(),
                         "Transform component could not be found on game object. Adding one!");
        kept = static_cast<Transform*>(AddComponentUnchecked(*this, *TypeOf<Transform>()));
    }
    if (kept != nullptr)
        MoveComponentToFront(kept);
    return transformsFound == 1;
}

// The other components keep their relative order: A, B, T becomes T, A, B. Index 0 needs no move,
// and -1 means the component is not in the list.
void GameObject::MoveComponentToFront(const Ombra::Component* component)
{
    const int index = GetComponentIndex(component);
    if (index <= 0)
        return;
    const ComponentPair pair = m_Component[index];
    m_Component.erase(m_Component.begin() + index);
    m_Component.insert(m_Component.begin(), pair);
}

// --- transform merging and replacement -----------------------------------------------------

namespace
{
int FindChildIndex(const Transform::TransformComList& children, const Transform* child)
{
    for (size_t k = 0; k < children.size(); ++k)
    {
        if (children[k] == child)
            return int(k);
    }
    return -1;
}
}  // namespace

// Hands the tree position and children of one transform to another on the same game object.
// Afterwards `removed` has no parent or child links left, which the caller needs because it
// destroys it next. The pose is read at the start but applied only after the hierarchy has been
// rebuilt, and without notifications.
void GameObject::MergeTransform(Transform& removed, Transform& survivor, bool copyPose)
{
    survivor.EnsureHierarchy();
    removed.EnsureHierarchy();
    const Vector3f position = removed.GetLocalPosition();
    const Quaternionf rotation = removed.GetLocalRotation();
    const Vector3f scale = removed.GetLocalScale();
    removed.ReleaseHierarchy();

    OmbraScene* removedScene = removed.GetRootSceneOf();
    // The survivor follows the removed transform into its scene, but joins that scene's root list
    // only if it has no parent, since a child is not a root.
    if (removedScene != nullptr && removedScene != survivor.GetRootSceneOf())
    {
        survivor.LeaveSceneRootList();
        if (survivor.m_Father == nullptr)
            survivor.JoinSceneRootList(*removedScene);
    }

    if (Transform* parent = removed.m_Father)
    {
        removed.m_Father = nullptr;
        Transform::TransformComList& siblings = parent->m_Children;
        const int place = FindChildIndex(siblings, &removed);
        // A survivor with a parent of its own keeps it, and the removed one just leaves its
        // siblings. Otherwise the survivor takes over the exact slot, so siblings A, removed, B
        // become A, survivor, B and their order holds.
        if (survivor.m_Father != nullptr)
        {
            if (place >= 0)
                siblings.erase(siblings.begin() + place);
        }
        else
        {
            survivor.LeaveSceneRootList();
            if (place >= 0)
                siblings[place] = &survivor;
            else
                siblings.push_back(&survivor);
            survivor.m_Father = parent;
        }
    }

    for (Transform* child : removed.m_Children)
    {
        // A child may be listed under both transforms; one that the survivor already holds and
        // that points back to it must not be entered twice.
        if (child->m_Father == &survivor && FindChildIndex(survivor.m_Children, child) >= 0)
            continue;
        survivor.m_Children.push_back(child);
        child->m_Father = &survivor;
    }
    removed.m_Children.clear_dealloc();

    survivor.RebuildHierarchy();
    if (!copyPose)
        return;
    survivor.SetLocalPositionWithoutNotification(position);
    survivor.SetLocalRotationWithoutNotification(rotation);
    survivor.SetLocalScaleWithoutNotification(scale);
    survivor.TakeAnchoredPositionFrom(position);
}

// Swaps in a transform without moving anything else in the tree or the component list. Only index
// 0 is looked at, so the transform has to be first already. The replacement should arrive without
// children, because its child list is exchanged with that of the old transform, which is destroyed
// at the end.
void GameObject::ReplaceTransform(Transform& replacement)
{
    Transform* old = !m_Component.empty() && IsTransformPair(m_Component[0])
                         ? static_cast<Transform*>(m_Component[0].component)
                         : nullptr;
    if (old == nullptr)
    {
        InsertComponentAtFront(&replacement);
        return;
    }
    old->EnsureHierarchy();

    if (Transform* parent = old->m_Father)
    {
        // Overwrites the pointer in place, which keeps the sibling order.
        for (Transform*& sibling : parent->m_Children)
        {
            if (sibling == old)
                sibling = &replacement;
        }
        replacement.m_Father = parent;
        old->m_Father = nullptr;
    }
    else if (OmbraScene* scene = old->IsInRootList() ? old->GetScene() : nullptr)
    {
        old->LeaveSceneRootList();
        replacement.JoinSceneRootList(*scene);
    }

    old->m_Children.swap(replacement.m_Children);
    for (Transform* child : replacement.m_Children)
        child->m_Father = &replacement;

    // The hierarchy entry is reused, so no rebuild is needed. With index 4, transforms[4] now
    // names the replacement, and the pose held in localTransforms[4] becomes its pose.
    if (TransformHierarchy* hierarchy = old->m_Hierarchy)
    {
        const int index = old->m_HierarchyIndex;
        hierarchy->transforms[index] = &replacement;
        replacement.SetHierarchyLink(hierarchy, index);
        replacement.RefreshStoredCopiesFromEntry();
        replacement.TakeAnchoredPositionFrom(hierarchy->localTransforms[index].position);
    }
    m_Component[0] = ComponentPair::FromComponent(&replacement);
    // The entry now belongs to the replacement, so the old transform must not refer to it when it
    // is destroyed.
    old->SetHierarchyLink(nullptr, -1);

    // Runs after parent, children, hierarchy and list slot are in place, because it wakes the
    // replacement, which may then look at any of them.
    FinishAddComponent(&replacement);
    DestroySingleObject(old);
}

// --- cloning and collection -------------------------------------------------------------------

void GameObject::CopyStateForClone(const GameObject& source, GameObject& clone)
{
    clone.m_Layer = source.m_Layer;
    clone.m_Tag = source.m_Tag;
    clone.m_IsActive = source.m_IsActive;
    // The source's cached answer depends on the source's parent, which the clone need not share,
    // so the clone has to work out its own.
    clone.m_ActiveCache = kActiveCacheUnknown;
    clone.m_Name = source.m_Name;
}

void GameObject::MarkComponentsReachable(GenericSlowGarbageCollector& collector, MarkInstanceIDFunction mark) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            mark(collector, pair.component->GetInstanceID());
    }
}

// AddComponentInternal already wakes the component once, with a mode that depends on the active
// state; the last call wakes it again as created from code. The second Reset differs from the
// first in that the component now has its game object and its list entry.
Ombra::Component* AddComponentUnchecked(GameObject& gameObject, const TypeRecord& type)
{
    const bool isComponentClass = IsDerivedFrom(type, *TypeOf<Ombra::Component>()) && !type.isAbstract;
    AssertMsg(isComponentClass, "AddComponentUnchecked needs a concrete component class.");
    if (!isComponentClass)
        return nullptr;
    Object* object = Object::Produce(&type, 0, kMemBaseObject, ObjectCreationMode::Register);
    if (object == nullptr)
        return nullptr;
    auto* component = static_cast<Ombra::Component*>(object);
    component->Reset();
    gameObject.AddComponentInternal(component);
    component->Reset();
    component->SmartReset();
    component->AwakeFromLoad(kAwakeCreatedFromCode);
    return component;
}
