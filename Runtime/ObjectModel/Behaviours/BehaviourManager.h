#pragma once
// The behaviour managers: the per-frame calls of the enabled behaviours on
// active game objects, ordered by a per-class queue index.
//
// Three managers exist, one per per-frame operation, created by the Behaviour
// class's initialisation and deleted by its clean-up:
//   GetBehaviourManager()      Update       the frame's update step
//   GetFixedBehaviourManager() FixedUpdate  every fixed-timestep iteration
//   GetLateBehaviourManager()  LateUpdate   the frame's late-update step
// The player loop runs them through the step functions at the bottom.
//
// Contract:
// - A behaviour class embeds one BehaviourListNode per manager it can join
//   and joins with AddBehaviour (node, queue index); it leaves by unlinking
//   its node (BehaviourListNode::RemoveFromList). The manager is not told.
// - Lower queue indices run first; members of one index run in the order in
//   which they joined.
// - A pass tolerates any joining and leaving from inside the calls: members
//   that join during a pass wait in the pending list and are first called in
//   the next pass; members that leave are not called again, including later
//   members of the same pass that a call disables.
// - A node unlinks itself when it is destroyed, so a member destroyed while
//   it is listed leaves nothing dangling.
// - Main thread only; no locks.

#include <cstdint>
#include <map>

class Behaviour;

// A link of one behaviour in one manager list: previous, next and the owner.
// A node in no list has null links; a node is in at most one list.
class BehaviourListNode
{
public:
    explicit BehaviourListNode(Behaviour* owner = nullptr) : m_Owner(owner) {}
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsInList() const { return m_Previous != nullptr; }
    Behaviour* GetOwner() const { return m_Owner; }
    void SetOwner(Behaviour* owner) { m_Owner = owner; }
    // Leaves whichever list holds the node; nothing when it is in none.
    void RemoveFromList();

private:
    friend class BehaviourList;

    BehaviourListNode* m_Previous = nullptr;
    BehaviourListNode* m_Next = nullptr;
    Behaviour* m_Owner;
};

// A circular list of nodes with a sentinel head.
class BehaviourList
{
public:
    BehaviourList();
    // Unlinks whatever is still listed (the nodes stay with their owners).
    ~BehaviourList();
    BehaviourList(const BehaviourList&) = delete;
    BehaviourList& operator=(const BehaviourList&) = delete;

    bool empty() const { return m_Head.m_Next == &m_Head; }
    BehaviourListNode* first() const { return empty() ? nullptr : m_Head.m_Next; }
    // The node after `node`, or null at the end.
    BehaviourListNode* next(const BehaviourListNode* node) const
    {
        return node->m_Next != &m_Head ? node->m_Next : nullptr;
    }

    // Unlinks the node from any list it is in and appends it.
    void push_back(BehaviourListNode& node);
    // Moves every node of `other`, in order, to the end of this list.
    void splice_back(BehaviourList& other);
    void clear();

private:
    BehaviourListNode m_Head;
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Deletes the lists; members still listed are unlinked (their nodes keep
    // no link into freed lists).
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // One pass: the pending members join the active lists, then every active
    // member gets the manager's per-frame call, index by index.
    virtual void Update() = 0;

    // Appends the node to the pending list of `queueIndex` (leaving any list
    // it was in).
    void AddBehaviour(BehaviourListNode& node, int queueIndex);
    // For every index in ascending order: the pending list moves to the end
    // of the active list.
    void IntegrateLists();

    // Members per index, active then pending (for tests and diagnostics).
    int CountActive() const;
    int CountPending() const;

protected:
    using PerFrameCall = void (Behaviour::*)();
    void CommonUpdate(PerFrameCall call);

private:
    struct QueueLists
    {
        BehaviourList active;
        BehaviourList pending;
    };
    // std::map nodes never move, so the sentinel heads inside them stay put
    // while other indices are added, even during a pass.
    std::map<int32_t, QueueLists> m_Lists;
};

class BehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The managers; each must exist (between the Behaviour class's
// initialisation and clean-up).
BaseBehaviourManager& GetBehaviourManager();
BaseBehaviourManager& GetFixedBehaviourManager();
BaseBehaviourManager& GetLateBehaviourManager();
// False outside the Behaviour class's initialisation and clean-up.
bool BehaviourManagersExist();

namespace BehaviourManagers
{
// Called by Behaviour::InitializeClass / CleanupClass.
void Create();
void Destroy();
}  // namespace BehaviourManagers

// Player-loop steps: each runs its manager's pass when the managers exist.
void PlayerLoopFixedBehaviourUpdate();
void PlayerLoopBehaviourUpdate();
void PlayerLoopLateBehaviourUpdate();
