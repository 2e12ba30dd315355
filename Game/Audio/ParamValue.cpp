/*
 * Holds one value under a kind tag, builds it from parsed JSON and hands it out in the type a
 * caller asks for. FromObject chooses the kind, and the getters read by that tag, so tag and
 * payload type must agree. A getter tries its own kinds first, then treats a string as a variable
 * name to look up in the graph. A kind it cannot convert yields false, 0 or null instead of an
 * exception.
 */
#include "Game/Audio/ParamValue.h"

#include <limits>
#include <string>

#include "Game/App/Json/JsonValue.h"
#include "Game/Audio/SoundGraph.h"

namespace Game
{

using quarn::Ref;
using quarn::String;

namespace
{

// Lets the array getters serve a single value as a list of one. Each call makes a new array, so
// writing to it does not change the parameter.
template <class T>
Ref<quarn::Array<T>> OneElement(T element)
{
    Ref<quarn::Array<T>> array = quarn::Array<T>::New(1);
    (*array)[0] = element;
    return array;
}

// The null test comes first, so the unboxing and casts below have an object to work on.
std::string PayloadText(ParamKind kind, const Ref<quarn::Object>& value)
{
    if (!value)
        return "null";
    // The separator goes before each element but the first: three ints give "[1, 2, 3]", an empty
    // array "[]".
    auto joined = [](std::int32_t length, auto element) {
        std::string text = "[";
        for (std::int32_t i = 0; i < length; ++i)
            text += (i ? ", " : "") + element(i);
        return text + "]";
    };
    switch (kind)
    {
    case ParamKind::Bool: return quarn::Unbox<bool>(value) ? "true" : "false";
    case ParamKind::Int: return std::to_string(quarn::Unbox<std::int32_t>(value));
    // std::to_string writes six decimals, so 0.5 reads "0.500000".
    case ParamKind::Float: return std::to_string(quarn::Unbox<float>(value));
    case ParamKind::String: return quarn::Cast<String>(value)->ToUtf8();
    case ParamKind::IntArray: {
        Ref<ParamValue::IntArray> array = quarn::Cast<ParamValue::IntArray>(value);
        return joined(array->Length(), [&](std::int32_t i) { return std::to_string((*array)[i]); });
    }
    case ParamKind::FloatArray: {
        Ref<ParamValue::FloatArray> array = quarn::Cast<ParamValue::FloatArray>(value);
        return joined(array->Length(), [&](std::int32_t i) { return std::to_string((*array)[i]); });
    }
    case ParamKind::StringArray: {
        Ref<ParamValue::StringArray> array = quarn::Cast<ParamValue::StringArray>(value);
        return joined(array->Length(), [&](std::int32_t i) {
            Ref<String> element = (*array)[i];
            return element ? element->ToUtf8() : std::string("null");
        });
    }
    }
    return "?";
}

}  // namespace

const char* ParamValue::KindName(ParamKind kind)
{
    switch (kind)
    {
    case ParamKind::Bool: return "Bool";
    case ParamKind::Int: return "Int";
    case ParamKind::IntArray: return "IntArray";
    case ParamKind::Float: return "Float";
    case ParamKind::FloatArray: return "FloatArray";
    case ParamKind::String: return "String";
    case ParamKind::StringArray: return "StringArray";
    }
    return "Unknown";
}

Ref<String> ParamValue::ToString()
{
    // An Int of 3 reads "ParamValue(Int: 3)".
    return quarn::Str("ParamValue(" + std::string(KindName(kind)) + ": " + PayloadText(kind, value) + ")");
}

Ref<ParamValue> ParamValue::Variable(const Ref<SoundGraph>& graph)
{
    // The null graph test is what ends the lookup: getters call the variable they found with
    // nullptr, so names that refer to each other cannot recurse endlessly.
    if (!graph || kind != ParamKind::String)
        return nullptr;
    return SoundGraph::FindVariable(graph, quarn::Cast<String>(value));
}

// Each getter reads its own kinds; a string continues once on the variable
// it names, without a graph, so a chain of names stops after one step.

bool ParamValue::GetBool(Ref<SoundGraph> graph)
{
    // There is no conversion from numbers: an Int of 1 reads as false.
    if (kind == ParamKind::Bool)
        return quarn::Unbox<bool>(value);
    Ref<ParamValue> variable = Variable(graph);
    return variable ? variable->GetBool(nullptr) : false;
}

std::int32_t ParamValue::GetInt(Ref<SoundGraph> graph)
{
    // A Float is not rounded to an integer; it reads as 0.
    if (kind == ParamKind::Int)
        return quarn::Unbox<std::int32_t>(value);
    Ref<ParamValue> variable = Variable(graph);
    return variable ? variable->GetInt(nullptr) : 0;
}

Ref<ParamValue::IntArray> ParamValue::GetIntArray(Ref<SoundGraph> graph)
{
    if (kind == ParamKind::Int)
        return OneElement(quarn::Unbox<std::int32_t>(value));
    // Hands out the stored array itself, so a caller that writes to it changes this parameter.
    if (kind == ParamKind::IntArray)
        return quarn::Cast<IntArray>(value);
    Ref<ParamValue> variable = Variable(graph);
    return variable ? variable->GetIntArray(nullptr) : nullptr;
}

float ParamValue::GetFloat(Ref<SoundGraph> graph)
{
    // Integers beyond 2^24 may lose precision: 16777217 becomes 16777216.
    if (kind == ParamKind::Int)
        return static_cast<float>(quarn::Unbox<std::int32_t>(value));
    if (kind == ParamKind::Float)
        return quarn::Unbox<float>(value);
    Ref<ParamValue> variable = Variable(graph);
    return variable ? variable->GetFloat(nullptr) : 0.0f;
}

Ref<ParamValue::FloatArray> ParamValue::GetFloatArray(Ref<SoundGraph> graph)
{
    switch (kind)
    {
    case ParamKind::Int: return OneElement(static_cast<float>(quarn::Unbox<std::int32_t>(value)));
    case ParamKind::Float: return OneElement(quarn::Unbox<float>(value));
    case ParamKind::FloatArray: return quarn::Cast<FloatArray>(value);
    // Integers need a converted copy, while the FloatArray case above returns the stored array.
    // Changes to this copy do not reach the parameter.
    case ParamKind::IntArray: {
        Ref<IntArray> ints = quarn::Cast<IntArray>(value);
        Ref<FloatArray> floats = FloatArray::New(ints->Length());
        for (std::int32_t i = 0; i < ints->Length(); ++i)
            (*floats)[i] = static_cast<float>((*ints)[i]);
        return floats;
    }
    default: break;
    }
    // Bool, String and StringArray arrive here, but only a String can find a variable; the other
    // two end as null.
    Ref<ParamValue> variable = Variable(graph);
    return variable ? variable->GetFloatArray(nullptr) : nullptr;
}

Ref<String> ParamValue::GetString(Ref<SoundGraph> graph)
{
    if (kind != ParamKind::String)
        return nullptr;
    Ref<ParamValue> variable = Variable(graph);
    // A string that names no variable is the text itself. Once a variable is found, the name is no
    // longer a fallback: a variable of another kind gives null.
    if (!variable)
        return quarn::Cast<String>(value);
    return variable->kind == ParamKind::String ? quarn::Cast<String>(variable->value) : nullptr;
}

Ref<ParamValue::StringArray> ParamValue::GetStringArray(Ref<SoundGraph> graph)
{
    if (kind == ParamKind::StringArray)
        return quarn::Cast<StringArray>(value);
    if (kind != ParamKind::String)
        return nullptr;
    // Same rule as GetString, with a plain text or a String variable wrapped as a list of one and
    // a StringArray variable returned as stored.
    Ref<ParamValue> variable = Variable(graph);
    if (!variable)
        return OneElement(quarn::Cast<String>(value));
    if (variable->kind == ParamKind::String)
        return OneElement(quarn::Cast<String>(variable->value));
    return variable->kind == ParamKind::StringArray ? quarn::Cast<StringArray>(variable->value) : nullptr;
}

Ref<ParamValue> ParamValue::FromObject(Ref<quarn::Object> json)
{
    if (!json)
        return nullptr;
    bool flag = false;
    if (JsonValue::IsBoolean(json, flag))
        return quarn::New<ParamValue>(ParamKind::Bool, quarn::Box(flag));
    std::int64_t integer = 0;
    bool tooLarge = false;
    // tooLarge is tested beside the result so that an oversized integer raises here instead of
    // being tried as a real number further down.
    if (JsonValue::IsInteger(json, integer, tooLarge) || tooLarge)
    {
        // The range check must come before the narrowing cast: 2147483648 raises instead of
        // wrapping to a negative value.
        if (tooLarge || integer < std::numeric_limits<std::int32_t>::min() ||
            integer > std::numeric_limits<std::int32_t>::max())
            quarn::Throw<quarn::OverflowException>("Value was either too large or too small for an Int32.");
        return quarn::New<ParamValue>(ParamKind::Int, quarn::Box(static_cast<std::int32_t>(integer)));
    }
    if (Ref<String> text = quarn::As<String>(json))
        return quarn::New<ParamValue>(ParamKind::String, text);
    Ref<RawList> list = quarn::As<RawList>(json);
    if (!list)
    {
        // A real number; a table (or anything else) is no parameter.
        double real = 0.0;
        if (!JsonValue::IsFloat(json, real))
            return nullptr;
        return quarn::New<ParamValue>(ParamKind::Float, quarn::Box(static_cast<float>(real)));
    }
    std::int32_t count = list->Count();
    // An empty list has no element to tell its type by, so it counts as no parameter.
    if (count == 0)
        return nullptr;
    // The first element alone decides for strings: ["a", 1] raises at its second element and is
    // never tried as numbers.
    if (quarn::As<String>((*list)[0]))
    {
        Ref<StringArray> strings = StringArray::New(count);
        for (std::int32_t i = 0; i < count; ++i)
        {
            Ref<String> element = quarn::As<String>((*list)[i]);
            if (!element)
                quarn::Throw<quarn::ArrayTypeMismatchException>(
                    "Attempted to access an element as a type incompatible with the array.");
            (*strings)[i] = element;
        }
        return quarn::New<ParamValue>(ParamKind::StringArray, strings);
    }
    // One element that is not an integer makes the whole list floats, so the kind must be known
    // before an array is allocated. [1, 2] stays IntArray, while [1, 2.5] becomes FloatArray with
    // 1.0 and 2.5.
    bool allIntegers = true;
    for (std::int32_t i = 0; i < count && allIntegers; ++i)
        allIntegers = JsonValue::IsInteger((*list)[i], integer, tooLarge);
    if (allIntegers)
    {
        Ref<IntArray> ints = IntArray::New(count);
        for (std::int32_t i = 0; i < count; ++i)
        {
            // Read again because the first pass kept no values, only whether all were integers.
            JsonValue::IsInteger((*list)[i], integer, tooLarge);
            if (integer < std::numeric_limits<std::int32_t>::min() ||
                integer > std::numeric_limits<std::int32_t>::max())
                quarn::Throw<quarn::OverflowException>("Value was either too large or too small for an Int32.");
            (*ints)[i] = static_cast<std::int32_t>(integer);
        }
        return quarn::New<ParamValue>(ParamKind::IntArray, ints);
    }
    Ref<FloatArray> floats = FloatArray::New(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // A null element reads as 0, as the standard conversion has it.
        double real = 0.0;
        // Integers in a mixed list skip the Int32 range check: [3000000000, 0.5] is accepted as
        // floats, while [3000000000, 1] raises above.
        if (JsonValue::IsInteger((*list)[i], integer, tooLarge))
            real = static_cast<double>(integer);
        else if ((*list)[i] && !JsonValue::IsFloat((*list)[i], real))
            quarn::Throw<quarn::InvalidCastException>("Specified cast is not valid.");
        (*floats)[i] = static_cast<float>(real);
    }
    return quarn::New<ParamValue>(ParamKind::FloatArray, floats);
}

}  // namespace Game

QUARN_DEFINE(Game::ParamValue);
