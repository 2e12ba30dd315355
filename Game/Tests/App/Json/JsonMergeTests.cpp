// JsonDict's deep copy and merges: the merge of two tables with its key
// order, inputs left as they were and nothing shared with the result.

#include <string>

#include "Game/App/Json/JsonDict.h"
#include "Game/Tests/Support/JsonTestSupport.h"

namespace GameTests::json_merge_tests
{

using Game::JsonDict;
using Game::RawList;
using Game::RawTable;
using quarn::Ref;

// Key x holds a table on both sides and is merged inside: p stays 1 from a, and q becomes 3 from
// b. Key l holds lists, so [9] replaces [1,2] whole. A null in b is a value like any other and
// adds z. Keys of a keep their places, and new ones follow.
TEST(JsonMerge, TablesMergeKeyByKeyAndOtherValuesAreReplaced)
{
    Ref<RawTable> a = Table({{"x", Table({{"p", I(1)}, {"q", I(2)}})}, {"l", List({I(1), I(2)})}});
    Ref<RawTable> b = Table({{"x", Table({{"q", I(3)}})}, {"l", List({I(9)})}, {"z", nullptr}});
    const std::string aBefore = Describe(a);
    const std::string bBefore = Describe(b);

    Ref<RawTable> merged = JsonDict::MergeTables(a, b);
    EXPECT_EQ(Describe(merged), R"({"x":{"p":1,"q":3},"l":[9],"z":null})");
    EXPECT_EQ(Describe(a), aBefore);
    EXPECT_EQ(Describe(b), bBefore);

    // Nothing of the result is shared with the inputs.
    quarn::As<RawTable>(merged->Get(quarn::Str("x")))->Set(quarn::Str("p"), I(100));
    // The list came whole from b, so a shared reference would now show as [9,10] in b's
    // description.
    quarn::As<RawList>(merged->Get(quarn::Str("l")))->Add(I(10));
    EXPECT_EQ(Describe(a), aBefore);
    EXPECT_EQ(Describe(b), bBefore);
}

TEST(JsonMerge, MergeValueReplacesAnythingButTwoTables)
{
    // Unless both sides are tables the second value wins, whatever it is: 1 merged with null gives
    // null, not 1.
    EXPECT_EQ(Describe(JsonDict::MergeValue(Table({{"a", I(1)}}), List({I(2)}))), "[2]");
    EXPECT_EQ(Describe(JsonDict::MergeValue(List({I(1)}), Table({{"a", I(2)}}))), R"({"a":2})");
    EXPECT_EQ(Describe(JsonDict::MergeValue(I(1), nullptr)), "null");
    EXPECT_EQ(Describe(JsonDict::MergeValue(nullptr, Table({{"a", I(2)}}))), R"({"a":2})");
    EXPECT_EQ(Describe(JsonDict::MergeValue(Table({{"a", I(1)}, {"b", I(1)}}), Table({{"b", I(2)}, {"c", I(3)}}))),
              R"({"a":1,"b":2,"c":3})");
}

TEST(JsonMerge, DeepCopyMakesNewListsAndTablesAllTheWayDown)
{
    Ref<RawTable> original = Table({{"list", List({Table({{"k", S("v")}}), D(1.5), B(true)})}});
    Ref<RawTable> copy = quarn::As<RawTable>(JsonDict::DeepCopy(original));
    // Stops the test here if the copy is no table, before it is dereferenced below.
    ASSERT_TRUE(copy);
    EXPECT_EQ(Describe(copy), Describe(original));
    Ref<RawList> copiedList = quarn::As<RawList>(copy->Get(quarn::Str("list")));
    Ref<RawList> originalList = quarn::As<RawList>(original->Get(quarn::Str("list")));
    // The descriptions are equal, so these comparisons are about identity: both the list and the
    // table inside it must be new objects.
    EXPECT_FALSE(copiedList == originalList);
    EXPECT_FALSE((*copiedList)[0] == (*originalList)[0]);
    EXPECT_FALSE(JsonDict::DeepCopy(nullptr));
    Ref<quarn::Object> number = I(4);
    // A boxed number is not copied; the same reference comes back.
    EXPECT_TRUE(JsonDict::DeepCopy(number) == number);
}

TEST(JsonMerge, TheWrapperFormMergesTheWrappedTablesAndAMissingTableIsAnError)
{
    auto a = quarn::New<JsonDict>(Table({{"a", I(1)}}));
    auto b = quarn::New<JsonDict>(Table({{"b", I(2)}}));
    Ref<JsonDict> merged = JsonDict::Merge(a, b);
    EXPECT_EQ(Describe(merged->table), R"({"a":1,"b":2})");
    // The result wraps a table of its own, so later changes to it do not reach a.
    EXPECT_FALSE(merged->table == a->table);

    // Here null means a missing table and raises, unlike in MergeValue, where null is an ordinary
    // value. The wrapper form raises for a null wrapper too.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { JsonDict::MergeTables(nullptr, b->table); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { JsonDict::MergeTables(a->table, nullptr); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { JsonDict::Merge(a, nullptr); }));
}

}  // namespace GameTests::json_merge_tests
