// OrderedDictionary: first-insertion order through replacement and removal,
// below and above the size where it starts hashing, the live key
// collection, and its errors.

#include <string>
#include <vector>

#include "Platform/Quarn/Collections/OrderedDictionary.h"
#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace ordered_dictionary_tests
{

using quarn::OrderedDictionary;
using quarn::testing::Raises;
using Table = OrderedDictionary<Ref<String>, std::int32_t>;

// Renders the entries in iteration order, each as key=value plus a space, so one string comparison
// checks keys, values and order at once. An empty table gives an empty string.
std::string Order(Table& table)
{
    std::string order;
    for (auto [key, value] : table)
        order += key->ToUtf8() + "=" + std::to_string(value) + " ";
    return order;
}

TEST(QuarnOrderedDictionary, KeepsFirstInsertionOrderThroughReplacementAndRemoval)
{
    auto table = New<Table>();
    table->Set(quarn::Str("b"), 1);
    table->Set(quarn::Str("a"), 2);
    table->Set(quarn::Str("c"), 3);
    // Setting a key that is present replaces 1 with 4 but keeps its first place, so "b" still
    // comes before "a".
    table->Set(quarn::Str("b"), 4);
    EXPECT_EQ(Order(*table), "b=4 a=2 c=3 ");
    EXPECT_TRUE(table->Remove(quarn::Str("a")));
    EXPECT_FALSE(table->Remove(quarn::Str("a")));
    // "a" was removed, so Add accepts it again and puts it at the end, at index 2 rather than its
    // old index 1.
    table->Add(quarn::Str("a"), 5);
    EXPECT_EQ(Order(*table), "b=4 c=3 a=5 ");
    EXPECT_EQ(table->KeyAt(2)->ToUtf8(), "a");
    EXPECT_EQ(table->ValueAt(0), 4);
}

TEST(QuarnOrderedDictionary, FindsEveryKeyOnceItHashesIntoBuckets)
{
    // Well past the linear limit, with removals among them.
    auto table = New<Table>();
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i)
        table->Set(quarn::Str("key" + std::to_string(i)), i);
    // Removes 0, 3, 6 up to 198, which is 67 keys, and leaves 133 whose order and lookup are
    // checked below.
    for (int i = 0; i < kCount; i += 3)
        table->Remove(quarn::Str("key" + std::to_string(i)));
    std::vector<int> values;
    for (auto [key, value] : *table)
        values.push_back(value);
    std::vector<int> expected;
    for (int i = 0; i < kCount; ++i)
        if (i % 3 != 0)
            expected.push_back(i);
    EXPECT_EQ(values, expected);
    for (int i = 0; i < kCount; ++i)
    {
        std::int32_t* found = table->Find(quarn::Str("key" + std::to_string(i)));
        ASSERT_EQ(found != nullptr, i % 3 != 0) << i;
        if (found)
        {
            EXPECT_EQ(*found, i);
        }
    }
    // key1 survived the removals because 1 % 3 is not 0. Not finding it after Clear shows that
    // lookup was emptied together with the entries, and the Set after it shows that the table
    // stays usable.
    table->Clear();
    EXPECT_EQ(table->Count(), 0);
    EXPECT_FALSE(table->ContainsKey(quarn::Str("key1")));
    table->Set(quarn::Str("again"), 1);
    EXPECT_EQ(Order(*table), "again=1 ");
}

TEST(QuarnOrderedDictionary, TheKeyCollectionIsALiveView)
{
    auto table = New<Table>();
    table->Set(quarn::Str("x"), 1);
    auto keys = table->get_Keys();
    EXPECT_TRUE(keys == table->get_Keys());
    // "y" goes in after the collection was obtained; a snapshot taken by get_Keys would miss it.
    table->Set(quarn::Str("y"), 2);
    std::string names;
    for (Ref<String>& key : *keys)
        names += key->ToUtf8();
    EXPECT_EQ(names, "xy");
    EXPECT_EQ(keys->Count(), 2);
    EXPECT_TRUE(keys->Contains(quarn::Str("y")));
    EXPECT_EQ((*keys)[1]->ToUtf8(), "y");
}

TEST(QuarnOrderedDictionary, RaisesForBadKeysIndicesAndChangesWhileIterating)
{
    auto table = New<Table>();
    table->Add(quarn::Str("a"), 1);
    // Add refuses a key that is present, where Set would replace its value.
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { table->Add(quarn::Str("a"), 2); }));
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([&] { table->Set(nullptr, 2); }));
    EXPECT_TRUE(Raises<quarn::KeyNotFoundException>([&] { table->Get(quarn::Str("b")); }));
    // With one entry the valid index is 0, so 1 is the first index past the end.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { table->KeyAt(1); }));
    // Inserting a new key while the range loop runs must raise, whether the insertion or the next
    // step of the iteration notices it.
    EXPECT_TRUE(Raises<quarn::InvalidOperationException>([&] {
        for (auto [key, value] : *table)
            table->Set(quarn::Str("new"), value);
    }));
}

}  // namespace ordered_dictionary_tests
}  // namespace QuarnTests
