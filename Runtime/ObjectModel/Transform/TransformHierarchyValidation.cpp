/*
 * Checks a transform block against the tree of Transform objects it mirrors and reports the first
 * mismatch as text. One Checker runs a fixed sequence of checks that share a visited map and the
 * recorded order of the used chain. Each stage relies on what earlier ones established, so later
 * ones can index arrays and follow pointers without repeating the range checks.
 * ValidateTransformTree first climbs to the root and then runs the same sequence on the root's
 * block.
 */
#include "Runtime/ObjectModel/Transform/TransformHierarchyValidation.h"

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

namespace
{
// Serves a single run: the visited marks and the recorded order are not reset between runs.
class Checker
{
public:
    Checker(const TransformHierarchy& hierarchy, core::string* error)
        : h(hierarchy), m_Error(error), m_Visited(kMemTempAlloc), m_Order(kMemTempAlloc)
    {
        m_Visited.resize_initialized(hierarchy.capacity, 0);
    }

    bool Run()
    {
        // The && chain stops at the first failure, which keeps its message, and the order matters.
        // CheckHeader sets m_Used, CheckUsedChain fills m_Order, CheckTreeOrder shows that those
        // entries hold the expected transforms, and CheckEntries verifies the parent indices with
        // which CheckSizes then indexes.
        return CheckHeader() && CheckUsedChain() && CheckTreeOrder() && CheckEntries() && CheckSizes() &&
               CheckFreeChain();
    }

private:
    template <class... Args>
    bool Fail(const char* format, Args... args)
    {
        // Without an error string the formatting is skipped, but the result is still false, so
        // callers can return Fail(...) directly.
        if (m_Error == nullptr)
            return false;
        if constexpr (sizeof...(Args) == 0)
            *m_Error = format;
        else
            *m_Error = Format(format, args...);
        return false;
    }

    // The sign is tested first, because -1 cast to unsigned would be a huge number.
    bool InRange(int e) const { return e >= 0 && uint32_t(e) < h.capacity; }

    bool CheckHeader()
    {
        if (h.capacity == 0)
            return Fail("capacity is 0");
        if (h.firstFree != -1 && !InRange(h.firstFree))
            return Fail("first free entry %d is out of range", h.firstFree);
        if (h.transforms[0] == nullptr)
            return Fail("entry 0 holds no transform");
        // The claimed size of the root's subtree serves as the used count for the later checks;
        // CheckSizes compares it with a real count.
        m_Used = int(h.subtreeSizes[0]);
        if (m_Used < 1 || uint32_t(m_Used) > h.capacity)
            return Fail("entry 0 has subtree size %d for capacity %u", m_Used, h.capacity);
        return true;
    }

    // Follows `count` entries from `first`, checking the back links; the walk
    // must end exactly there.
    bool WalkChain(int first, int count, const char* name, dynamic_array<int>* order)
    {
        // Starting at -1 requires the first entry of either chain to have previous -1.
        int previous = -1;
        int e = first;
        for (int k = 0; k < count; ++k)
        {
            // A chain that ends too early is caught here, since its closing -1 is out of range.
            if (!InRange(e))
                return Fail("%s chain: step %d reaches entry %d, out of range", name, k, e);
            // The marks are shared by both walks, so this finds loops within a chain as well as a
            // free entry that is also in the used chain.
            if (m_Visited[e])
                return Fail("%s chain: entry %d is reached twice", name, e);
            if (h.previous[e] != previous)
                return Fail("%s chain: previous of entry %d is %d, expected %d", name, e, h.previous[e], previous);
            m_Visited[e] = 1;
            if (order != nullptr)
                order->push_back(e);
            previous = e;
            e = h.next[e];
        }
        // After exactly `count` steps the chain must be finished. With count 3 and links 0 → 1 → 2
        // → 4, the walk stops with e = 4 and fails.
        if (e != -1)
            return Fail("%s chain: continues after %d entries (next of %d is %d)", name, count, previous, e);
        return true;
    }

    bool CheckUsedChain() { return WalkChain(0, m_Used, "used", &m_Order); }

    bool CheckTreeOrder()
    {
        Transform& root = *h.transforms[0];
        if (root.GetParent() != nullptr)
            return Fail("the transform of entry 0 has a father");
        dynamic_array<Transform*> expected(kMemTempAlloc);
        CollectTransformSubtree(root, expected);
        // Equal lengths are needed before the loop below can index both lists with the same k.
        if (expected.size() != m_Order.size())
            return Fail("the tree has %d transforms, the chain %d entries", int(expected.size()), int(m_Order.size()));
        for (size_t k = 0; k < expected.size(); ++k)
        {
            if (h.transforms[m_Order[k]] != expected[k])
                return Fail("chain position %d (entry %d) is not the transform at pre-order position %d", int(k),
                            m_Order[k], int(k));
            // The parent link is checked from the father's side too, since a child could be listed
            // here and still name someone else.
            for (int c = 0; c < expected[k]->GetChildrenCount(); ++c)
            {
                if (expected[k]->GetChild(c).GetParent() != expected[k])
                    return Fail("child %d of the transform at entry %d names another father", c, m_Order[k]);
            }
        }
        return true;
    }

    bool CheckEntries()
    {
        for (int e : m_Order)
        {
            const Transform& t = *h.transforms[e];
            if (t.GetHierarchy() != &h || t.GetHierarchyIndex() != e)
                return Fail("the transform of entry %d points at entry %d of another or the same block", e,
                            t.GetHierarchyIndex());
            const Transform* father = t.GetParent();
            // Derived from the Transform object, so a parent index that is valid but belongs to
            // another entry is also reported.
            const int expectedParent = father != nullptr ? father->GetHierarchyIndex() : -1;
            if (h.parentIndices[e] != expectedParent)
                return Fail("entry %d has parent index %d, its father's entry is %d", e, h.parentIndices[e],
                            expectedParent);
        }
        return true;
    }

    bool CheckSizes()
    {
        dynamic_array<uint32_t> sizes(kMemTempAlloc);
        sizes.resize_initialized(h.capacity, 0);
        for (size_t k = m_Order.size(); k-- > 0;)
        {
            const int e = m_Order[k];
            sizes[e] += 1;
            if (h.parentIndices[e] != -1)
                sizes[h.parentIndices[e]] += sizes[e];
        }
        for (int e : m_Order)
        {
            if (sizes[e] != h.subtreeSizes[e])
                return Fail("entry %d has subtree size %u, its subtree has %u entries", e, h.subtreeSizes[e], sizes[e]);
        }
        return true;
    }

    bool CheckFreeChain()
    {
        // Cannot be negative, as CheckHeader limited m_Used to the capacity.
        const int freeCount = int(h.capacity) - m_Used;
        if (freeCount == 0)
            return h.firstFree == -1 || Fail("a full block has first free entry %d", h.firstFree);
        if (!WalkChain(h.firstFree, freeCount, "free", nullptr))
            return false;
        for (uint32_t e = 0; e < h.capacity; ++e)
        {
            if (!m_Visited[e])
                return Fail("entry %u is in neither chain", e);
        }
        // WalkChain has already shown that this chain stays in range and ends with -1, so the loop
        // can follow next without further tests.
        for (int e = h.firstFree; e != -1; e = h.next[e])
        {
            if (h.transforms[e] != nullptr)
                return Fail("free entry %d still holds a transform", e);
        }
        return true;
    }

    const TransformHierarchy& h;
    core::string* m_Error;
    // One byte per entry, set once either chain has reached it.
    dynamic_array<uint8_t> m_Visited;
    // Entry indices of the used chain in the order walked; position k is compared with the k-th
    // transform of the tree.
    dynamic_array<int> m_Order;
    int m_Used = 0;
};
}  // namespace

bool ValidateTransformHierarchy(const TransformHierarchy& hierarchy, core::string* error)
{
    return Checker(hierarchy, error).Run();
}

bool ValidateTransformTree(const Transform& transform, core::string* error)
{
    const Transform* root = &transform;
    // Starting from the top makes the result cover the whole tree, whichever transform was passed
    // in.
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    const TransformHierarchy* hierarchy = root->GetHierarchy();
    if (hierarchy == nullptr)
    {
        if (error != nullptr)
            *error = "the root has no hierarchy";
        return false;
    }
    // The block check starts its used chain at entry 0, so a root stored elsewhere is reported
    // here with its actual index.
    if (root->GetHierarchyIndex() != 0)
    {
        if (error != nullptr)
            *error = Format("the root sits at entry %d, not 0", root->GetHierarchyIndex());
        return false;
    }
    return ValidateTransformHierarchy(*hierarchy, error);
}
