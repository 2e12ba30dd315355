// ListUtil: random picks and shuffles against the generators they draw from,
// end-of-list operations, the stable insertion sort, array removal, instance
// filling and the debug listing.

#include <algorithm>
#include <vector>

#include "Game/Foundation/ListUtil.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::list_util_tests
{

using Game::ListUtil;
using Game::RandomSource;
using Game::SeededRandom;
using quarn::Array;
using quarn::List;
using quarn::New;
using quarn::Ref;

// The key is what the sort test orders by; the id tells tokens with equal keys apart, so the tests
// can see which of them moved where.
class Token final : public quarn::Object
{
public:
    Token() = default;
    Token(std::int32_t key, std::int32_t id) : key(key), id(id) {}
    std::int32_t key = 0;
    std::int32_t id = 0;
    QUARN_CLASS("GameTests", Token, quarn::Object)
    {
        QUARN_FIELD(key);
        QUARN_FIELD(id);
    }
};

class TokenPool final : public quarn::Object
{
public:
    // Together with the null array below, -1 marks a pool that has not been filled; the failing
    // FillInstances call is checked against both start values.
    std::int32_t count = -1;
    Ref<Array<Ref<Token>>> instances;
    QUARN_CLASS("GameTests", TokenPool, quarn::Object)
    {
        QUARN_FIELD(count);
        QUARN_FIELD(instances);
    }
};

Ref<List<std::int32_t>> Ints(std::initializer_list<std::int32_t> values)
{
    auto list = New<List<std::int32_t>>();
    for (std::int32_t v : values)
        list->Add(v);
    return list;
}

// Copies the items out, so a result taken before a shuffle or a removal doesn't change with the
// list.
std::vector<std::int32_t> Values(const Ref<List<std::int32_t>>& list)
{
    std::vector<std::int32_t> values;
    for (std::int32_t v : *list)
        values.push_back(v);
    return values;
}

// The shuffle as written down: for n from the count down to 2, k = next(n),
// swap k and n - 1.
template <class Next>
std::vector<std::int32_t> ReferenceShuffle(std::vector<std::int32_t> values, Next next)
{
    // next(n) must return an index from 0 to n - 1. With {0, 1, 2} and draws 0 then 1: n = 3 swaps
    // slots 0 and 2, giving {2, 1, 0}; n = 2 swaps slot 1 with itself. Fewer than two values mean
    // no draw at all. The order of the draws matters as much as their values, since the tests
    // compare complete results.
    for (std::int32_t n = static_cast<std::int32_t>(values.size()); n >= 2; --n)
        std::swap(values[next(n)], values[n - 1]);
    return values;
}

TEST(ListUtil, ShuffleWithASeededRandomFollowsItsDraws)
{
    auto list = Ints({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::vector<std::int32_t> original = Values(list);
    ListUtil::Shuffle(list, New<SeededRandom>(7));

    // A second generator with the same seed repeats the draws that the shuffle has already used up
    // on its own generator.
    auto reference = New<SeededRandom>(7);
    EXPECT_EQ(Values(list), ReferenceShuffle(original, [&](std::int32_t n) { return reference->NextInt(n); }));

    auto again = Ints({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ListUtil::Shuffle(again, New<SeededRandom>(7));
    EXPECT_EQ(Values(again), Values(list));
}

TEST(ListUtil, ShuffleOfReferencesMovesTheSameObjects)
{
    auto tokens = New<List<Ref<Token>>>();
    for (std::int32_t i = 0; i < 6; ++i)
        tokens->Add(New<Token>(i, i));
    // Holds the objects' identities in their starting order. Comparing pointers rather than keys
    // shows that the shuffle moves the references and makes no copies of the tokens.
    quarn::GcVector<Token*> before;
    for (Ref<Token>& t : *tokens)
        before.push_back(t.Get());
    ListUtil::Shuffle(tokens, New<SeededRandom>(11));

    auto reference = New<SeededRandom>(11);
    std::vector<std::int32_t> order =
        ReferenceShuffle({0, 1, 2, 3, 4, 5}, [&](std::int32_t n) { return reference->NextInt(n); });
    // The reference shuffled the numbers 0 to 5, so order[i] is the starting index of the token
    // that should now be in slot i.
    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_EQ((*tokens)[i].Get(), before[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])]);
}

TEST(ListUtil, ShuffleWithTheSharedSourceFollowsItsIndexDraws)
{
    // The shared source is static state, so it is seeded here and again before the reference runs;
    // without the second call the reference would continue from where the shuffle stopped.
    RandomSource::Reseed(99);
    auto list = Ints({5, 6, 7, 8, 9});
    ListUtil::Shuffle(list);
    RandomSource::Reseed(99);
    // This overload is matched against NextIndex, not against the NextInt(n) of a seeded
    // generator; swapping one for the other may change the order a given seed produces.
    EXPECT_EQ(Values(list),
              ReferenceShuffle({5, 6, 7, 8, 9}, [](std::int32_t n) { return RandomSource::NextIndex(n); }));
}

TEST(ListUtil, ShortListsAreLeftAloneWithoutDrawing)
{
    for (auto list : {Ints({}), Ints({4})})
    {
        auto random = New<SeededRandom>(3);
        std::vector<std::int32_t> before = Values(list);
        ListUtil::Shuffle(list, random);
        EXPECT_EQ(Values(list), before);
        // The seed field serves as the sign that nothing was drawn: a caller's random sequence
        // must not shift because a list happened to have no or one item.
        EXPECT_EQ(random->seed, 3);
    }
}

TEST(ListUtil, RandomPicksDrawOnceAndEmptyOnesNotAtAll)
{
    RandomSource::Reseed(5);
    // The raw draws are recorded first, then the source is reseeded so that the picks below meet
    // the same two numbers.
    std::int32_t first = RandomSource::NextInt();
    std::int32_t second = RandomSource::NextInt();

    RandomSource::Reseed(5);
    // These four empty picks stand between the reseeding and the first real pick on purpose. If
    // one of them drew a number, the pick from {10, 11, 12} would use the second draw and not the
    // first. They return the type's default: 0, null or 0.0.
    EXPECT_EQ(ListUtil::RandomElement(Ints({})), 0);
    EXPECT_EQ(ListUtil::RandomElement(New<List<Ref<Token>>>()), nullptr);
    EXPECT_EQ(ListUtil::RandomElement(Array<float>::New(0)), 0.0f);
    EXPECT_EQ(ListUtil::RandomElement(Array<Ref<Token>>::New(0)), nullptr);
    // The index is the draw modulo the count: a first draw of 7 would give 7 % 3 = 1 and so the
    // value 11.
    EXPECT_EQ(ListUtil::RandomElement(Ints({10, 11, 12})), 10 + first % 3);

    auto tokens = Array<Ref<Token>>::From({New<Token>(0, 0), New<Token>(1, 1), New<Token>(2, 2), New<Token>(3, 3)});
    // Matching the second draw shows that the pick before it used exactly one.
    EXPECT_EQ(ListUtil::RandomElement(tokens)->id, second % 4);

    RandomSource::Reseed(8);
    // The lowest bit of one draw decides the sign: odd gives 1, even gives -1.
    std::int32_t parity = RandomSource::NextInt() & 1;
    RandomSource::Reseed(8);
    EXPECT_EQ(ListUtil::RandomSign(), parity ? 1 : -1);
}

TEST(ListUtil, EndOperationsTakeTheLastOrFirstItem)
{
    auto list = Ints({1, 2, 3});
    // Last must leave the list as it is, since RemoveLast returns the same 3 right after it.
    EXPECT_EQ(ListUtil::Last(list), 3);
    EXPECT_EQ(ListUtil::RemoveLast(list), 3);
    EXPECT_EQ(Values(list), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(ListUtil::RemoveFirst(list), 1);
    EXPECT_EQ(Values(list), (std::vector<std::int32_t>{2}));

    auto empty = Ints({});
    // An empty list is an argument error for all three operations, whereas a null list, tried
    // last, raises a null reference.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { ListUtil::Last(empty); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { ListUtil::RemoveLast(empty); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { ListUtil::RemoveFirst(empty); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { ListUtil::Last(Ref<List<std::int32_t>>()); }));
}

TEST(ListUtil, InsertionSortIsAscendingAndStable)
{
    auto list = Ints({3, 1, 2});
    // The comparison returns a difference: negative when a belongs before b, 0 when they are
    // equal.
    ListUtil::InsertionSort(list, [](std::int32_t a, std::int32_t b) { return a - b; });
    EXPECT_EQ(Values(list), (std::vector<std::int32_t>{1, 2, 3}));

    auto tokens = New<List<Ref<Token>>>();
    // The id is the position in this array. Key 0 has id 3, key 1 has ids 1 and 4, key 2 has ids
    // 0, 2 and 5, so a stable sort must give 3, 1, 4, 0, 2, 5. A sort that swaps equal keys could
    // still order the keys correctly but would fail on the ids.
    const std::int32_t keys[] = {2, 1, 2, 0, 1, 2};
    for (std::int32_t id = 0; id < 6; ++id)
        tokens->Add(New<Token>(keys[id], id));
    ListUtil::InsertionSort(tokens, [](const Ref<Token>& a, const Ref<Token>& b) { return a->key - b->key; });
    std::vector<std::int32_t> ids;
    for (Ref<Token>& t : *tokens)
        ids.push_back(t->id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 1, 4, 0, 2, 5}));
}

TEST(ListUtil, RemoveFromArrayShiftsTheRestAndKeepsTheLastSlot)
{
    Ref<Token> a = New<Token>(0, 0), b = New<Token>(0, 1), c = New<Token>(0, 2), stranger = New<Token>(0, 3);
    struct Case
    {
        const char* name;
        quarn::GcVector<Ref<Token>> slots;
        std::int32_t count;
        Ref<Token> item;
        quarn::GcVector<Ref<Token>> slotsAfter;
        std::int32_t countAfter;
    };
    // Removing b from {a, b, c} copies c down to slot 1 and lowers the count to 2; slot 2 isn't
    // cleared and still refers to c. Callers must therefore go by the count, not by the array's
    // contents. One match is removed per call, the first one, and an item at or past the count is
    // treated as absent.
    const Case cases[] = {
        {"absent", {a, b, c}, 3, stranger, {a, b, c}, 3},
        {"the only element", {a}, 1, a, {a}, 0},
        {"in the middle", {a, b, c}, 3, b, {a, c, c}, 2},
        {"the first of two equal", {a, b, a, c}, 4, a, {b, a, c, c}, 3},
        {"beyond the count", {a, b, c}, 2, c, {a, b, c}, 2},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // A fresh array for each case, because the removal shifts items in place.
        auto array = Array<Ref<Token>>::New(static_cast<std::int32_t>(k.slots.size()));
        for (std::size_t i = 0; i < k.slots.size(); ++i)
            (*array)[static_cast<std::int32_t>(i)] = k.slots[i];
        // The count goes in by reference and comes back lowered, so the constant case hands over a
        // copy.
        std::int32_t count = k.count;
        ListUtil::RemoveFromArray(array, k.item, count);
        EXPECT_EQ(count, k.countAfter);
        for (std::size_t i = 0; i < k.slotsAfter.size(); ++i)
            EXPECT_EQ((*array)[static_cast<std::int32_t>(i)].Get(), k.slotsAfter[i].Get()) << "slot " << i;
    }
}

TEST(ListUtil, RemoveFromArrayOfValuesAndACountBeyondTheArray)
{
    auto values = Array<std::int32_t>::From({4, 5, 6});
    std::int32_t count = 3;
    ListUtil::RemoveFromArray(values, 4, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::vector<std::int32_t>(values->begin(), values->end()), (std::vector<std::int32_t>{5, 6, 6}));

    // A count of 4 for three slots must fail before anything moves. The 5 sits in slot 0, so the
    // search alone would not run past the end, and a shift begun before the check would have left
    // {6, 6, 6}. Both the array and the count have to come back unchanged.
    count = 4;
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { ListUtil::RemoveFromArray(values, 5, count); }));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::vector<std::int32_t>(values->begin(), values->end()), (std::vector<std::int32_t>{5, 6, 6}));
}

TEST(ListUtil, FillInstancesPutsTheFirstThenNewInstances)
{
    auto pool = New<TokenPool>();
    Ref<Token> first = New<Token>(7, 7);
    ListUtil::FillInstances(pool, 3, first);
    EXPECT_EQ(pool->count, 3);
    // Stops here on a wrong length, as the checks below index slots 0 to 2.
    ASSERT_EQ(pool->instances.Length(), 3);
    EXPECT_EQ((*pool->instances)[0].Get(), first.Get());
    EXPECT_NE((*pool->instances)[1], nullptr);
    EXPECT_NE((*pool->instances)[2], nullptr);
    // The slots after the first must hold separate objects, not one new instance repeated.
    EXPECT_NE((*pool->instances)[1].Get(), (*pool->instances)[2].Get());

    auto untouched = New<TokenPool>();
    // With a count of 0 there is no slot for the first instance. The call raises and leaves the
    // pool's fields as they were, so a failed fill doesn't half update it.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { ListUtil::FillInstances(untouched, 0, first); }));
    EXPECT_EQ(untouched->count, -1);
    EXPECT_EQ(untouched->instances, nullptr);
}

TEST(ListUtil, LogItemsWritesOneLine)
{
    LogCapture log;
    // Each call makes one line: the label and ": " when there is a label, then the items in
    // brackets. A null item leaves nothing between its commas, so {"a", null, "b"} reads [a,,b],
    // and an empty list still writes its brackets.
    ListUtil::LogItems(Ints({1, 2, 3}), quarn::Str("ids"));
    ListUtil::LogItems(Array<Ref<quarn::String>>::From({quarn::Str("a"), nullptr, quarn::Str("b")}));
    ListUtil::LogItems(Array<float>::From({0.5f}), quarn::Str(""));
    ListUtil::LogItems(Ints({}));
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"ids: [1,2,3]", "[a,,b]", "[0.5]", "[]"}));
    for (const LogCapture::Line& line : log.Lines())
        EXPECT_EQ(line.type, OmbraEngine::LogType::Log);
}

}  // namespace GameTests::list_util_tests

QUARN_DEFINE(GameTests::list_util_tests::Token);
QUARN_DEFINE(GameTests::list_util_tests::TokenPool);
