#pragma once
// ListNode / List: an intrusive, circular, doubly linked list with a sentinel
// head, for objects that belong to at most one list at a time (game objects in
// the lists of active game objects, root transforms in a scene's root list).
//
// Contract:
// - The node lives inside the object and names its owner; it never allocates.
// - A node whose first link is null is in no list. Removing a node that is in
//   no list does nothing; inserting a node that is in a list first removes it.
// - Destroying a list unlinks whatever is still in it.
// - Main thread only; no locks.

#include <cstddef>

template <class T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Previous != nullptr; }
    T* GetData() const { return m_Owner; }
    void SetData(T* owner) { m_Owner = owner; }
    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrevious() const { return m_Previous; }

    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
        m_Previous = nullptr;
        m_Next = nullptr;
    }

    // Links this node right after `where`.
    void InsertAfter(ListNode& where)
    {
        RemoveFromList();
        m_Previous = &where;
        m_Next = where.m_Next;
        where.m_Next->m_Previous = this;
        where.m_Next = this;
    }

private:
    template <class>
    friend class List;

    ListNode* m_Previous = nullptr;
    ListNode* m_Next = nullptr;
    T* m_Owner;
};

template <class T>
class List
{
public:
    using Node = ListNode<T>;

    List() { MakeEmpty(); }
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool empty() const { return m_Root.m_Next == &m_Root; }
    size_t size() const
    {
        size_t count = 0;
        for (const Node* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++count;
        return count;
    }

    void push_front(Node& node) { node.InsertAfter(m_Root); }
    // Moving the tail to the tail again keeps it there: the node leaves
    // first, so that it is never linked after itself.
    void push_back(Node& node)
    {
        node.RemoveFromList();
        node.InsertAfter(*m_Root.m_Previous);
    }

    // Unlinks every node (the objects stay).
    void clear()
    {
        while (!empty())
            m_Root.m_Next->RemoveFromList();
    }

    Node* first() const { return empty() ? nullptr : m_Root.m_Next; }
    // The node after `node`, or null at the end.
    Node* next(const Node* node) const { return node->m_Next != &m_Root ? node->m_Next : nullptr; }

    // Visits every owner in list order. The visitor may unlink the node it is
    // given, but no other.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (Node* node = m_Root.m_Next; node != &m_Root;)
        {
            Node* following = node->m_Next;
            visit(node->GetData());
            node = following;
        }
    }

private:
    void MakeEmpty()
    {
        m_Root.m_Previous = &m_Root;
        m_Root.m_Next = &m_Root;
    }

    Node m_Root;
};
