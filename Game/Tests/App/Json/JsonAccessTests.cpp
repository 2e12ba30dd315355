// JsonAccess, JsonDict and JsonList: the getters over one table of values of
// every kind (defaults, conversions and their three errors), colours, the
// wrappers' sharing, the live key collection, Parse and TryParse.

#include <cstdio>
#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Tests/Support/JsonTestSupport.h"

namespace GameTests::json_access_tests
{

using Game::JsonAccess;
using Game::JsonDict;
using Game::JsonList;
using quarn::Ref;

// One value of every kind under its own key.
Ref<JsonDict> Values()
{
    // Some values sit at a limit: 3000000000 is above the largest 32-bit integer, 2147483647,
    // while -2147483648 is exactly the smallest. The text "1e39" is a valid number but above the
    // largest float, about 3.4e38.
    return quarn::As<JsonDict>(JsonAccess::TryParse(
        quarn::Str(R"({"int":3,"float":3.0,"big":3000000000,"small":-2147483648,"true":true,"false":false,)"
                   R"("text":"2.5","word":"abc","huge":"1e39","null":null,"list":[1,2],"table":{"a":1}})")));
}

TEST(JsonAccess, GettersGiveTheirDefaultsOrConvert)
{
    // The conversion of each value; "!" names the exception raised.
    struct Row
    {
        const char* key;
        const char* getInt;    // GetInt (key, -1)
        const char* getFloat;  // GetFloat (key, -1)
        bool getBool;
        const char* getString;
    };
    // GetInt converts whole numbers and gives the default for any other kind, even 3.0 or numeric
    // text. GetFloat goes further: it also takes booleans and text, and raises an exception for
    // text that is no number and for containers. A null or missing value gives the default in
    // both.
    const Row rows[] = {
        {"int", "3", "3", false, "<null>"},
        {"float", "-1", "3", false, "<null>"},
        {"big", "!overflow", "3e+09", false, "<null>"},
        {"small", "-2147483648", "-2.14748e+09", false, "<null>"},
        {"true", "-1", "1", true, "<null>"},
        {"false", "-1", "0", false, "<null>"},
        {"text", "-1", "2.5", false, "2.5"},
        {"word", "-1", "!format", false, "abc"},
        {"huge", "-1", "!overflow", false, "1e39"},
        {"null", "-1", "-1", false, "<null>"},
        {"missing", "-1", "-1", false, "<null>"},
        {"list", "-1", "!cast", false, "<null>"},
        {"table", "-1", "!cast", false, "<null>"},
    };
    Ref<JsonDict> values = Values();
    ASSERT_TRUE(values);
    // Turns a call into text, either its result or the name of its exception, so that both can
    // stand in one table column. An exception of another kind yields its own message, which then
    // shows up in the failure.
    auto outcome = [](auto&& get) -> std::string {
        try
        {
            return get();
        }
        catch (const quarn::ManagedException& e)
        {
            if (e.Is<quarn::OverflowException>())
                return "!overflow";
            if (e.Is<quarn::FormatException>())
                return "!format";
            if (e.Is<quarn::InvalidCastException>())
                return "!cast";
            return e.what();
        }
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.key);
        Ref<quarn::String> key = quarn::Str(row.key);
        EXPECT_EQ(outcome([&] { return std::to_string(values->GetInt(key, -1)); }), row.getInt);
        EXPECT_EQ(outcome([&] {
                      char text[32];
                      // Six significant digits are printed, which is why -2147483648 appears as
                      // -2.14748e+09 in the table.
                      std::snprintf(text, sizeof text, "%g", values->GetFloat(key, -1.0f));
                      return std::string(text);
                  }),
                  row.getFloat);
        EXPECT_EQ(values->GetBool(key), row.getBool);
        EXPECT_EQ(Utf8(values->GetString(key)), row.getString);
    }
    // Asking for the wrong kind of container gives null, unlike GetFloat, which raises an
    // exception for a container.
    EXPECT_TRUE(values->GetList(quarn::Str("list")));
    EXPECT_FALSE(values->GetList(quarn::Str("table")));
    EXPECT_TRUE(values->GetDict(quarn::Str("table")));
    EXPECT_FALSE(values->GetDict(quarn::Str("list")));
    EXPECT_FALSE(values->GetDict(quarn::Str("missing")));
}

TEST(JsonAccess, AKeyHoldingNullIsPresentButReadsAsEveryDefault)
{
    Ref<JsonDict> values = Values();
    Ref<quarn::String> key = quarn::Str("null");
    // ContainsKey is what tells a stored null from an absent key; the getters below treat the two
    // alike.
    EXPECT_TRUE(values->ContainsKey(key));
    EXPECT_FALSE(values->ContainsKey(quarn::Str("missing")));
    EXPECT_FALSE(values->Get(key));
    // The default of 7 differs from the zero that a converted null might give, so the result can
    // only be the argument passed in.
    EXPECT_EQ(values->GetInt(key, 7), 7);
    EXPECT_EQ(values->GetFloat(key, 7.5f), 7.5f);
    EXPECT_FALSE(values->GetBool(key));
    EXPECT_FALSE(values->GetString(key));
    EXPECT_FALSE(values->GetList(key));
    EXPECT_FALSE(values->GetDict(key));
    // The default colour is opaque white, not transparent black.
    OmbraEngine::Color32 colour = values->GetColour(key);
    EXPECT_EQ((std::vector<int>{colour.r, colour.g, colour.b, colour.a}), (std::vector<int>{255, 255, 255, 255}));
}

TEST(JsonAccess, ColoursAreThreeOrFourIntegersCutToTheirLowBits)
{
    struct Row
    {
        const char* json;
        std::vector<int> rgba;
    };
    // Each number keeps its low eight bits: 256 becomes 0 and -1 becomes 255. A number that is not
    // whole, such as 1.5, counts as 0 without spoiling the other channels. Any length but three or
    // four, or a value that is no list, gives the default white, and three numbers leave alpha at
    // 255.
    const Row rows[] = {
        {"[255, 128, 0]", {255, 128, 0, 255}},
        {"[256, -1, 0, 10]", {0, 255, 0, 10}},
        {"[1.5, 2, 3]", {0, 2, 3, 255}},
        {"[1, 2]", {255, 255, 255, 255}},
        {"[1, 2, 3, 4, 5]", {255, 255, 255, 255}},
        {"\"red\"", {255, 255, 255, 255}},
        {"{}", {255, 255, 255, 255}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.json);
        // GetColour reads by key, so each value is first placed in a small object under "c".
        Ref<JsonDict> table =
            quarn::As<JsonDict>(JsonAccess::TryParse(quarn::Str(std::string("{\"c\":") + row.json + "}")));
        OmbraEngine::Color32 colour = table->GetColour(quarn::Str("c"));
        EXPECT_EQ((std::vector<int>{colour.r, colour.g, colour.b, colour.a}), row.rgba);
    }
    OmbraEngine::Color32 missing = Values()->GetColour(quarn::Str("missing"));
    EXPECT_EQ((std::vector<int>{missing.r, missing.g, missing.b, missing.a}), (std::vector<int>{255, 255, 255, 255}));
}

TEST(JsonAccess, WrappersShareTheirContainersAndTheKeysStayLive)
{
    // "b" is put in before "a" on purpose, so that insertion order and sorted order can be told
    // apart below.
    Ref<Game::RawTable> table = Table({{"b", I(1)}, {"a", List({I(5), S("x")})}});
    Ref<JsonDict> first = quarn::As<JsonDict>(JsonAccess::Wrap(table));
    Ref<JsonDict> second = quarn::As<JsonDict>(JsonAccess::Wrap(table));
    ASSERT_TRUE(first && second);
    // Each call to Wrap makes a new wrapper, so comparing wrappers does not tell whether they
    // stand for the same table.
    EXPECT_FALSE(first == second);

    // The key collection is taken before "c" is added. It is a view of the table and not a copy,
    // so the new key has to appear in it; the write goes to the raw table and is seen through the
    // second wrapper as well.
    auto keys = first->GetKeys();
    table->Set(quarn::Str("c"), I(2));
    EXPECT_EQ(second->GetInt(quarn::Str("c"), 0), 2);
    std::string order;
    for (Ref<quarn::String>& key : *keys)
        order += key->ToUtf8();
    EXPECT_EQ(order, "bac");
    EXPECT_EQ(keys->Count(), 3);

    Ref<JsonList> list = first->GetList(quarn::Str("a"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetInt(0), 5);
    // An element of another kind reads as 0 when no default is given, but an index outside the
    // list raises an exception, unlike a missing key in a dictionary.
    EXPECT_EQ(list->GetInt(1), 0);
    EXPECT_EQ(Utf8(list->GetString(1)), "x");
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { list->Get(2); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { list->GetInt(-1); }));

    Ref<quarn::Object> text = quarn::Str("plain");
    // A value that is not a container passes through as the same object.
    EXPECT_TRUE(JsonAccess::Wrap(text) == text);
    EXPECT_FALSE(JsonAccess::Wrap(nullptr));
    EXPECT_TRUE(quarn::Is<JsonList>(JsonAccess::Wrap(List({}))));
}

TEST(JsonAccess, ParseLetsErrorsThroughAndTryParseTurnsAnEarlyEndIntoNull)
{
    EXPECT_FALSE(JsonAccess::Parse(nullptr));
    EXPECT_FALSE(JsonAccess::TryParse(nullptr));
    // Empty text counts as ending too early, so Parse raises an exception where TryParse gives
    // null.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([] { JsonAccess::Parse(quarn::Str("")); }));
    EXPECT_FALSE(JsonAccess::TryParse(quarn::Str("")));
    EXPECT_FALSE(JsonAccess::TryParse(quarn::Str("{\"a\":[1,")));
    // TryParse absorbs no more than an early end. A malformed escape still raises an exception, so
    // its callers must be ready for that.
    EXPECT_TRUE(Raises<quarn::FormatException>([] { JsonAccess::TryParse(quarn::Str("\"\\uzzzz\"")); }));

    // Parse hands back the raw container, while TryParse wraps it; code that wants a JsonDict has
    // to use TryParse or call Wrap itself.
    EXPECT_TRUE(quarn::Is<Game::RawTable>(JsonAccess::Parse(quarn::Str("{}"))));
    EXPECT_TRUE(quarn::Is<JsonDict>(JsonAccess::TryParse(quarn::Str("{}"))));
    EXPECT_EQ(Utf8(quarn::As<quarn::String>(JsonAccess::TryParse(quarn::Str("\"x\"")))), "x");
    // Writing drops the spaces of the source and keeps the key whose value is null.
    EXPECT_EQ(Utf8(JsonAccess::Serialize(JsonAccess::Parse(quarn::Str(" [ 1 , {\"k\" : null} ] ")))),
              R"([1,{"k":null}])");
}

}  // namespace GameTests::json_access_tests
