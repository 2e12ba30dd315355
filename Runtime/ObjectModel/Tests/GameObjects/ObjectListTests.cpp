// The intrusive list: appending moves a node to the tail, from wherever it
// was, the tail itself included.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectModel/GameObjects/ObjectList.h"

namespace object_list_tests
{
struct Item
{
    // The node is given this item's address when it is built, so a walk over the nodes can hand
    // back the Item itself.
    explicit Item(int v) : value(v), node(this) {}
    int value;
    ListNode<Item> node;
};

std::vector<int> Values(const List<Item>& list)
{
    std::vector<int> values;
    list.ForEach([&](Item* item) { values.push_back(item->value); });
    return values;
}

TEST(ObjectList, PushBackMovesANodeToTheTail)
{
    Item a(1), b(2), c(3);
    List<Item> list;
    List<Item> other;
    list.push_back(a.node);
    list.push_back(b.node);
    list.push_back(c.node);
    // c is already the tail, so this append must neither drop it, repeat it nor change the order
    // 1, 2, 3.
    list.push_back(c.node);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    list.push_back(a.node);
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 1}));
    // b is still linked into list here, so the append must also take it out there: 2, 3, 1 becomes
    // 3, 1.
    other.push_back(b.node);
    EXPECT_EQ(Values(list), (std::vector<int>{3, 1}));
    EXPECT_EQ(Values(other), (std::vector<int>{2}));
    other.push_back(b.node);
    EXPECT_EQ(Values(other), (std::vector<int>{2}));
}
}  // namespace object_list_tests
