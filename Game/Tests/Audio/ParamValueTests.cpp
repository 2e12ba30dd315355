// Graph parameter values: what each JSON value becomes, what each getter
// reads of each kind, and the one-step variable lookup through a graph and
// its parents.

#include <string>

#include "Game/App/Json/JsonReader.h"
#include "Game/Audio/ParamValue.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::param_value_tests
{

using Game::ParamKind;
using Game::ParamValue;
using Game::SoundGraph;
using quarn::Ref;

// The JSON text goes through the reader first, and the object it yields decides the kind of value.
// The result may be null: an empty array, an object and JSON null build no value, so a caller that
// dereferences it must pass text that does.
Ref<ParamValue> FromJson(const char* text)
{
    return ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str(text)));
}

// "kind: text" of a value built from JSON, "null", or the error it raised.
std::string Built(const char* json)
{
    // Parsing and conversion both run inside the try, so a row expecting an error does not tell
    // which of the two raised it.
    try
    {
        Ref<ParamValue> value = FromJson(json);
        return value ? value->ToString()->ToUtf8() : "null";
    }
    catch (const quarn::ManagedException& e)
    {
        // The two expected kinds are told apart by type and get fixed words, so the rows do not
        // depend on message text. Another managed exception gives its own message, which then
        // shows up in the failed comparison.
        if (e.Is<quarn::OverflowException>())
            return "!overflow";
        if (e.Is<quarn::ArrayTypeMismatchException>())
            return "!mismatch";
        return e.what();
    }
}

TEST(ParamValue, JsonValuesBecomeTheirKinds)
{
    struct Row
    {
        const char* json;
        const char* expected;
    };
    // The whole array decides its kind: one fraction in either place makes it a FloatArray, and a
    // null beside an integer does too, reading as 0. The integer rows stand at the 32-bit edges:
    // -2147483648 still fits, while 2147483648 is one too many and raises instead of turning into
    // a float.
    const Row rows[] = {
        {"true", "ParamValue(Bool: true)"},
        {"3", "ParamValue(Int: 3)"},
        {"-2147483648", "ParamValue(Int: -2147483648)"},
        {"2.5", "ParamValue(Float: 2.500000)"},
        {"\"tempo\"", "ParamValue(String: tempo)"},
        {"[1, 2]", "ParamValue(IntArray: [1, 2])"},
        {"[1, 2.5]", "ParamValue(FloatArray: [1.000000, 2.500000])"},
        {"[2.5, 1]", "ParamValue(FloatArray: [2.500000, 1.000000])"},
        {"[1, null]", "ParamValue(FloatArray: [1.000000, 0.000000])"},
        {"[\"a\", \"b\"]", "ParamValue(StringArray: [a, b])"},
        {"[]", "null"},
        {"{\"a\": 1}", "null"},
        {"null", "null"},
        {"2147483648", "!overflow"},
        {"[1, 2147483648]", "!overflow"},
        {"[\"a\", 1]", "!mismatch"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(Built(row.json), row.expected);
    }
}

// What every getter reads of one value, without a graph: "-" for a mismatch.
std::string Readings(const Ref<ParamValue>& value)
{
    // A null array gives "-", which keeps it apart from an empty one, which would give an empty
    // text.
    auto ints = [](const Ref<ParamValue::IntArray>& array) {
        if (!array)
            return std::string("-");
        std::string text;
        for (std::int32_t i = 0; i < array->Length(); ++i)
            text += (i ? "," : "") + std::to_string((*array)[i]);
        return text;
    };
    // std::to_string writes six decimals, so 2.5 becomes "2.500000" and is cut to "2.5". The cut
    // suits values from 0 up to below 10; 12.5 would come out as "12.".
    auto floats = [](const Ref<ParamValue::FloatArray>& array) {
        if (!array)
            return std::string("-");
        std::string text;
        for (std::int32_t i = 0; i < array->Length(); ++i)
            text += (i ? "," : "") + std::to_string((*array)[i]).substr(0, 3);
        return text;
    };
    auto strings = [](const Ref<ParamValue::StringArray>& array) {
        if (!array)
            return std::string("-");
        std::string text;
        for (std::int32_t i = 0; i < array->Length(); ++i)
            text += (i ? "," : "") + (*array)[i]->ToUtf8();
        return text;
    };
    // Read once and kept, because the text is needed twice below: for the null test and for the
    // conversion.
    Ref<quarn::String> text = value->GetString(nullptr);
    // The scalar getters have no way to show a mismatch here: they give false, 0 or 0.0, while the
    // string and array getters give null and so "-".
    return std::string(value->GetBool(nullptr) ? "T" : "F") + " " + std::to_string(value->GetInt(nullptr)) + " " +
           ints(value->GetIntArray(nullptr)) + " " + std::to_string(value->GetFloat(nullptr)).substr(0, 3) + " " +
           floats(value->GetFloatArray(nullptr)) + " " + (text ? text->ToUtf8() : "-") + " " +
           strings(value->GetStringArray(nullptr));
}

TEST(ParamValue, GettersConvertTheKindsTheyAccept)
{
    // bool int int[] float float[] string string[]
    struct Row
    {
        const char* json;
        const char* expected;
    };
    // An Int widens to a float and to arrays of one element, but a Float is not cut down: 2.5
    // reads as int 0, not 2. A scalar becomes an array of one, yet an array never becomes a
    // scalar, and 3 does not read as true.
    const Row rows[] = {
        {"true", "T 0 - 0.0 - - -"},
        {"3", "F 3 3 3.0 3.0 - -"},
        {"2.5", "F 0 - 2.5 2.5 - -"},
        {"[1, 2]", "F 0 1,2 0.0 1.0,2.0 - -"},
        {"[1, 2.5]", "F 0 - 0.0 1.0,2.5 - -"},
        {"\"x\"", "F 0 - 0.0 - x x"},
        {"[\"a\", \"b\"]", "F 0 - 0.0 - - a,b"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.json);
        // Readings dereferences its value unchecked, so a row's JSON must build one; "[]" or
        // "null" would not do here.
        EXPECT_EQ(Readings(FromJson(row.json)), row.expected);
    }
}

TEST(ParamValue, FloatArrayOfIntsIsANewArray)
{
    Ref<ParamValue> value = FromJson("[1, 2]");
    // An IntArray has no floats to hand out, so the getter converts it. The write below would
    // reach the value's own data if the two shared storage.
    Ref<ParamValue::FloatArray> floats = value->GetFloatArray(nullptr);
    (*floats)[0] = 9.0f;
    EXPECT_EQ((*value->GetIntArray(nullptr))[0], 1);
    // The first array is still held by floats, so a second one cannot turn up at the same address
    // by reuse; differing addresses mean the conversion runs again on each of these calls.
    EXPECT_NE(value->GetFloatArray(nullptr).Get(), floats.Get());
}

// Two linked graphs, with "level" defined in both so that hiding can be seen, and the other names
// in the parent alone so that finding them from the child needs the step up.
struct Graphs
{
    Ref<SoundGraph> parent = quarn::New<SoundGraph>();
    Ref<SoundGraph> child = quarn::New<SoundGraph>();

    Graphs()
    {
        child->parent = parent;
        parent->variables->Set(quarn::Str("tempo"), FromJson("120"));
        parent->variables->Set(quarn::Str("scale"), FromJson("[\"c\", \"e\"]"));
        parent->variables->Set(quarn::Str("root"), FromJson("\"c\""));
        // The value of "alias" is the name of another variable. If lookups were chained, reading
        // it as an int would reach 120.
        parent->variables->Set(quarn::Str("alias"), FromJson("\"tempo\""));
        parent->variables->Set(quarn::Str("level"), FromJson("0.5"));
        child->variables->Set(quarn::Str("level"), FromJson("0.25"));
    }
};

TEST(ParamValue, NamesAreLookedUpOnceThroughTheGraphChain)
{
    Graphs graphs;
    Ref<ParamValue> tempo = FromJson("\"tempo\"");
    EXPECT_EQ(tempo->GetInt(graphs.child), 120) << "a variable only the parent defines";
    EXPECT_EQ(tempo->GetFloat(graphs.child), 120.0f);
    EXPECT_EQ(tempo->GetInt(nullptr), 0) << "no lookup without a graph";
    EXPECT_EQ(FromJson("\"level\"")->GetFloat(graphs.child), 0.25f) << "the child's variable hides the parent's";
    EXPECT_EQ(FromJson("\"level\"")->GetFloat(graphs.parent), 0.5f);
    // The one lookup turns "alias" into the string "tempo", and a string reads as int 0.
    EXPECT_EQ(FromJson("\"alias\"")->GetInt(graphs.child), 0) << "a variable naming a variable is not followed";
    EXPECT_EQ(FromJson("\"alias\"")->GetString(graphs.child)->ToUtf8(), "tempo");
    EXPECT_EQ(FromJson("\"unknown\"")->GetInt(graphs.child), 0);
    EXPECT_EQ(FromJson("\"unknown\"")->GetString(graphs.child)->ToUtf8(), "unknown")
        << "a string naming no variable is itself";
    // The name is found, but its value is the Int 120. The result is null: neither the text "120"
    // nor the name "tempo" stands in for it.
    EXPECT_FALSE(tempo->GetString(graphs.child)) << "a variable that is no string";
    EXPECT_EQ(FromJson("\"root\"")->GetString(graphs.child)->ToUtf8(), "c");

    Ref<ParamValue::StringArray> scale = FromJson("\"scale\"")->GetStringArray(graphs.child);
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->Length(), 2);
    EXPECT_EQ((*scale)[1]->ToUtf8(), "e");
    // The variable holds a single string, which is wrapped after the lookup just as a plain string
    // is without a graph.
    Ref<ParamValue::StringArray> root = FromJson("\"root\"")->GetStringArray(graphs.child);
    ASSERT_TRUE(root);
    EXPECT_EQ((*root)[0]->ToUtf8(), "c");
    EXPECT_FALSE(tempo->GetStringArray(graphs.child)) << "a variable of another kind";
    // No variable has this name, so the string itself is wrapped into an array of one.
    Ref<ParamValue::StringArray> own = FromJson("\"unknown\"")->GetStringArray(graphs.child);
    ASSERT_TRUE(own);
    EXPECT_EQ((*own)[0]->ToUtf8(), "unknown");
}

}  // namespace GameTests::param_value_tests
