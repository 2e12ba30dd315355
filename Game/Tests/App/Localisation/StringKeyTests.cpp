// StringKey: equality by value and by the parameters' identity, the counted
// forms, the count taken from an amount, and the hash.

#include <string>
#include <vector>

#include "Game/App/Localisation/StringKey.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::string_key_tests
{

using Game::StringKey;
using Game::TextId;
using quarn::Ref;

constexpr TextId kId{4032};

TEST(StringKey, EqualityComparesValuesAndTheParametersByIdentity)
{
    // The two dictionaries hold the same single entry, 15 to "7", and differ only as objects. A
    // comparison by content would wrongly join shared and twin.
    Ref<StringKey::Parameters> shared = StringKey::NewParameters();
    shared->Set(Game::TextParam{15}, quarn::Str("7"));
    Ref<StringKey::Parameters> twin = StringKey::NewParameters();
    twin->Set(Game::TextParam{15}, quarn::Str("7"));
    StringKey uncountedThree(kId, nullptr);
    // The count is written straight into the field and hasCount is left alone, so this key differs
    // from a plain one by its count only.
    uncountedThree.count = 3;

    struct Case
    {
        const char* name;
        StringKey a;
        StringKey b;
        bool equal;
    };
    // Collected memory: the keys hold the dictionaries.
    const quarn::GcVector<Case> cases = {
        {"an id alone equals the id with no parameters", StringKey::FromTextId(kId), StringKey(kId, nullptr), true},
        {"a counted key differs from an uncounted one", StringKey::StringKeyCounted(kId, 0, nullptr),
         StringKey::FromTextId(kId), false},
        {"another id", StringKey::FromTextId(kId), StringKey::FromTextId(TextId{4033}), false},
        {"the same dictionary", StringKey(kId, shared), StringKey(kId, shared), true},
        {"equal entries in another dictionary", StringKey(kId, shared), StringKey(kId, twin), false},
        {"the count counts even uncounted", uncountedThree, StringKey::FromTextId(kId), false},
        {"equal counts", StringKey::StringKeyCounted(kId, 5, shared), StringKey::StringKeyCounted(kId, 5, shared),
         true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringKey::IsEqual(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(StringKey::IsNotEqual(c.a, c.b), !c.equal) << c.name;
        // Hashes are compared for equal keys only, since unequal keys may collide.
        if (c.equal)
        {
            EXPECT_EQ(c.a.Hash(), c.b.Hash()) << c.name;
        }
    }
}

TEST(StringKey, TheCountOfAnAmountIsFloorBelowOneAndCeilingAboveIt)
{
    struct Case
    {
        float amount;
        std::int32_t count;
    };
    // 1.0 gives 1 by either rounding. Just below it 0.999 falls to 0, and just above it 1.001
    // rises to 2. The amount -0.5 gives -1, which shows a floor and not a cut towards zero.
    const std::vector<Case> cases = {{1.0f, 1}, {0.999f, 0}, {1.001f, 2}, {-0.5f, -1}, {0.5f, 0}, {1.2f, 2}, {3.0f, 3}};
    for (const Case& c : cases)
    {
        const StringKey key = StringKey::StringKeyFromAmount(kId, nullptr, c.amount);
        EXPECT_TRUE(key.hasCount) << c.amount;
        EXPECT_EQ(key.count, c.count) << c.amount;
    }
}

TEST(StringKey, TheHashMixesTheIdTheCountAndTheCountedFlag)
{
    // With no parameters and no count the hash is the bare id, so a null dictionary, a zero count
    // and a cleared flag add nothing.
    EXPECT_EQ(StringKey::FromTextId(kId).Hash(), 4032);
    EXPECT_EQ(StringKey::FromTextId(kId).Hash(), StringKey::FromTextId(kId).Hash());
    // The low six bits of 4032 are zero, so 6 and the flag's 1 show up unchanged: 6 ^ 1 is 7, and
    // the hash is 4039.
    EXPECT_EQ(StringKey::StringKeyCounted(kId, 6, nullptr).Hash(), 4032 ^ 6 ^ 1);
    Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
    const StringKey withParameters(kId, parameters);
    // The dictionary's share of the hash comes from its identity, which has no number known
    // beforehand, so the test asks only that it repeats.
    EXPECT_EQ(withParameters.Hash(), withParameters.Hash());
    // Adding an entry leaves the dictionary's identity, and so the hash, alone.
    const std::int32_t before = withParameters.Hash();
    parameters->Set(Game::TextParam{15}, quarn::Str("1"));
    EXPECT_EQ(withParameters.Hash(), before);
}

}  // namespace GameTests::string_key_tests
