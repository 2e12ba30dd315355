#pragma once
// Transform: the component that places a game object in the parent-child
// tree. Every game object has exactly one.
//
// Two forms of one tree:
// - The Transform objects hold the authoritative links: m_Father and the
//   ordered m_Children. They are what is stored, walked by name lookups and
//   sent messages.
// - The spatial data lives in the TransformHierarchy of the root
//   (TransformHierarchy.h): one entry per transform, depth-first. While a
//   transform has a hierarchy its entry is authoritative for the local
//   position, rotation and scale; the stored copies here are only the
//   transfer image, refreshed before writing and when the hierarchy is
//   released.
//
// Contract:
// - A transform without father is a root: it owns its hierarchy and sits in a
//   scene's root list (SceneRoots.h) unless it is persistent or no scene
//   exists.
// - The hierarchy is built at the first wake-up (EnsureHierarchy) and replaced
//   when it grows or is rebuilt: TransformEntryRefs into a block are valid
//   until the next structural change announced for it (kind 0x1, 0x5, 0x8).
// - Re-parenting (SetParent) is refused while the old or the new parent's
//   game object is being activated or deactivated (reported), under the
//   transform itself or its own descendants, and while either game object
//   is being destroyed.
// - Main thread only; no locks.
//
// Index: class Transform (Object and component slots, rectangle hooks, the
// tree, the hierarchy, scene roots, path lookup, stored copies), free
// functions (path lookup from the active game objects).
//
// The spatial queries and setters (world values, matrices, the announcing
// setters) belong to their own unit (TransformSpatial.cpp) and are declared in
// the marked section. World values are never cached: each query walks the
// parent indices of the block. A setter compares before it stores: an
// unchanged value (exact float comparison: -0 equals +0, NaN always differs)
// announces and queues nothing; a changed one marks the change-dispatch
// systems, queues the block and sends "OnTransformChanged" with its flags to
// the receivers of the subtree.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

class OmbraScene;

// What a rectangle layout keeps across re-parenting with the world pose kept.
struct WorldRectState
{
    Vector3f position;
    Vector2f size;
};

class Transform : public Ombra::Component
{
public:
    OMBRA_OBJECT_CLASS(Transform, Ombra::Component)

    using TransformComList = dynamic_array<Transform*>;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    // --- Object slots ------------------------------------------------------------------
    // A root leaves its scene's root list; entry 0 destroys its block.
    void CleanupBeforeDestroy() override;
    // Builds the root's hierarchy when missing; mode 0 moves the stored copies
    // into the entry and announces 0x10B; a root joins the loading (or else
    // the active) scene.
    void AwakeFromLoad(int awakeMode) override;
    // Identity rotation, zero position, unit scale in the stored copies.
    void Reset() override;
    // Repairs loaded data: stored values (non-finite to 0, rotation
    // normalised) and the links to father and children (TransformConsistency.cpp).
    void CheckConsistency() override;
    // The link part alone: this transform joins its father's children when
    // missing there; null children, children of another father and repeated
    // entries leave the list (each reported).
    void RepairLinks();

    // --- component slots ---------------------------------------------------------------
    // The "OnTransformChanged" bit when the game object handles that message.
    uint32_t GetSupportedMessages() override;
    // Keeps the entry's message-receiver bit in step with the game object.
    void SupportedMessagesDidChange(uint32_t mask) override;
    // Rectangle layouts reset their own fields after replacing a transform.
    virtual void ResetAfterReplacement() {}

    // --- rectangle-layout hooks (overridden by rect transforms) ----------------------------
    // Before re-parenting with the world pose kept: the world position and
    // rectangle size to restore afterwards; false when there is none.
    virtual bool CaptureWorldRect(WorldRectState& /*state*/) { return false; }
    virtual void RestoreWorldRect(const WorldRectState& /*state*/) {}
    // Takes x and y of a local position as the anchored position, without layout.
    virtual void TakeAnchoredPositionFrom(const Vector3f& /*localPosition*/) {}

    // --- the tree --------------------------------------------------------------------------
    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    const TransformComList& GetChildrenInternal() const { return m_Children; }
    Transform& GetRoot();
    // True when `ancestor` is this transform or above it.
    bool IsChildOrSameTransform(const Transform& ancestor) const;

    // Re-parents under `newParent` (null: becomes a root), as the last child.
    // With worldPositionStays the world position, rotation and scale are kept.
    // True when the transform now hangs under `newParent`.
    bool SetParent(Transform* newParent, bool worldPositionStays = true);

    // Removal before destruction: isTopObject for the transform whose
    // destruction was asked for, false for its descendants.
    void DetachForDestroy(bool isTopObject);

    // --- the hierarchy -------------------------------------------------------------------
    TransformHierarchy* GetHierarchy() const { return m_Hierarchy; }
    int GetHierarchyIndex() const { return m_HierarchyIndex; }
    TransformEntryRef GetEntryRef() const { return TransformEntryRef{m_Hierarchy, m_HierarchyIndex}; }
    // Builds the root's hierarchy when this transform has none.
    void EnsureHierarchy();
    // A new block for the root of this transform, from the m_Children tree.
    void RebuildHierarchy();
    // Entries back into the stored copies, hierarchy links cleared, block freed.
    void ReleaseHierarchy();

    // --- scene roots ----------------------------------------------------------------------
    bool IsInRootList() const { return m_RootListNode.IsInList(); }
    OmbraScene* GetScene() const { return m_Scene; }
    // The scene of the root above this transform.
    OmbraScene* GetRootSceneOf() const;
    void JoinSceneRootList(OmbraScene& scene);
    void LeaveSceneRootList();
    ListNode<Transform>& GetRootListNode() { return m_RootListNode; }

    // --- path lookup ----------------------------------------------------------------------
    // "a/b/c" below this transform (children by their game objects' names),
    // ".." for the father, a leading "/" for an absolute path among the active
    // game objects. With activeOnly, only active children qualify on the
    // first level. Null when nothing matches.
    Transform* FindRelativeTransformWithPath(const char* path, bool activeOnly) const;

    // --- stored copies (the transfer image) ------------------------------------------------
    const Vector3f& GetStoredLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetStoredLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetStoredLocalScale() const { return m_LocalScale; }
    void SetStoredLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // The entry's local values into the stored copies (before writing).
    void RefreshStoredCopiesFromEntry();

    // --- spatial queries and setters ----------------------------------------------------
    // The entry's local values (the stored copies while there is no hierarchy).
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    // World values; without a hierarchy (before the first wake-up) the local
    // values stand in for them.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // The diagonal of GetWorldScaleMatrix: exact without rotations between
    // the levels, an approximation otherwise.
    Vector3f GetWorldScale() const;
    // R(world rotation)ᵀ · world rotation-and-scale matrix.
    Matrix3x3f GetWorldScaleMatrix() const;
    // A direction rotated into world space with the ancestors' scale signs
    // but no scale magnitudes.
    Vector3f TransformDirection(const Vector3f& direction) const;
    // TransformType bits (TransformPose.h) of this level and every ancestor.
    uint32_t GetWorldTransformType() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    void GetLocalToWorldMatrix(Matrix4x4f& out) const;
    // Scale components below 1e-9 in magnitude count as 1 (no infinities).
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;

    // Announcing setters. Flags: position 0x01, rotation 0x02, scale 0x0B;
    // SetLocalTRS 0x03, or 0x0B when the scale changed. Rotations are stored
    // normalised (a zero quaternion becomes the identity).
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    // World values brought into the parent's space.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // Store without announcing: mark the change kinds and OR the change bits
    // into the entry's change byte when a value differs (the caller announces).
    void SetLocalPositionWithoutNotification(const Vector3f& position);
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation);
    void SetLocalScaleWithoutNotification(const Vector3f& scale);

    // --- class start-up --------------------------------------------------------------------
    // Creates (and frees) both change dispatches.
    static void InitializeClass();
    static void CleanupClass();

    // Stored form: the component part, "m_LocalRotation", "m_LocalPosition",
    // "m_LocalScale", then (unless copying objects) "m_Children" and
    // "m_Father". Defined in TransformTransfer.h.
    OMBRA_DECLARE_TRANSFER_SLOTS(Transform)

private:
    // The cloner appends a cloned subtree under an existing parent (Runtime/ObjectModel/Cloning/).
    friend struct TransformCloneAccess;
    friend void UpdateEntryLinks(TransformHierarchy&, int);
    friend void WireClonedEntries(TransformHierarchy&, Transform* const*, const int*, int);
    friend class GameObject;
    friend class TransformHierarchyBuilder;

    void SetHierarchyLink(TransformHierarchy* hierarchy, int index)
    {
        m_Hierarchy = hierarchy;
        m_HierarchyIndex = index;
    }
    friend void RepairLoadedTransformLinks(Transform* const*, size_t);
    // Clears the father link and leaves the father's children (repair of
    // loaded links only: no hierarchy is touched).
    void CutFromFather();
    bool IsReparentRefused(const Transform* newParent) const;
    void MoveEntriesForReparent(Transform* oldFather, Transform* newParent, int insertAfter, uint32_t& structuralKind);
    void UpdateSceneRootsAfterReparent(Transform* oldFather, Transform* newParent);
    void RemoveFromChildren(Transform& child);

    TransformHierarchy* m_Hierarchy = nullptr;
    int m_HierarchyIndex = -1;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale{1.0f, 1.0f, 1.0f};
    TransformComList m_Children;
    Transform* m_Father = nullptr;
    ListNode<Transform> m_RootListNode;
    OmbraScene* m_Scene = nullptr;
};

// The repair of the links of freshly loaded transforms, before anything walks
// their tree (the checked awake runs it first): a transform that is its own
// ancestor is cut from its father and becomes a root, reported
// ("CheckConsistency: Transform of '<name>' is its own ancestor; it is made a
// root");
// then every transform's RepairLinks. Afterwards fathers and children agree
// and every father chain ends. Linear in the count; none may be null.
void RepairLoadedTransformLinks(Transform* const* transforms, size_t count);

// An absolute or relative path looked up among the active game objects: the
// tagged list first, then the untagged one. A leading "/" asks for roots.
Transform* FindActiveTransformWithPath(const char* path);

// Appends `root` and every transform below it, in pre-order along m_Children.
// Iterative: the depth of a tree read from data is not bounded by the stack.
void CollectTransformSubtree(Transform& root, dynamic_array<Transform*>& out);
