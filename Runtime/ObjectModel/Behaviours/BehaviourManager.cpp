#include "Runtime/ObjectModel/Behaviours/BehaviourManager.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Behaviours/Behaviour.h"

// Index: list nodes and lists, the base manager, the three managers, the
// process-wide instances and the player-loop steps.

// --- nodes and lists ---------------------------------------------------------------------

void BehaviourListNode::RemoveFromList()
{
    if (!IsInList())
        return;
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
}

BehaviourList::BehaviourList()
{
    m_Head.m_Previous = &m_Head;
    m_Head.m_Next = &m_Head;
}

BehaviourList::~BehaviourList()
{
    clear();
    // The head points at itself; make it look unlinked so its own destructor
    // leaves it alone.
    m_Head.m_Previous = nullptr;
    m_Head.m_Next = nullptr;
}

void BehaviourList::push_back(BehaviourListNode& node)
{
    node.RemoveFromList();
    BehaviourListNode* last = m_Head.m_Previous;
    node.m_Previous = last;
    node.m_Next = &m_Head;
    last->m_Next = &node;
    m_Head.m_Previous = &node;
}

void BehaviourList::splice_back(BehaviourList& other)
{
    if (&other == this || other.empty())
        return;
    BehaviourListNode* first = other.m_Head.m_Next;
    BehaviourListNode* last = other.m_Head.m_Previous;
    other.m_Head.m_Next = &other.m_Head;
    other.m_Head.m_Previous = &other.m_Head;

    BehaviourListNode* tail = m_Head.m_Previous;
    tail->m_Next = first;
    first->m_Previous = tail;
    last->m_Next = &m_Head;
    m_Head.m_Previous = last;
}

void BehaviourList::clear()
{
    while (!empty())
        m_Head.m_Next->RemoveFromList();
}

// --- the base manager ------------------------------------------------------------------------

BaseBehaviourManager::~BaseBehaviourManager() = default;

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int queueIndex)
{
    AssertMsg(node.GetOwner() != nullptr, "AddBehaviour: the list node must name the behaviour that owns it.");
    m_Lists[int32_t(queueIndex)].pending.push_back(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& [index, lists] : m_Lists)
        lists.active.splice_back(lists.pending);
}

void BaseBehaviourManager::CommonUpdate(PerFrameCall call)
{
    ASSERT_MAIN_THREAD();
    IntegrateLists();
    // Indices added during the pass get map entries of their own; std::map
    // iteration is not disturbed by insertions, and their members wait in
    // the pending lists until the next pass.
    for (auto& [index, lists] : m_Lists)
    {
        // The members of this index move to a list owned by the pass. Each is
        // put back into the active list before its call, so a member that
        // leaves during any call -- its own or another's -- is simply no
        // longer in the pass's list and is skipped.
        BehaviourList pass;
        pass.splice_back(lists.active);
        while (BehaviourListNode* node = pass.first())
        {
            lists.active.push_back(*node);
            (node->GetOwner()->*call)();
        }
    }
}

int BaseBehaviourManager::CountActive() const
{
    int count = 0;
    for (const auto& [index, lists] : m_Lists)
    {
        for (const BehaviourListNode* node = lists.active.first(); node != nullptr; node = lists.active.next(node))
            ++count;
    }
    return count;
}

int BaseBehaviourManager::CountPending() const
{
    int count = 0;
    for (const auto& [index, lists] : m_Lists)
    {
        for (const BehaviourListNode* node = lists.pending.first(); node != nullptr; node = lists.pending.next(node))
            ++count;
    }
    return count;
}

// --- the three managers ------------------------------------------------------------------------

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

// --- process-wide instances ----------------------------------------------------------------------

namespace
{
BaseBehaviourManager* s_BehaviourManager = nullptr;
BaseBehaviourManager* s_FixedBehaviourManager = nullptr;
BaseBehaviourManager* s_LateBehaviourManager = nullptr;

BaseBehaviourManager& Checked(BaseBehaviourManager* manager)
{
    AssertMsg(manager != nullptr,
              "The behaviour managers exist only between the Behaviour class's initialisation and clean-up "
              "(TypeRegistry::InitializeAllClasses).");
    return *manager;
}
}  // namespace

void BehaviourManagers::Create()
{
    if (s_BehaviourManager != nullptr)
        return;
    s_BehaviourManager = new BehaviourManager();
    s_FixedBehaviourManager = new FixedBehaviourManager();
    s_LateBehaviourManager = new LateBehaviourManager();
}

void BehaviourManagers::Destroy()
{
    delete s_BehaviourManager;
    delete s_FixedBehaviourManager;
    delete s_LateBehaviourManager;
    s_BehaviourManager = nullptr;
    s_FixedBehaviourManager = nullptr;
    s_LateBehaviourManager = nullptr;
}

bool BehaviourManagersExist()
{
    return s_BehaviourManager != nullptr;
}

BaseBehaviourManager& GetBehaviourManager()
{
    return Checked(s_BehaviourManager);
}

BaseBehaviourManager& GetFixedBehaviourManager()
{
    return Checked(s_FixedBehaviourManager);
}

BaseBehaviourManager& GetLateBehaviourManager()
{
    return Checked(s_LateBehaviourManager);
}

void PlayerLoopFixedBehaviourUpdate()
{
    if (s_FixedBehaviourManager != nullptr)
        s_FixedBehaviourManager->Update();
}

void PlayerLoopBehaviourUpdate()
{
    if (s_BehaviourManager != nullptr)
        s_BehaviourManager->Update();
}

void PlayerLoopLateBehaviourUpdate()
{
    if (s_LateBehaviourManager != nullptr)
        s_LateBehaviourManager->Update();
}
